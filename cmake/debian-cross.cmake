# Cross-build the Linux program for the Debian architecture VERSE_DRILL_DEBIAN_ARCHITECTURE
# (each cross preset names one) with Debian's cross compiler for it, g++-<triplet>. The
# program runs here under qemu-user, as qemu-arm -L /usr/arm-linux-gnueabihf
# build/armhf/verse-drill runs armhf's.
include(${CMAKE_CURRENT_LIST_DIR}/debian_architectures.cmake)
if(NOT VERSE_DRILL_DEBIAN_ARCHITECTURE)
  message(FATAL_ERROR "a cross build names its Debian architecture: -DVERSE_DRILL_DEBIAN_ARCHITECTURE=armhf, say")
endif()
describe_debian_architecture(${VERSE_DRILL_DEBIAN_ARCHITECTURE} triplet emulated)
# The compiler checks' own projects read this file again, and need the architecture too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VERSE_DRILL_DEBIAN_ARCHITECTURE)
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX REPLACE "-.*" "" CMAKE_SYSTEM_PROCESSOR ${triplet})
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${emulated} -L /usr/${triplet})
