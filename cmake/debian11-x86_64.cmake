# Builds the Linux programs for glibc 2.31 and later (Debian 11's C library)
# with this machine's GCC and its C++ library. The preset "linux" uses it.
#
# - C headers and the C library (start files, libc, libpthread, libdl) come
#   from the Debian 11 sysroot that scripts/debian11-rootfs makes
#   (scripts/setup makes it, as root); the C++ headers, libstdc++.a and
#   libgcc from this machine's GCC.
# - Debian's GCC looks for the start files and the C library in this
#   machine's /usr/lib/x86_64-linux-gnu before the sysroot: -B puts the
#   sysroot's library directory first.
# - glibc 2.31 keeps the thread functions in libpthread and dlopen and its
#   kin in libdl: every program links both.
# - The C++ library is linked statically into every program and library:
#   this machine's shared one needs a newer C library than the sysroot's,
#   and a Debian 11 system's is older than what GCC 12's code needs.
# - Unused sections are dropped: parts of the C++ library that no program
#   uses call functions of newer C libraries (std::random_device calls
#   arc4random, glibc 2.36).
# The top-level CMakeLists.txt does the rest (cmake/glibc-baseline.cmake):
# the C++ library's one variable of glibc 2.32, the system's unwinder, the
# header-only libraries of this machine.
set(CMAKE_CXX_COMPILER g++)

execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/debian11-rootfs --sysroot
                OUTPUT_VARIABLE VELOTRIX_SYSROOT OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_VARIABLE sysroot_error RESULT_VARIABLE sysroot_status)
if(NOT sysroot_status EQUAL 0)
  message(FATAL_ERROR "${sysroot_error}The Linux build needs the Debian 11 sysroot: run "
                      "scripts/setup as root (it runs scripts/debian11-rootfs --make).")
endif()
set(CMAKE_SYSROOT ${VELOTRIX_SYSROOT})
# The oldest C library the programs run on; scripts/package-check checks it.
set(VELOTRIX_GLIBC_BASELINE 2.31)

set(link_flags "-B${VELOTRIX_SYSROOT}/usr/lib/x86_64-linux-gnu/ -static-libstdc++ -pthread")
string(APPEND link_flags " -Wl,--gc-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link_flags}")
# A library does not hand on the C++ library it holds.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link_flags} -Wl,--exclude-libs,libstdc++.a")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${link_flags} -Wl,--exclude-libs,libstdc++.a")
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-ldl")
