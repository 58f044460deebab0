#!/usr/bin/env python3
"""Writes the two range tables of width_table.cpp afresh from the C library's wcwidth in
the C.UTF-8 locale: the code points it gives no column and those it gives two. Every
other code point takes one column, those it gives no width at all (-1) among them. The
tables serve where no C library gives the widths, so they follow the newest: run it on
Debian testing (doc/terminal.md says how), whose GNU C library is built from the newest
Unicode data Debian ships, then clang-format:
    python3 text/write_width_tables.py && clang-format -i text/width_table.cpp"""
import ctypes
import gzip
import locale
import os
import pathlib
import re

SOURCE = pathlib.Path(__file__).with_name("width_table.cpp")
CHARMAP = pathlib.Path("/usr/share/i18n/charmaps/UTF-8.gz")  # Debian's locales


def ranges_of(widths, columns):
    """The runs of code points that take columns, as (first, last) pairs."""
    runs = []
    for code_point, width in enumerate(widths):
        if width != columns:
            continue
        if runs and runs[-1][1] == code_point - 1:
            runs[-1][1] = code_point
        else:
            runs.append([code_point, code_point])
    return runs


def replace_table(text, name, runs):
    entries = " ".join("{0x%04X, 0x%04X}," % (first, last) for first, last in runs)
    pattern = r"(constexpr CodePointRange %s\[\] = \{).*?(\};)" % name
    text, count = re.subn(pattern, lambda m: "%s\n%s\n%s" % (m.group(1), entries, m.group(2)),
                          text, flags=re.S)
    if count != 1:
        raise SystemExit("no table %s in %s" % (name, SOURCE))
    return text


def unicode_version():
    """The Unicode version of the widths in the C library's UTF-8 locale, as its charmap says."""
    if CHARMAP.exists():
        found = re.search(r"Character width according to Unicode (\d+(\.\d+)*)",
                          gzip.decompress(CHARMAP.read_bytes()).decode())
        if found:
            return found.group(1)
    raise SystemExit("no Unicode version in %s (Debian: locales)" % CHARMAP)


def main():
    locale.setlocale(locale.LC_CTYPE, "C.UTF-8")
    wcwidth = ctypes.CDLL(None).wcwidth
    wcwidth.argtypes = [ctypes.c_int]
    widths = [wcwidth(code_point) for code_point in range(0x110000)]
    text = SOURCE.read_text()
    text = replace_table(text, "ZeroWidthRanges", ranges_of(widths, 0))
    text = replace_table(text, "WideRanges", ranges_of(widths, 2))
    source = "(%s, Unicode %s)" % (os.confstr("CS_GNU_LIBC_VERSION"), unicode_version())
    text, count = re.subn(r"\(glibc [0-9.]+, Unicode [0-9.]+\)", source, text)
    if count != 1:
        raise SystemExit("no (glibc ..., Unicode ...) in %s" % SOURCE)
    SOURCE.write_text(text)


main()
