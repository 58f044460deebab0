# Makes the source tarball, OUTPUT_DIR/<name>.tar.gz, from SOURCE_DIR: run by the
# source_tarball target (cmake -DSETTINGS=... -DSOURCE_DIR=... -DOUTPUT_DIR=... -P).
# In a git checkout it holds the tracked files; elsewhere (an unpacked tarball, say) every
# file but those of .git, build folders and node_modules. Its bytes depend on the files
# alone: sorted, owned by 0, and each dated SOURCE_DATE_EPOCH, or the newest release's day.
cmake_minimum_required(VERSION 3.25)
include(${SETTINGS})  # NAME, WRITER, GIT, GZIP, RELEASE_EPOCH
file(REAL_PATH "${SOURCE_DIR}" source)

set(files "")
if(GIT)
  execute_process(COMMAND ${GIT} -C ${source} rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE not_a_checkout ERROR_QUIET)
  if(NOT not_a_checkout)
    file(REAL_PATH "${top}" top)
  endif()
  if(NOT not_a_checkout AND top STREQUAL source)
    execute_process(COMMAND ${GIT} -C ${source} -c core.quotePath=false ls-files
                    OUTPUT_VARIABLE listed RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "git ls-files failed in ${source}")
    endif()
    string(REPLACE "\n" ";" listed "${listed}")
    foreach(file IN LISTS listed)
      if(NOT file STREQUAL "" AND EXISTS ${source}/${file})  # a file deleted, not yet committed
        list(APPEND files ${file})
      endif()
    endforeach()
    set(listed_by_git ON)
  endif()
endif()
if(NOT listed_by_git)
  # Folder by folder, into none that is skipped and through no symbolic link (a build
  # folder may hold one to /, as wine's prefix does).
  set(pending .)
  while(pending)
    list(POP_FRONT pending folder)
    if(folder STREQUAL ".")
      set(prefix "")
    else()
      set(prefix "${folder}/")
    endif()
    if(EXISTS "${source}/${prefix}CMakeCache.txt")  # a build folder
      continue()
    endif()
    file(GLOB entries LIST_DIRECTORIES true RELATIVE ${source} "${source}/${prefix}*")
    foreach(entry IN LISTS entries)
      if(entry MATCHES "^(\\.git|build)$|(^|/)node_modules$" OR IS_SYMLINK "${source}/${entry}")
        continue()
      elseif(IS_DIRECTORY "${source}/${entry}")
        list(APPEND pending "${entry}")
      else()
        list(APPEND files "${entry}")
      endif()
    endforeach()
  endwhile()
endif()
list(SORT files)
list(LENGTH files count)
if(count EQUAL 0)
  message(FATAL_ERROR "no source files found in ${source}")
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(mtime $ENV{SOURCE_DATE_EPOCH})
else()
  set(mtime ${RELEASE_EPOCH})
endif()
string(REPLACE ";" "\n" list_text "${files}")
file(WRITE ${OUTPUT_DIR}/${NAME}.files "${list_text}\n")
file(REMOVE ${OUTPUT_DIR}/${NAME}.tar ${OUTPUT_DIR}/${NAME}.tar.gz)
execute_process(COMMAND ${WRITER} ${NAME} ${mtime} ${source} ${OUTPUT_DIR}/${NAME}.files
                        ${OUTPUT_DIR}/${NAME}.tar RESULT_VARIABLE failed)
file(REMOVE ${OUTPUT_DIR}/${NAME}.files)
if(failed)
  message(FATAL_ERROR "the source archive could not be written")
endif()
# -n keeps the archive's name and time out of the gzip header.
if(NOT GZIP)
  message(FATAL_ERROR "the source tarball needs gzip, which is not installed")
endif()
execute_process(COMMAND ${GZIP} -9 -n ${OUTPUT_DIR}/${NAME}.tar RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip could not compress ${OUTPUT_DIR}/${NAME}.tar")
endif()
message(STATUS "${OUTPUT_DIR}/${NAME}.tar.gz: ${count} files")
