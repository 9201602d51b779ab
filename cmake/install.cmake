# What `cmake --install` puts on a system, and the Debian package of the
# same files (cpack -G DEB in the build folder).
include(GNUInstallDirs)
# Installing and packaging take what is built (build first, as the scripts
# do): a package made while the tests run must not rebuild the tree under them.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The manual page, from its scdoc source, compressed as Debian keeps them.
find_program(VDOC_SCDOC scdoc REQUIRED)
set(VDOC_MAN_SOURCE ${PROJECT_SOURCE_DIR}/doc/vdoc.1.scd)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/vdoc.1.gz
  COMMAND sh -c "'${VDOC_SCDOC}' < '${VDOC_MAN_SOURCE}' > vdoc.1 && gzip -9nf vdoc.1"
  DEPENDS ${VDOC_MAN_SOURCE}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "Building the manual page vdoc.1"
  VERBATIM)
add_custom_target(vdoc_man ALL DEPENDS ${PROJECT_BINARY_DIR}/vdoc.1.gz)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/vdoc-stab.1.gz
  COMMAND sh -c "'${VDOC_SCDOC}' < '${PROJECT_SOURCE_DIR}/doc/vdoc-stab.1.scd' > vdoc-stab.1 && gzip -9nf vdoc-stab.1"
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/vdoc-stab.1.scd
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  COMMENT "Building the manual page vdoc-stab.1"
  VERBATIM)
add_custom_target(vdoc_stab_man ALL DEPENDS ${PROJECT_BINARY_DIR}/vdoc-stab.1.gz)

install(TARGETS vdoc tbsim vdoc-stab RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/vdoc.1.gz ${PROJECT_BINARY_DIR}/vdoc-stab.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Examples to adapt, not rules that act on their own: the udev rule must
# name the user's adapter, the alerts belong to the user's Prometheus.
install(FILES ${PROJECT_SOURCE_DIR}/contrib/udev/60-vdoc-thunderbolt.rules
              ${PROJECT_SOURCE_DIR}/contrib/prometheus/vdoc-rules.yml
              ${PROJECT_SOURCE_DIR}/contrib/prometheus/alertmanager-inhibit.yml
              ${PROJECT_SOURCE_DIR}/contrib/grafana/vdoc-dashboard.json
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The systemd unit names the program by its installed path, which is known
# only when installing: the Debian package installs under /usr, not under
# the prefix that was configured.
set(VDOC_SYSTEMD_UNIT_DIR lib/systemd/system CACHE STRING "Folder of the systemd unit, under the prefix")
install(CODE "
  file(READ \"${PROJECT_SOURCE_DIR}/contrib/systemd/vdoc@.service\" unit)
  string(REPLACE \"@VDOC_BINDIR@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\" unit \"\${unit}\")
  set(unit_path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VDOC_SYSTEMD_UNIT_DIR}/vdoc@.service\")
  message(STATUS \"Installing: \${unit_path}\")
  file(WRITE \"\${unit_path}\" \"\${unit}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${unit_path}\")
")

set(VDOC_PACKAGE_MAINTAINER "vdoc maintainers <vdoc@localhost>" CACHE STRING "Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vdoc)
set(CPACK_PACKAGE_VERSION 0.05)
set(CPACK_PACKAGE_CONTACT ${VDOC_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monitor and control a Trimble Thunderbolt GPS disciplined oscillator")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Live status panels, a graph of the PPS and oscillator offsets, ADEV and OADEV tables,\n a log file and single-key receiver commands over TSIP; with a simulated receiver (tbsim).")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends from the libraries the programs link
# The window opens SDL and Xlib, and the status server libmicrohttpd, only
# when they start, where the dynamic linker and so dpkg-shlibdeps do not see
# them: named here at the versions whose functions they call. Depends, not
# Recommends: both are options of the program, and without its library each
# one stops or falls back.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.16), libx11-6 (>= 2:1.7.0), libmicrohttpd12 (>= 0.9.75)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
