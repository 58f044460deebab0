# Writes the site's page (SITE_DIR/index.html, from PAGE_TEMPLATE) and its service worker
# (SITE_DIR/service-worker.js, from TEMPLATE), both with the build's name: a hash of every
# other file's bytes (FILES, index.html among them) and of the page's template, so that any
# change to any of them makes a new build. The page names its build in every file it asks
# for; the worker holds each file's SHA-256.
#   cmake -DSITE_DIR=... -DFILES="a;b" -DTEMPLATE=.../service-worker.js.in
#         -DPAGE_TEMPLATE=.../index.html -P write-service-worker.cmake
list(SORT FILES)
list(REMOVE_ITEM FILES index.html)
set(digests "")
foreach(name IN LISTS FILES)
  file(SHA256 "${SITE_DIR}/${name}" digest)
  string(APPEND digests "${name} ${digest}\n")
endforeach()
file(SHA256 "${PAGE_TEMPLATE}" page_digest)
string(SHA256 build "${digests}index.html template ${page_digest}\n")
string(SUBSTRING "${build}" 0 16 VERSE_DRILL_BUILD)
configure_file("${PAGE_TEMPLATE}" "${SITE_DIR}/index.html" @ONLY)
list(APPEND FILES index.html)
list(SORT FILES)
set(entries "")
foreach(name IN LISTS FILES)
  file(SHA256 "${SITE_DIR}/${name}" digest)
  if(entries)
    string(APPEND entries ", ")
  endif()
  string(APPEND entries "\"${name}\": \"${digest}\"")
endforeach()
set(VERSE_DRILL_DIGESTS "${entries}")
configure_file("${TEMPLATE}" "${SITE_DIR}/service-worker.js" @ONLY)
# Its comment lines are for the template's readers: the browser fetches the worker anew.
file(READ "${SITE_DIR}/service-worker.js" worker)
string(REGEX REPLACE "(^|\n)[ \t]*//[^\n]*" "" worker "${worker}")
file(WRITE "${SITE_DIR}/service-worker.js" "${worker}")
