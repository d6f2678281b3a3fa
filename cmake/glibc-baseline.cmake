# The Linux build for an older C library than this machine's
# (cmake/debian11-x86_64.cmake sets VELOTRIX_GLIBC_BASELINE), applied to
# every target of the tree once all are defined:
#
# - every program and shared library links cmake/glibc_compat.cpp, the C++
#   library's one variable of glibc 2.32 (see there);
# - none links the static unwinder (-static-libgcc becomes -shared-libgcc):
#   the static one of GCC 12 calls _dl_find_object, which only glibc 2.35
#   has. The system's libgcc_s is present wherever the C library is;
# - the header-only libraries of this machine (Asio, nlohmann-json,
#   GoogleTest's headers) are seen through a directory of the build tree
#   that holds links to them alone: /usr/include itself holds this
#   machine's C headers, which must not come before the sysroot's.

# The build tree's targets, every directory's.
function(velotrix_tree_targets directory out_var)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    velotrix_tree_targets(${subdirectory} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out_var} ${targets} PARENT_SCOPE)
endfunction()

function(velotrix_glibc_baseline)
  set(headers ${CMAKE_BINARY_DIR}/host-include)
  file(MAKE_DIRECTORY ${headers})
  foreach(entry asio.hpp asio nlohmann gtest gmock)
    if(EXISTS /usr/include/${entry} AND NOT IS_SYMLINK ${headers}/${entry})
      file(CREATE_LINK /usr/include/${entry} ${headers}/${entry} SYMBOLIC)
    endif()
  endforeach()

  add_library(velotrix_glibc_compat OBJECT ${CMAKE_SOURCE_DIR}/cmake/glibc_compat.cpp)
  set_target_properties(velotrix_glibc_compat PROPERTIES POSITION_INDEPENDENT_CODE ON)

  velotrix_tree_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY"
       OR target STREQUAL "velotrix_glibc_compat")
      continue()
    endif()
    target_include_directories(${target} SYSTEM PRIVATE ${headers})
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      target_sources(${target} PRIVATE $<TARGET_OBJECTS:velotrix_glibc_compat>)
      get_target_property(options ${target} LINK_OPTIONS)
      if(options)
        list(TRANSFORM options REPLACE "^-static-libgcc$" "-shared-libgcc")
        set_target_properties(${target} PROPERTIES LINK_OPTIONS "${options}")
      endif()
    endif()
  endforeach()
endfunction()

# CMake reads a toolchain file only when a tree is configured first: a tree
# configured before the preset named this one would be built for this
# machine's C library.
if(CMAKE_TOOLCHAIN_FILE MATCHES "debian11-x86_64\\.cmake$" AND NOT VELOTRIX_GLIBC_BASELINE)
  message(FATAL_ERROR "${CMAKE_BINARY_DIR} was configured without ${CMAKE_TOOLCHAIN_FILE}: "
                      "configure it anew (scripts/build does, or cmake --preset linux --fresh)")
endif()

if(VELOTRIX_GLIBC_BASELINE)
  velotrix_glibc_baseline()
endif()
