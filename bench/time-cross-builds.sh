#!/bin/sh
# Times what the cross builds add to CI, from a fresh clone: each cross preset configured
# and built (its program, package settings and unit tests), then the native build's tests of
# those programs under qemu-user (transcripts and fault cases, unit tests, terminal tests
# on armhf and s390x, packages), run as CI runs them, eight at a time.
# Usage: bench/time-cross-builds.sh [presets]   (all six cross presets by default)
#   CORES: the cores to run on, as taskset names them (every core by default).
set -eu
cd "$(dirname "$0")/.."
presets=${*:-arm64 armhf i386 ppc64el s390x riscv64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone --quiet "$PWD" "$work/clone"
run() {  # a command, on CORES where they are given; its output kept for a failure
  if [ -n "${CORES:-}" ]; then set -- taskset -c "$CORES" "$@"; fi
  (cd "$work/clone" && "$@" > "$work/log" 2>&1) || { cat "$work/log" >&2; exit 1; }
}
seconds_since() {  # a start in nanoseconds
  awk -v start="$1" -v now="$(date +%s%N)" 'BEGIN { printf "%.1f", (now - start) / 1e9 }'
}

echo "machine: $(nproc) cores${CORES:+ (run on $CORES)}, $(sed -n 's/^model name[[:blank:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "load average before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
run cmake --preset dev
run cmake --build --preset dev
start=$(date +%s%N)
builds="" machines=""
for preset in $presets; do
  step=$(date +%s%N)
  run cmake --preset "$preset" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
  run cmake --build --preset "$preset"
  echo "  $preset: configured and built in $(seconds_since "$step") s"
  builds="$builds${builds:+;}$work/clone/build/$preset"
  machines="$machines${machines:+|}$preset"
done
echo "the cross builds: $(seconds_since "$start") s"
step=$(date +%s%N)
run cmake --preset dev "-DVERSE_DRILL_CROSS_BUILDS=$builds"
run cmake --build --preset dev
run ctest --preset dev -R "^($machines)\\.|^package\\.($machines)_"
tests=$(sed -n 's/^.*tests passed, .* out of \([0-9]*\)$/\1/p' "$work/log")
echo "their $tests tests under qemu-user: $(seconds_since "$step") s"
echo "in all: $(seconds_since "$start") s"
echo "load average after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
