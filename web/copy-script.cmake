# Copies one of the page's scripts into the site (SOURCE to DESTINATION) without its
# comment lines: they are for the source's readers, and every visit would fetch them.
#   cmake -DSOURCE=... -DDESTINATION=... -P copy-script.cmake
file(READ "${SOURCE}" text)
string(REGEX REPLACE "(^|\n)[ \t]*//[^\n]*" "" text "${text}")
file(WRITE "${DESTINATION}" "${text}")
