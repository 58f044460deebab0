#!/bin/sh
# Builds the web page and reports its size and, in Chromium, Firefox and WebKit, the time
# to the first prompt and the cost of an answer at the start of a run and late in a long
# one: run-web-benchmark.sh [visits [answers]]. The browsers are found as the browser
# tests find them; WebKit's MiniBrowser draws under an X server of its own.
set -eu
cd "$(dirname "$0")/.."
visits=${1:-5}
answers=${2:-2000}
cmake --preset web > /dev/null
cmake --build --preset web > /dev/null
packages="$PWD/build/web-bench-packages"
sh tests/web/install-packages.sh "$packages"
export VERSE_DRILL_SITE="$PWD/build/web" VERSE_DRILL_TEST_PACKAGES="$packages"
if [ -z "${WEBKIT_MINIBROWSER:-}" ]; then
  for browser in /usr/lib/*/webkit2gtk-4.1/MiniBrowser /usr/lib/*/webkit2gtk-4.0/MiniBrowser; do
    if [ -x "$browser" ]; then
      export WEBKIT_MINIBROWSER="$browser"
      break
    fi
  done
fi
node bench/web_first_prompt.mjs "$visits" chromium firefox
xvfb-run -a -s "-screen 0 1920x1200x24" node bench/web_first_prompt.mjs "$visits" webkit |
  grep -v '^site: '
node bench/web_long_session.mjs "$answers" chromium firefox
xvfb-run -a -s "-screen 0 1920x1200x24" node bench/web_long_session.mjs "$answers" webkit
