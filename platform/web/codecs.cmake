# zlib, libpng, giflib and libimagequant for the page, compiled from their
# sources with the same compiler as the programs (a browser cannot load the
# machine's libraries).  CELKIT_WEB_SOURCES is a folder holding the unpacked
# sources of the four (as scripts/web.sh fetches Debian's: zlib-*,
# libpng1.6-*, giflib-*, libimagequant-*); each becomes a static library,
# celkit_web_z, _png, _gif and _imagequant.
set(CELKIT_WEB_SOURCES "" CACHE PATH "Folder with the unpacked zlib, libpng, giflib and libimagequant sources")

# celkit_web_source(OUT PATTERN): the one folder of CELKIT_WEB_SOURCES
# matching PATTERN.
function(celkit_web_source out pattern)
  file(GLOB found LIST_DIRECTORIES true ${CELKIT_WEB_SOURCES}/${pattern})
  list(LENGTH found n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "CELKIT_WEB_SOURCES='${CELKIT_WEB_SOURCES}': expected one folder ${pattern}, found ${n} (scripts/web.sh fetches them)")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

celkit_web_source(zlib_dir "zlib-*")
celkit_web_source(png_dir "libpng1.6-*")
celkit_web_source(gif_dir "giflib-*")
celkit_web_source(liq_dir "libimagequant-*")

# Their own code, with their own warnings: not celkit's to mend.
add_library(celkit_web_z STATIC)
foreach(name adler32 compress crc32 deflate inffast inflate inftrees trees uncompr zutil)
  target_sources(celkit_web_z PRIVATE ${zlib_dir}/${name}.c)
endforeach()
target_include_directories(celkit_web_z SYSTEM PUBLIC ${zlib_dir})

# libpng's configuration header is the one it ships ready-made.
set(png_conf ${CMAKE_CURRENT_BINARY_DIR}/web_png_conf)
configure_file(${png_dir}/scripts/pnglibconf.h.prebuilt ${png_conf}/pnglibconf.h COPYONLY)
add_library(celkit_web_png STATIC)
foreach(name png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset
    pngtrans pngwio pngwrite pngwtran pngwutil)
  target_sources(celkit_web_png PRIVATE ${png_dir}/${name}.c)
endforeach()
target_include_directories(celkit_web_png SYSTEM PUBLIC ${png_dir} ${png_conf})
target_link_libraries(celkit_web_png PUBLIC celkit_web_z)

add_library(celkit_web_gif STATIC)
foreach(name dgif_lib egif_lib gif_err gif_hash gifalloc openbsd-reallocarray)
  target_sources(celkit_web_gif PRIVATE ${gif_dir}/${name}.c)
endforeach()
target_include_directories(celkit_web_gif SYSTEM PUBLIC ${gif_dir})

# libimagequant's C library, without OpenMP (the page runs it on one thread).
add_library(celkit_web_imagequant STATIC)
foreach(name blur kmeans libimagequant mediancut mempool nearest pam)
  target_sources(celkit_web_imagequant PRIVATE ${liq_dir}/${name}.c)
endforeach()
target_include_directories(celkit_web_imagequant SYSTEM PUBLIC ${liq_dir})

foreach(lib celkit_web_z celkit_web_png celkit_web_gif celkit_web_imagequant)
  target_compile_options(${lib} PRIVATE -w)
endforeach()
