# Run by CPack once it has written the .deb: the package is rebuilt by dpkg-deb, with every
# folder 0755 and every file 0644 (0755 for programs), and owned by root, so that its
# bytes depend on neither the builder's umask nor its user. dpkg-deb takes its times from
# SOURCE_DATE_EPOCH (no file is dated later), which where it is not set stands for the
# sources' own date: the last commit's, or in a tree without git (an unpacked source
# tarball, all of whose files carry the tarball's date) that of CMakeLists.txt.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_VERSE_DRILL_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE commit_date OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE no_commit ERROR_QUIET)
  if(no_commit OR NOT commit_date MATCHES "^[0-9]+$")
    file(TIMESTAMP "${CPACK_VERSE_DRILL_SOURCE_DIR}/CMakeLists.txt" commit_date "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${commit_date}")
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}"
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb could not unpack ${package}")
  endif()
  # A cross-built package's dependencies come from the cross libraries' shlibs files, which
  # name each package with its architecture ("libc6:arm64"); on the machine the package is
  # installed on, that is the package itself.
  file(READ "${tree}/DEBIAN/control" control)
  if(control MATCHES "(^|\n)Architecture: ([a-z0-9]+)\n")
    string(REPLACE ":${CMAKE_MATCH_2} (" " (" control "${control}")
    file(WRITE "${tree}/DEBIAN/control" "${control}")
  endif()
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${tree}/*")
  foreach(entry IN LISTS entries "${tree}")
    if(IS_DIRECTORY "${entry}" OR entry MATCHES "/usr/bin/[^/]+$")
      file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
           GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
      file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
  endforeach()
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${package}"
                  OUTPUT_QUIET RESULT_VARIABLE failed)
  file(REMOVE_RECURSE "${tree}")
  if(failed)
    message(FATAL_ERROR "dpkg-deb could not build ${package}")
  endif()
endforeach()
