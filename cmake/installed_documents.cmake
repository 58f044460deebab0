# Run at build time: the copies of the documents that an install puts in the documents'
# folder, the README and beside it the guides a user of the program reads, all in that one
# folder, with their links to one another rewritten to lead where they are installed. A
# link to a document that is not installed (the contributors' and packagers' guides)
# becomes its text and where it is found, and the README begins by saying what the
# install holds.
# Usage: cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... "-DDOCUMENTS=README.md;doc/using.md;..."
#        -P installed_documents.cmake
cmake_minimum_required(VERSION 3.25)
foreach(document IN LISTS DOCUMENTS)
  file(READ ${SOURCE_DIR}/${document} text)
  get_filename_component(folder ${document} DIRECTORY)
  string(REGEX MATCHALL "\\[[^]\\[]*\\]\\([^)]*\\)" links "${text}")
  list(REMOVE_DUPLICATES links)
  foreach(link IN LISTS links)
    if(NOT link MATCHES "^\\[([^]\\[]*)\\]\\(([^)#]*)(#[^)]*)?\\)$")
      continue()
    endif()
    set(link_text "${CMAKE_MATCH_1}")
    set(target "${CMAKE_MATCH_2}")
    set(anchor "${CMAKE_MATCH_3}")
    set(written_target "${CMAKE_MATCH_2}")
    if(target STREQUAL "" OR target MATCHES ":")
      continue()  # a heading of the same document, or a web address
    endif()
    if(folder)
      set(target "${folder}/${target}")
    endif()
    cmake_path(NORMAL_PATH target)
    if(target IN_LIST DOCUMENTS)
      get_filename_component(installed ${target} NAME)
      if(link_text STREQUAL written_target)  # a link named by its path: the new path
        set(link_text ${installed})
      endif()
      string(REPLACE "${link}" "[${link_text}](${installed}${anchor})" text "${text}")
    else()
      string(REPLACE "${link}" "${link_text} (in the source tarball)" text "${text}")
    endif()
  endforeach()
  if(document STREQUAL "README.md")
    set(text "> Installed by the verse-drill package: the program `verse-drill`, its manual
> (`man verse-drill`) and, beside this README, the guides that it links to, `copyright`
> (the licence) and `changelog.gz` (the changes). The commands below that build or test
> the program are run in its sources, the source tarball.

${text}")
  endif()
  get_filename_component(name ${document} NAME)
  file(WRITE ${OUTPUT_DIR}/${name}.new "${text}")
  file(COPY_FILE ${OUTPUT_DIR}/${name}.new ${OUTPUT_DIR}/${name} ONLY_IF_DIFFERENT)
  file(REMOVE ${OUTPUT_DIR}/${name}.new)
endforeach()
