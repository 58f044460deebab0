#!/bin/sh
# The size in bytes of each program a release hands out, built from these sources with the
# presets that make them: the native release program, the static program for any x86_64
# Linux (musl) and the Windows program (mingw-w64), each where its compiler is installed.
# The web site's size is run-web-benchmark.sh's. Prints the compiler each was built with.
# Each is built in a folder of its own under the folder given (build/ by default), which the
# documents' test (check_document_figures.sh) names to build them apart from the tree.
# Usage: bench/program-sizes.sh [folder]
set -eu
cd "$(dirname "$0")/.."
builds=${1:-build}
size_of() {  # preset, program, compiler found in the build's cache
  folder="$builds/$1"
  if ! cmake --preset "$1" -B "$folder" > "$builds/$1-sizes.log" 2>&1 ||
     ! cmake --build "$folder" --target verse-drill >> "$builds/$1-sizes.log" 2>&1; then
    echo "$1: not built (see $builds/$1-sizes.log)"
    return
  fi
  compiler=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$folder"/CMakeFiles/*/CMakeCXXCompiler.cmake |
    head -n 1)
  echo "$1: $(wc -c < "$folder/$2" | tr -d ' ') bytes ($("$compiler" --version | head -n 1))"
}
mkdir -p "$builds"
size_of release verse-drill
if command -v musl-gcc > /dev/null; then
  size_of static verse-drill
  echo "  with musl $(dpkg-query -W -f '${Version}' musl-dev 2> /dev/null || echo '(version unknown)')"
else
  echo "static: musl-tools not installed"
fi
if command -v x86_64-w64-mingw32-g++ > /dev/null || command -v x86_64-w64-mingw32-g++-posix > /dev/null; then
  size_of windows verse-drill.exe
else
  echo "windows: mingw-w64 not installed"
fi
