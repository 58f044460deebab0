# The static program for any x86_64 Linux, with Debian's musl-tools. musl-gcc compiles the
# C side and links; g++ compiles the C++ against musl's headers, with libstdc++'s headers
# before them for the <c...> wrappers alone (the program uses no C++ runtime).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER musl-gcc)
set(CMAKE_CXX_COMPILER g++)
execute_process(COMMAND g++ -dumpversion OUTPUT_VARIABLE gcc_version
                OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND g++ -dumpmachine OUTPUT_VARIABLE gcc_machine
                OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND g++ -print-file-name=include OUTPUT_VARIABLE gcc_include
                OUTPUT_STRIP_TRAILING_WHITESPACE)
# libstdc++'s settings ask which glibc it is, and musl is none.
set(CMAKE_CXX_FLAGS_INIT "'-D__GLIBC_PREREQ(major,minor)=0' -nostdinc -isystem /usr/include/c++/${gcc_version} -isystem /usr/include/${gcc_machine}/c++/${gcc_version} -isystem /usr/include/x86_64-linux-musl -isystem ${gcc_include}")
set(CMAKE_FIND_ROOT_PATH /usr/lib/x86_64-linux-musl)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(VERSE_DRILL_STATIC ON CACHE BOOL "Link the program statically")
