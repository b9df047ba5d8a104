# The layers of docs/ARCHITECTURE.md, read from its table ("## Layers") so
# that the build is the table: each layer's folders, and the headers it may
# include.  celkit_layer() makes a layer's library from that row:
#   - its sources compile against <build>/layers/<layer>/, a tree of links
#     to the headers of its own folders and those the row allows, and
#     nothing else (no include path leads to the source tree), so a header
#     the table does not allow is not found;
#   - it links the libraries of the layers that own what it may include.
set(CELKIT_LAYER_TABLE ${CMAKE_SOURCE_DIR}/docs/ARCHITECTURE.md)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CELKIT_LAYER_TABLE})

# celkit_backticked(OUT TEXT): the `quoted` items of TEXT, without the quotes.
function(celkit_backticked out text)
  string(REGEX MATCHALL "`[^`]+`" items "${text}")
  list(TRANSFORM items REPLACE "`" "")
  set(${out} ${items} PARENT_SCOPE)
endfunction()

# Reads the table once: CELKIT_LAYERS (the names, bottom up) and, for each
# layer L, CELKIT_LAYER_<L>_FOLDERS and CELKIT_LAYER_<L>_ALLOWS.
function(celkit_read_layer_table)
  file(READ ${CELKIT_LAYER_TABLE} text)
  string(FIND "${text}" "\n## Layers\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${CELKIT_LAYER_TABLE}: no '## Layers' section")
  endif()
  string(SUBSTRING "${text}" ${start} -1 text)
  string(REPLACE ";" "," text "${text}") # a ';' would split CMake's lists
  string(REGEX MATCHALL "\n\\| `[a-z]+` \\|[^\n]*" rows "${text}")
  set(names)
  foreach(row IN LISTS rows)
    string(REGEX MATCH "^\n\\| `([a-z]+)` \\| ([^|]*)\\|[^|]*\\|([^|]*)\\|$" matched "${row}")
    if(NOT matched)
      message(FATAL_ERROR "${CELKIT_LAYER_TABLE}: a layer row is not 'layer | folders | what | may include': ${row}")
    endif()
    set(name ${CMAKE_MATCH_1})
    celkit_backticked(folders "${CMAKE_MATCH_2}")
    celkit_backticked(allows "${CMAKE_MATCH_3}")
    list(APPEND names ${name})
    set(CELKIT_LAYER_${name}_FOLDERS ${folders} PARENT_SCOPE)
    set(CELKIT_LAYER_${name}_ALLOWS ${allows} PARENT_SCOPE)
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "${CELKIT_LAYER_TABLE}: the layer table has no rows")
  endif()
  set(CELKIT_LAYERS ${names} PARENT_SCOPE)
endfunction()
celkit_read_layer_table()

# celkit_owner(OUT ENTRY): the layer whose folders hold ENTRY (a folder
# `x/` or a header `x/y.h`): the one with the longest matching folder.
function(celkit_owner out entry)
  set(best "")
  set(best_length 0)
  string(LENGTH "${entry}" entry_length)
  foreach(layer IN LISTS CELKIT_LAYERS)
    foreach(folder IN LISTS CELKIT_LAYER_${layer}_FOLDERS)
      string(LENGTH "${folder}" length)
      if(entry STREQUAL folder)
        set(best ${layer})
        set(best_length 100000)
      elseif(folder MATCHES "/$" AND length GREATER best_length AND entry_length GREATER_EQUAL length)
        string(SUBSTRING "${entry}" 0 ${length} head)
        string(SUBSTRING "${entry}" ${length} -1 rest)
        if(head STREQUAL folder AND (rest STREQUAL "" OR NOT rest MATCHES "/."))
          set(best ${layer})
          set(best_length ${length})
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

# celkit_entry_headers(OUT ENTRY): the headers ENTRY stands for, relative to
# the source tree: those directly in a folder, or the one header.
function(celkit_entry_headers out entry)
  if(entry MATCHES "/$")
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}
      ${CMAKE_SOURCE_DIR}/${entry}*.h ${CMAKE_SOURCE_DIR}/${entry}*.inc)
  else()
    set(headers ${entry})
  endif()
  set(${out} ${headers} PARENT_SCOPE)
endfunction()

# celkit_layer_tree(LAYER): makes <build>/layers/LAYER/ and returns its path
# in CELKIT_TREE.  Nested folders that are layers of their own are not part
# of a folder entry.
function(celkit_layer_tree layer)
  if(NOT layer IN_LIST CELKIT_LAYERS)
    message(FATAL_ERROR "no layer '${layer}' in ${CELKIT_LAYER_TABLE}")
  endif()
  set(tree ${CMAKE_BINARY_DIR}/layers/${layer})
  set(CELKIT_TREE ${tree} PARENT_SCOPE)
  get_property(made GLOBAL PROPERTY CELKIT_TREE_${layer})
  if(made)
    return()
  endif()
  set_property(GLOBAL PROPERTY CELKIT_TREE_${layer} ON)
  file(REMOVE_RECURSE ${tree})
  foreach(entry IN LISTS CELKIT_LAYER_${layer}_FOLDERS CELKIT_LAYER_${layer}_ALLOWS)
    celkit_entry_headers(headers ${entry})
    foreach(header IN LISTS headers)
      if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${header})
        message(FATAL_ERROR "${CELKIT_LAYER_TABLE}: layer '${layer}' names '${header}', which does not exist")
      endif()
      get_filename_component(folder ${tree}/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${folder})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${header} ${tree}/${header} SYMBOLIC)
    endforeach()
  endforeach()
endfunction()

# celkit_layer_links(OUT LAYER): the libraries of the layers that own what
# LAYER may include (header-only layers have none of their own).
function(celkit_layer_links out layer)
  set(links)
  foreach(entry IN LISTS CELKIT_LAYER_${layer}_ALLOWS)
    celkit_owner(owner ${entry})
    if(NOT owner)
      message(FATAL_ERROR "${CELKIT_LAYER_TABLE}: layer '${layer}' may include '${entry}', which no layer holds")
    endif()
    if(NOT owner STREQUAL layer AND TARGET celkit_${owner})
      list(APPEND links celkit_${owner})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES links)
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# celkit_layer(LAYER SOURCES...): the static library celkit_LAYER.  Layers
# below it must exist already (the folders are added bottom up).
function(celkit_layer layer)
  celkit_layer_tree(${layer})
  add_library(celkit_${layer} STATIC ${ARGN})
  target_include_directories(celkit_${layer} PRIVATE ${CELKIT_TREE})
  celkit_layer_links(links ${layer})
  foreach(link IN LISTS links)
    if(NOT TARGET ${link})
      message(FATAL_ERROR "layer '${layer}' links ${link}, which is not built yet")
    endif()
  endforeach()
  target_link_libraries(celkit_${layer} PUBLIC ${links})
endfunction()

# celkit_layer_includes(TARGET LAYER): TARGET (an executable) compiles
# against LAYER's tree; it links what it needs itself.
function(celkit_layer_includes target layer)
  celkit_layer_tree(${layer})
  target_include_directories(${target} PRIVATE ${CELKIT_TREE})
endfunction()

# The folders of the library's layers and of what the hosts share, bottom
# up, as every host's build adds them before its own.
function(celkit_add_library_folders)
  foreach(folder platform fileio svga common tools platform/host)
    add_subdirectory(${CMAKE_SOURCE_DIR}/${folder} ${CMAKE_BINARY_DIR}/${folder})
  endforeach()
endfunction()
