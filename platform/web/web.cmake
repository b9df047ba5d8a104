# The page's build (emcmake cmake -S . -B build-web, as scripts/web.sh runs
# it): the library's layers as for Linux, the codecs from their sources, the
# browser host, and one module per program (tools/entry/), each a
# JavaScript loader and its WebAssembly code, beside the page's own files.
#
# Every program runs on a worker thread of its own (PROXY_TO_PTHREAD), so
# the keyboard's delivery thread and every wait of the emulated PC work as
# on Linux; that needs shared memory, so the page must be cross-origin
# isolated (web/isolate.js).
add_compile_options(-pthread)
add_link_options(-pthread)
include(${CMAKE_CURRENT_LIST_DIR}/codecs.cmake)

celkit_add_library_folders()
add_subdirectory(platform/web)
add_subdirectory(tools/entry)
add_subdirectory(web)
