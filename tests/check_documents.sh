#!/bin/sh
# The documents' commands and links, checked against the source tree: each block of
# commands (a fenced block marked sh) in README.md, CONTRIBUTING.md and doc/*.md is valid
# shell, every preset it names exists, every file of the source tree it runs exists, and
# every Debian package it installs is known to apt (where apt's lists are there); every
# link from one document to another, and to a heading in it, leads somewhere; and README
# holds its two commands, to run the drill and to run every test, as they stand.
# Usage: check_documents.sh source-folder cmake
set -eu
source=$1 cmake=$2
cd "$source"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "$*"
  failures=$((failures + 1))
}

# The presets, a line each: "configure dev", "workflow test", ...
for kind in configure build test; do
  "$cmake" --list-presets="$kind" 2> /dev/null | sed -n "s/^ *\"\([^\"]*\)\".*/$kind \1/p"
done > "$work/presets"
"$cmake" --workflow --list-presets 2> /dev/null | sed -n 's/^ *"\([^"]*\)".*/workflow \1/p' \
  >> "$work/presets"
grep -q '^workflow test$' "$work/presets" || fail "cannot list the presets with $cmake"
apt_lists=$(ls /var/lib/apt/lists/*_Packages* 2> /dev/null | head -n 1 || true)

# README's two commands, as CI and every document call them.
for command in \
  'cmake --preset release && cmake --build --preset release && ./build/release/verse-drill' \
  'cmake --workflow --preset test'; do
  grep -qxF "$command" README.md || fail "README.md lacks the command, as it stands: $command"
done

documents="README.md CONTRIBUTING.md $(ls doc/*.md)"
# No document names a file of one version (verse-drill_1.07_amd64.deb), which the next
# version would leave behind.
version=$(sed -n 's/^project(verse-drill VERSION \([^ ]*\).*/\1/p' CMakeLists.txt)
for document in $documents; do
  grep -n "verse-drill[-_]$version" "$document" | sed "s|^|$document: names a file of version $version, which the next version renames: |" >> "$work/found" || true
done
for document in $documents; do
  : > "$work/built"  # the presets that the document's commands so far configure
  # Each sh block to a file of its own, its indentation taken away.
  awk -v out="$work/block" '
    /^ *```sh$/ { inside = 1; n++; indent = index($0, "`") - 1; file = sprintf("%s.%03d", out, n); next }
    inside && /^ *```$/ { inside = 0; close(file); next }
    inside { print substr($0, indent + 1) > file }
  ' "$document"
  for block in "$work"/block.*; do
    [ -e "$block" ] || continue
    sh -n "$block" 2> "$work/syntax" || fail "$document: a block is not valid shell: $(cat "$work/syntax")"
    # Each command line, its continuations joined and its comment left out.
    sed -e ':a' -e '/\\$/{N;s/\\\n//;ba' -e '}' -e 's/[[:blank:]]#.*$//' "$block" > "$work/lines"
    while IFS= read -r line; do
      # Presets: the kind is the command's (a build, a test or a workflow), else configure.
      echo "$line" | tr '&;|()' '\n\n\n\n\n' | while IFS= read -r command; do
        preset=$(echo "$command" | sed -n 's/.*--preset[ =]\([^ ]*\).*/\1/p')
        [ -n "$preset" ] || continue
        case $command in
        *"cmake --build"*) kind=build ;;
        *"cmake --workflow"*) kind=workflow ;;
        *ctest*) kind=test ;;
        *) kind=configure ;;
        esac
        grep -qx "$kind $preset" "$work/presets" ||
          echo "$document: no $kind preset $preset: $line" >> "$work/found"
        [ "$kind" != configure ] || echo "$preset" >> "$work/built"
      done
      # A preset's build folder whose program a line runs (./build/NAME/...) or hands to
      # the tests ($PWD/build/NAME) is configured by a command before it.
      for folder in $(echo "$line" | grep -o '\(\$PWD\|\.\)/build/[a-z0-9-]*' | sed 's|^[^/]*/||' || true); do
        grep -qx "configure ${folder#build/}" "$work/presets" || continue
        grep -qx "${folder#build/}" "$work/built" ||
          echo "$document: $folder is named before any command configures it (cmake --preset ${folder#build/}): $line" >> "$work/found"
      done
      # Files of the source tree that the line runs or reads.
      for word in $line; do
        case $word in
        bench/* | tests/* | cmake/* | drill/* | .ci/*)
          [ -e "$word" ] || echo "$document: no file $word: $line" >> "$work/found" ;;
        esac
      done
      # Debian packages, asked of apt at the end, all at once.
      case $line in
      *"apt-get install"*)
        for package in ${line#*apt-get install}; do
          case $package in
          -* | ./* | *.deb) ;;
          *) echo "$package $document: $line" >> "$work/packages" ;;
          esac
        done
        ;;
      esac
    done < "$work/lines"
    rm -f "$block"
  done
  # Links to other documents of the tree, and to their headings.
  grep -o '](\([^)#:]*\)\(#[^)]*\)\{0,1\})' "$document" | sed 's/^](//; s/)$//' |
    while IFS= read -r link; do
      target=${link%%#*}
      anchor=${link#"$target"}
      [ -n "$target" ] || target=$(basename "$document")
      path="$(dirname "$document")/$target"
      [ -e "$path" ] || { echo "$document: a link to $target, which is not there" >> "$work/found"; continue; }
      [ -n "$anchor" ] || continue
      # GitHub's anchors: the heading in lower case, without its punctuation, blanks as -.
      sed -n 's/^#\{1,6\} //p' "$path" | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g' |
        grep -qx "${anchor#\#}" ||
        echo "$document: a link to $link, a heading $path does not have" >> "$work/found"
    done
done
if [ -z "$apt_lists" ]; then
  echo "apt has no package lists here (apt-get update): packages not checked"
elif [ -s "$work/packages" ]; then
  # apt-cache policy names each package it knows, and leaves out those it does not.
  apt-cache policy $(cut -d ' ' -f 1 "$work/packages" | sort -u) 2> /dev/null |
    sed -n 's/^\([^ ].*\):$/\1/p' > "$work/known"
  # The packages a release of Debian lacks, which the documents name for Debian 12 and 13:
  # the release's code name, then its packages.
  release=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release 2> /dev/null || true)
  lacking=$(printf '%s\n' \
    'forky wine wine64 wine64-preloader webkit2gtk-driver' | sed -n "s/^$release //p")
  while IFS=' ' read -r package rest; do
    if echo " $lacking " | grep -qF " $package "; then
      grep -qxF "$package" "$work/known" || echo "$package" >> "$work/lacking"
      continue
    fi
    grep -qxF "$package" "$work/known" || echo "$rest: apt knows no package $package" >> "$work/found"
  done < "$work/packages"
  [ ! -s "$work/lacking" ] ||
    echo "not in Debian $release, so not checked: $(sort -u "$work/lacking" | tr '\n' ' ' | sed 's/ $//')"
fi
# The C library and the Unicode version the width tables were written from, as
# write_width_tables.py wrote them into the tables' comment.
tables=$(sed -n 's/^.*(glibc \([0-9.]*\), Unicode \([0-9.]*\)).*$/glibc \1, whose widths are Unicode \2/p' \
  text/width_table.cpp)
[ -n "$tables" ] && tr '\n' ' ' < doc/terminal.md | grep -qF "$tables's" ||
  fail "doc/terminal.md does not say the width tables' source as text/width_table.cpp does: $tables"
if [ -s "$work/found" ]; then
  cat "$work/found"
  failures=$((failures + $(wc -l < "$work/found")))
fi
[ "$failures" -eq 0 ] || exit 1
echo "the documents' commands and links are checked"
