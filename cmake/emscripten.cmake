# Toolchain for the web page's program: Emscripten's own, found beside the emcc on the PATH
# (Debian's emscripten puts it in /usr/share/emscripten).
find_program(VERSE_DRILL_EMCC emcc REQUIRED)
get_filename_component(emcc_file "${VERSE_DRILL_EMCC}" REALPATH)
get_filename_component(emscripten_root "${emcc_file}" DIRECTORY)
include("${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")
