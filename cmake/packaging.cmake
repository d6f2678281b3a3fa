# The packages of scripts/package, one per CPack component:
#
#   sensor  what an installation needs. Windows: the release ZIP
#           velotrix-<version>-win32.zip (velotrix.exe, velotrix-passwd.exe,
#           the README, docs/ and the demo profiles as examples/). Linux: the
#           Debian package velotrix. No RFC library: the sensor loads SAP's.
#   trial   the sensor with the stand-ins and the simulator, to try it
#           without SAP. Windows: the trial kit
#           velotrix-trial-kit-<version>-win32.zip (velotrix.exe beside
#           sapnwrfc.dll, librfc32.dll and sapsim.exe, the demo's profiles and
#           scenario under demo\, and demo.cmd). Linux: the Debian package
#           velotrix-trial (depends on velotrix): sapsim and both stand-ins.
#
# The sensor loads its RFC library from the directory of its executable, so
# the stand-ins always lie beside it. On Linux that directory is
# /usr/lib/velotrix, and /usr/bin/velotrix is a symbolic link to the sensor
# there: the sensor takes its directory from /proc/self/exe, which names the
# file the link points to.
#
# The stand-ins are the targets rfc_standin_nw and rfc_standin_classic,
# sapsim exists with VELOTRIX_BUILD_SIM; without sapsim there is no trial
# package, and scripts/package-check refuses a trial package without the
# stand-ins.

set(demo_dir ${CMAKE_SOURCE_DIR}/examples/demo)
file(GLOB demo_profiles ${demo_dir}/*.P00)
list(APPEND demo_profiles "${demo_dir}/SAP Cartulan.Gbl" ${demo_dir}/Cartulan.Prf)

set(standins)
foreach(standin rfc_standin_nw rfc_standin_classic)
  if(TARGET ${standin})
    list(APPEND standins $<TARGET_FILE:${standin}>)
  endif()
endforeach()

set(CPACK_COMPONENTS_ALL sensor)
if(TARGET sapsim)
  list(APPEND CPACK_COMPONENTS_ALL trial)
endif()

if(WIN32)
  # Each ZIP unpacks into a folder of its own name.
  set(release velotrix-${PROJECT_VERSION}-win32)
  set(kit velotrix-trial-kit-${PROJECT_VERSION}-win32)
  install(TARGETS velotrix velotrix-passwd RUNTIME DESTINATION ${release} COMPONENT sensor)
  install(DIRECTORY docs/ DESTINATION ${release}/docs COMPONENT sensor OPTIONAL)
  install(FILES README.md DESTINATION ${release} COMPONENT sensor)
  install(FILES ${demo_profiles} ${demo_dir}/PRTG_Path.Txt DESTINATION ${release}/examples
          COMPONENT sensor)

  if(TARGET sapsim)
    # Batch files keep CR LF line ends: cmd.exe misreads labels otherwise.
    foreach(file demo.cmd README.txt)
      configure_file(${CMAKE_SOURCE_DIR}/packaging/trial-kit/${file}
                     ${CMAKE_BINARY_DIR}/packaging/trial-kit/${file} @ONLY NEWLINE_STYLE CRLF)
      install(FILES ${CMAKE_BINARY_DIR}/packaging/trial-kit/${file} DESTINATION ${kit}
              COMPONENT trial)
    endforeach()
    install(TARGETS velotrix sapsim RUNTIME DESTINATION ${kit} COMPONENT trial)
    install(FILES ${standins} DESTINATION ${kit} COMPONENT trial)
    install(FILES ${demo_profiles} ${demo_dir}/scenario.json DESTINATION ${kit}/demo
            COMPONENT trial)
  endif()

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "PRTG sensor for the work processes of SAP ABAP systems")
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_ARCHIVE_SENSOR_FILE_NAME ${release})
  set(CPACK_ARCHIVE_TRIAL_FILE_NAME ${kit})
else()
  install(TARGETS velotrix RUNTIME DESTINATION lib/velotrix COMPONENT sensor)
  set(link ${CMAKE_BINARY_DIR}/packaging/bin/velotrix)
  if(NOT IS_SYMLINK ${link})
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging/bin)
    file(CREATE_LINK ../lib/velotrix/velotrix ${link} SYMBOLIC)
  endif()
  install(FILES ${link} DESTINATION bin COMPONENT sensor)
  install(TARGETS velotrix-passwd RUNTIME DESTINATION bin COMPONENT sensor)
  install(DIRECTORY docs/ DESTINATION share/doc/velotrix/docs COMPONENT sensor OPTIONAL)
  install(FILES README.md DESTINATION share/doc/velotrix COMPONENT sensor)
  install(DIRECTORY examples/ DESTINATION share/doc/velotrix/examples COMPONENT sensor OPTIONAL)

  if(TARGET sapsim)
    install(TARGETS sapsim RUNTIME DESTINATION bin COMPONENT trial)
    install(FILES ${standins} DESTINATION lib/velotrix COMPONENT trial)
  endif()

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Velotrix developers <dev@velotrix.invalid>")
  set(CPACK_DEBIAN_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_SENSOR_PACKAGE_NAME velotrix)
  # Every program and stand-in holds the C++ library, uses the system's
  # libgcc_s and runs on glibc 2.31 and later (see the top-level
  # CMakeLists.txt and cmake/debian11-x86_64.cmake).
  set(CPACK_DEBIAN_SENSOR_PACKAGE_DEPENDS "libc6 (>= 2.31), libgcc-s1")
  set(CPACK_DEBIAN_TRIAL_PACKAGE_NAME velotrix-trial)
  set(CPACK_DEBIAN_TRIAL_PACKAGE_DEPENDS
      "velotrix (= ${PROJECT_VERSION}), libc6 (>= 2.31), libgcc-s1")
  # The first line is the package's summary (with no CPACK_PACKAGE_DESCRIPTION_SUMMARY,
  # which CPack would put before it).
  string(CONCAT CPACK_DEBIAN_SENSOR_DESCRIPTION
         "PRTG sensor for the work processes of SAP ABAP systems\n"
         "The sensor velotrix and velotrix-passwd, with the documentation and the\n"
         "examples. The sensor loads SAP's RFC library at run time.")
  string(CONCAT CPACK_DEBIAN_TRIAL_DESCRIPTION
         "Velotrix trial: the simulated SAP system sapsim and the RFC stand-ins\n"
         "Stand-ins of both RFC libraries beside the sensor, which talk only to\n"
         "sapsim on loopback addresses, to try the sensor without an SAP system.")
endif()

set(CPACK_PACKAGE_NAME velotrix)
set(CPACK_PACKAGE_VENDOR "Velotrix")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_SOURCE_DIR}/dist)
include(CPack)
