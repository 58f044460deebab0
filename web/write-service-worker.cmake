# Writes the site's service worker (SITE_DIR/service-worker.js) from its template, with
# each of the site's files (FILES) and its SHA-256, and the build's name: a hash of those
# files' bytes, so that any change to any of them makes a new worker and a new cache.
#   cmake -DSITE_DIR=... -DFILES="a;b" -DTEMPLATE=.../service-worker.js.in -P write-service-worker.cmake
list(SORT FILES)
set(digests "")
set(entries "")
foreach(name IN LISTS FILES)
  file(SHA256 "${SITE_DIR}/${name}" digest)
  string(APPEND digests "${name} ${digest}\n")
  if(entries)
    string(APPEND entries ", ")
  endif()
  string(APPEND entries "\"${name}\": \"${digest}\"")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING "${build}" 0 16 VERSE_DRILL_BUILD)
set(VERSE_DRILL_DIGESTS "${entries}")
configure_file("${TEMPLATE}" "${SITE_DIR}/service-worker.js" @ONLY)
