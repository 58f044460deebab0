# Debian's release architectures, each with the GNU triplet of its cross compiler
# (g++-<triplet>, its C library in /usr/<triplet>) and qemu-user's name for its processor
# (qemu-<name>). A cross preset names its architecture; the package and the tests take the
# rest from here. armel is built by no preset, but a toolchain file may name it.
set(debian_release_architectures
  amd64=x86_64-linux-gnu=x86_64
  arm64=aarch64-linux-gnu=aarch64
  armel=arm-linux-gnueabi=arm
  armhf=arm-linux-gnueabihf=arm
  i386=i686-linux-gnu=i386
  ppc64el=powerpc64le-linux-gnu=ppc64le
  riscv64=riscv64-linux-gnu=riscv64
  s390x=s390x-linux-gnu=s390x)
# Those whose words hold their most significant byte first.
set(debian_big_endian_architectures s390x)

# The triplet and qemu's processor name of a Debian architecture; a fatal error for one
# not in the table.
function(describe_debian_architecture architecture triplet_result emulated_result)
  set(rows ${debian_release_architectures})
  list(FILTER rows INCLUDE REGEX "^${architecture}=")
  if(NOT rows)
    string(REGEX REPLACE "=[^;]*" "" known "${debian_release_architectures}")
    list(JOIN known ", " known)
    message(FATAL_ERROR "\"${architecture}\" is none of Debian's release architectures known here: ${known}")
  endif()
  string(REPLACE "=" ";" row "${rows}")
  list(GET row 1 triplet)
  list(GET row 2 emulated)
  set(${triplet_result} ${triplet} PARENT_SCOPE)
  set(${emulated_result} ${emulated} PARENT_SCOPE)
endfunction()

# The Debian architecture whose triplet this is, or "" for none.
function(find_debian_architecture triplet result)
  set(rows ${debian_release_architectures})
  list(FILTER rows INCLUDE REGEX "^[^=]+=${triplet}=")
  string(REGEX REPLACE "=.*" "" architecture "${rows}")
  set(${result} "${architecture}" PARENT_SCOPE)
endfunction()
