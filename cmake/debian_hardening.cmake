# The hardening flags of Debian's packages, as dpkg-buildflags gives them for the machine
# built for (VERSE_DRILL_DEBIAN_ARCHITECTURE in a cross build): what hardening=+all adds to
# hardening=-all, so that its other flags (-O2, -g, its file prefix map) stay the build's
# own business. Where dpkg-buildflags is missing, the flags Debian 12 gives.

# Words of dpkg-buildflags --get name with hardening=+all that hardening=-all lacks.
function(get_hardening_words name result)
  set(environment DEB_BUILD_MAINT_OPTIONS=hardening=+all)
  if(VERSE_DRILL_DEBIAN_ARCHITECTURE)
    list(APPEND environment DEB_HOST_ARCH=${VERSE_DRILL_DEBIAN_ARCHITECTURE})
  endif()
  foreach(setting with without)
    if(setting STREQUAL with)
      set(option +all)
    else()
      set(option -all)
    endif()
    list(TRANSFORM environment REPLACE "^DEB_BUILD_MAINT_OPTIONS=.*"
         "DEB_BUILD_MAINT_OPTIONS=hardening=${option}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${environment} ${DPKG_BUILDFLAGS} --get ${name}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${DPKG_BUILDFLAGS} --get ${name} failed")
    endif()
    separate_arguments(${setting} UNIX_COMMAND "${flags}")
  endforeach()
  if(without)
    list(REMOVE_ITEM with ${without})
  endif()
  list(JOIN with " " joined)
  set(${result} "${joined}" PARENT_SCOPE)
endfunction()

# The compiler's flags, the preprocessor's (for optimised builds) and the linker's.
function(find_debian_hardening_flags compile preprocess link)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(DPKG_BUILDFLAGS)
    get_hardening_words(CFLAGS compile_words)
    get_hardening_words(CPPFLAGS preprocess_words)
    get_hardening_words(LDFLAGS link_words)
  else()
    set(compile_words "-fstack-protector-strong -Wformat -Werror=format-security")
    set(preprocess_words "-D_FORTIFY_SOURCE=2")
    set(link_words "-Wl,-z,relro -Wl,-z,now")
  endif()
  message(STATUS "Hardening flags: ${compile_words} ${preprocess_words} ${link_words}")
  set(${compile} "${compile_words}" PARENT_SCOPE)
  set(${preprocess} "${preprocess_words}" PARENT_SCOPE)
  set(${link} "${link_words}" PARENT_SCOPE)
endfunction()
