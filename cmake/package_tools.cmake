# Run by CPack before it makes each package: a Debian package needs `file` and
# dpkg-shlibdeps to find the program's libraries (without them CPack either stops with no
# word of what to install or writes a package with no Depends) and dpkg-deb to rebuild it.
# They are looked for on the PATH, as the package check looks for them.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(missing_tools "")
  set(missing_packages "")
  foreach(tool_and_package file=file dpkg-shlibdeps=dpkg-dev dpkg-deb=dpkg-dev)
    string(REPLACE "=" ";" tool_and_package "${tool_and_package}")
    list(GET tool_and_package 0 tool)
    list(GET tool_and_package 1 package)
    find_program(found_${tool} ${tool} NO_CACHE NO_DEFAULT_PATH PATHS ENV PATH)
    if(NOT found_${tool})
      list(APPEND missing_tools ${tool})
      list(APPEND missing_packages ${package})
    endif()
  endforeach()
  if(missing_tools)
    list(REMOVE_DUPLICATES missing_packages)
    list(JOIN missing_tools ", " missing_tools)
    list(JOIN missing_packages " " missing_packages)
    message(FATAL_ERROR "A Debian package needs ${missing_tools}, not found on the PATH. "
      "On Debian: sudo apt-get install --no-install-recommends ${missing_packages}")
  endif()
endif()
