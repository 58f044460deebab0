# The release's documents and packages: the changelog and the copyright file made from
# CHANGELOG.md and LICENSE, CPack's settings (cpack -G DEB in the build folder), and the
# source tarball (the source_tarball target).

# The newest release in CHANGELOG.md: a heading "## VERSION (YYYY-MM-DD)", after the
# heading "## Unreleased" of the changes since, where there are any.
# Both files are read here, at configure time: a change to either configures again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE)
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md release_headings REGEX "^## ")
list(FIND release_headings "## Unreleased" unreleased_at)
if(unreleased_at GREATER 0)
  message(FATAL_ERROR "CHANGELOG.md: \"## Unreleased\" stands below a release; it goes first")
endif()
list(REMOVE_ITEM release_headings "## Unreleased")
list(GET release_headings 0 newest)
if(NOT newest MATCHES "^## ([^ ]+) \\(([0-9]+)-([0-9]+)-([0-9]+)\\)$")
  message(FATAL_ERROR "CHANGELOG.md: the newest release heading is not \"## VERSION (YYYY-MM-DD)\": ${newest}")
endif()
set(release_version ${CMAKE_MATCH_1})
set(VERSE_DRILL_RELEASE_DATE "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
if(NOT release_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest release is ${release_version}, the project's version ${PROJECT_VERSION}")
endif()

# A date as RFC 5322 wants it, for the Debian changelog: "Tue, 22 Dec 2026 00:00:00 +0000".
function(format_mail_date year month day result)
  math(EXPR month "${month} + 0")  # no leading zero
  math(EXPR day "${day} + 0")
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  list(GET months ${index} month_name)
  if(day LESS 10)
    set(day "0${day}")
  endif()
  set(${result} "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# CHANGELOG.md's releases in Debian's changelog format: one entry a release, "- " items as
# "  * "; the Unreleased section, which comes first, is left out.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md changelog_lines)
set(debian_changelog "")
set(in_entry OFF)
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^## ([^ ]+) \\(([0-9]+)-([0-9]+)-([0-9]+)\\)$")
    set(version ${CMAKE_MATCH_1})
    format_mail_date(${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} entry_date)
    if(in_entry)
      string(APPEND debian_changelog "\n -- ${entry_signature}\n\n")
    endif()
    string(APPEND debian_changelog "verse-drill (${version}) unstable; urgency=medium\n\n")
    set(entry_signature "verse-drill maintainers <${VERSE_DRILL_CONTACT}>  ${entry_date}")
    set(in_entry ON)
  elseif(in_entry AND line MATCHES "^- (.*)$")
    string(APPEND debian_changelog "  * ${CMAKE_MATCH_1}\n")
  elseif(in_entry AND line MATCHES "^  (.*)$")
    string(APPEND debian_changelog "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
string(APPEND debian_changelog "\n -- ${entry_signature}\n")
file(WRITE ${PROJECT_BINARY_DIR}/changelog "${debian_changelog}")

# The copyright file in Debian's machine-readable format, with LICENSE's text.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
list(GET license_lines 2 license_copyright)
string(REGEX REPLACE "^Copyright \\(c\\) " "" license_copyright "${license_copyright}")
list(SUBLIST license_lines 4 -1 license_terms)
set(copyright "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
              "Upstream-Name: verse-drill\n\n"
              "Files: *\nCopyright: ${license_copyright}\nLicense: Expat\n")
string(JOIN "" copyright ${copyright})
foreach(line IN LISTS license_terms)
  if(line STREQUAL "")
    string(APPEND copyright " .\n")
  else()
    string(APPEND copyright " ${line}\n")
  endif()
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/copyright "${copyright}")

# Gzipped as Debian ships them: -n keeps name and time out, so the bytes depend on the text.
function(install_gzipped file destination)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND gzip -9 -n -k -f ${file}
    DEPENDS ${PROJECT_BINARY_DIR}/${file}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  add_custom_target(gzip_${file} ALL DEPENDS ${PROJECT_BINARY_DIR}/${file}.gz)
  install(FILES ${PROJECT_BINARY_DIR}/${file}.gz DESTINATION ${destination})
endfunction()

if(NOT WIN32)
  install_gzipped(changelog ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME verse-drill)
set(CPACK_PACKAGE_VENDOR "verse-drill maintainers")
set(CPACK_PACKAGE_CONTACT "verse-drill maintainers <${VERSE_DRILL_CONTACT}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "drill typing scripture verses from memory")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A console program for one course: it prompts for each segment of seven"
  "scripture verses in turn, judges every typed line exactly, marks the first"
  "wrong character, and takes the commands HELP, ?, QUIT, AGAIN and GOTO.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross-built package is of the machine it is built for: the Debian architecture that a
# cross preset names, or else the one whose libraries the compiler links (as the static
# preset's does). Its libraries are found among the cross compiler's.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  include(${CMAKE_CURRENT_LIST_DIR}/debian_architectures.cmake)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${VERSE_DRILL_DEBIAN_ARCHITECTURE}")
  if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    find_debian_architecture("${CMAKE_LIBRARY_ARCHITECTURE}" CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  endif()
  if(NOT CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    message(FATAL_ERROR "no Debian architecture is known here for ${CMAKE_LIBRARY_ARCHITECTURE}")
  endif()
  describe_debian_architecture(${CPACK_DEBIAN_PACKAGE_ARCHITECTURE} triplet emulated)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS /usr/${triplet}/lib)
endif()
# Folders 0755 and files 0644 or 0755 whatever the builder's umask: see rebuild_deb.cmake.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/rebuild_deb.cmake)
set(CPACK_VERSE_DRILL_SOURCE_DIR ${PROJECT_SOURCE_DIR})  # its date dates the package
# What a package needs is looked for before it is made, and named if it is missing.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_tools.cmake)
include(CPack)

# The source tarball, verse-drill-<version>.tar.gz in the build folder, made by a writer of
# our own: CMake's and CPack's archives keep the builder's user and the files' order.
if(NOT CMAKE_CROSSCOMPILING)
  # The release day in seconds since 1970, counted from the civil date.
  string(REPLACE "-" ";" release_day "${VERSE_DRILL_RELEASE_DATE}")
  list(GET release_day 0 year)
  list(GET release_day 1 month)
  list(GET release_day 2 day)
  math(EXPR month "${month} + 0")
  math(EXPR day "${day} + 0")
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era_year "${year} % 400")
  math(EXPR days "(${year} / 400) * 146097 + ${era_year} * 365 + ${era_year} / 4 - ${era_year} / 100 + (153 * ${month} + 2) / 5 + ${day} - 1 - 719468")
  math(EXPR release_epoch "${days} * 86400")

  add_executable(write_source_archive EXCLUDE_FROM_ALL cmake/write_source_archive.cpp)
  target_link_libraries(write_source_archive PRIVATE verse_drill_settings)
  find_program(GIT git)
  find_program(GZIP gzip)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/source_tarball_settings.cmake CONTENT
       "set(NAME [[verse-drill-${PROJECT_VERSION}]])\nset(WRITER [[$<TARGET_FILE:write_source_archive>]])\nset(GIT [[${GIT}]])\nset(GZIP [[${GZIP}]])\nset(RELEASE_EPOCH ${release_epoch})\n")
  add_custom_target(source_tarball
    COMMAND ${CMAKE_COMMAND} -DSETTINGS=${PROJECT_BINARY_DIR}/source_tarball_settings.cmake
            -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT_DIR=${PROJECT_BINARY_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/source_tarball.cmake
    DEPENDS write_source_archive VERBATIM)
endif()
