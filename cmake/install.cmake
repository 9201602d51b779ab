# What `cmake --install` puts on a system, and the Debian package of the
# same files (cpack -G DEB in the build folder).
include(GNUInstallDirs)
# Installing and packaging take what is built (build first, as the scripts
# do): a package made while the tests run must not rebuild the tree under them.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The manual pages, from their scdoc sources, compressed as Debian keeps
# them. Their date is SOURCE_DATE_EPOCH's when the build is given one, else
# the date of the version the pages describe, so that a build repeats.
find_program(VDOC_SCDOC scdoc REQUIRED)
set(VDOC_RELEASE_EPOCH 1233014400)  # 27 Jan 2009, the version text's date
set(vdoc_man_pages)
foreach(page vdoc tbsim vdoc-stab)
  set(source ${PROJECT_SOURCE_DIR}/doc/${page}.1.scd)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/${page}.1.gz
    COMMAND sh -c "SOURCE_DATE_EPOCH=\${SOURCE_DATE_EPOCH:-${VDOC_RELEASE_EPOCH}} '${VDOC_SCDOC}' < '${source}' > ${page}.1 && gzip -9nf ${page}.1"
    DEPENDS ${source}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    COMMENT "Building the manual page ${page}.1"
    VERBATIM)
  list(APPEND vdoc_man_pages ${PROJECT_BINARY_DIR}/${page}.1.gz)
endforeach()
add_custom_target(vdoc_man ALL DEPENDS ${vdoc_man_pages})

install(TARGETS vdoc tbsim vdoc-stab RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${vdoc_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/contrib/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Examples to adapt, not rules that act on their own: the udev rule must
# name the user's adapter, the alerts belong to the user's Prometheus.
install(FILES ${PROJECT_SOURCE_DIR}/contrib/udev/60-vdoc-thunderbolt.rules
              ${PROJECT_SOURCE_DIR}/contrib/prometheus/vdoc-rules.yml
              ${PROJECT_SOURCE_DIR}/contrib/prometheus/vdoc-rules.test.yml
              ${PROJECT_SOURCE_DIR}/contrib/systemd/hooks.conf
              ${PROJECT_SOURCE_DIR}/contrib/prometheus/alertmanager-inhibit.yml
              ${PROJECT_SOURCE_DIR}/contrib/grafana/vdoc-dashboard.json
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/contrib/logrotate/vdoc DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        RENAME logrotate-vdoc)

# The systemd unit names the program by its installed path, which is known
# only when installing: the Debian package installs under /usr, not under
# the prefix that was configured.
set(VDOC_SYSTEMD_UNIT_DIR lib/systemd/system CACHE STRING "Folder of the systemd unit, under the prefix")
foreach(unit_name vdoc@.service vdoc-tcp@.service)
  install(CODE "
    file(READ \"${PROJECT_SOURCE_DIR}/contrib/systemd/${unit_name}\" unit)
    string(REPLACE \"@VDOC_BINDIR@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\" unit \"\${unit}\")
    set(unit_path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VDOC_SYSTEMD_UNIT_DIR}/${unit_name}\")
    message(STATUS \"Installing: \${unit_path}\")
    file(WRITE \"\${unit_path}\" \"\${unit}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${unit_path}\")
  ")
endforeach()
# The services' user and group (the package's postinst makes them; after
# cmake --install, systemd-sysusers does).
install(FILES ${PROJECT_SOURCE_DIR}/contrib/systemd/vdoc.sysusers DESTINATION lib/sysusers.d RENAME vdoc.conf)

# Who answers for the package: "Name <address>". Empty, it is taken when the
# package is made from DEBFULLNAME and DEBEMAIL, as Debian's own tools do;
# without either, making the package stops and says so.
set(VDOC_PACKAGE_MAINTAINER "" CACHE STRING "Maintainer of the Debian package, \"Name <address>\"")
# A build folder configured before keeps the made-up address it had then as
# its value: dropped, so that the package is not made with it.
if(VDOC_PACKAGE_MAINTAINER STREQUAL "vdoc maintainers <vdoc@localhost>")
  set(VDOC_PACKAGE_MAINTAINER "" CACHE STRING "Maintainer of the Debian package, \"Name <address>\"" FORCE)
endif()

# The changelog names the maintainer, so it is written when installing.
install(CODE "
  set(maintainer \"${VDOC_PACKAGE_MAINTAINER}\")
  if(maintainer STREQUAL \"\" AND NOT \"\$ENV{DEBEMAIL}\" STREQUAL \"\")
    set(maintainer \"\$ENV{DEBFULLNAME} <\$ENV{DEBEMAIL}>\")
  endif()
  if(maintainer STREQUAL \"\")
    message(STATUS \"No changelog: no maintainer (VDOC_PACKAGE_MAINTAINER, or DEBFULLNAME and DEBEMAIL)\")
  else()
    file(READ \"${PROJECT_SOURCE_DIR}/contrib/debian/changelog.in\" text)
    string(REPLACE \"@VDOC_MAINTAINER@\" \"\${maintainer}\" text \"\${text}\")
    set(dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
    file(MAKE_DIRECTORY \"\${dir}\")
    file(WRITE \"\${dir}/changelog\" \"\${text}\")
    execute_process(COMMAND gzip -9nf \"\${dir}/changelog\" RESULT_VARIABLE gzipped)
    if(NOT gzipped EQUAL 0)
      message(FATAL_ERROR \"gzip of \${dir}/changelog failed\")
    endif()
    message(STATUS \"Installing: \${dir}/changelog.gz\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${dir}/changelog.gz\")
  endif()
")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vdoc)
set(CPACK_PACKAGE_VERSION 0.05)
set(CPACK_PACKAGE_CONTACT "${VDOC_PACKAGE_MAINTAINER}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/package_maintainer.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "monitor and control a Trimble Thunderbolt GPS disciplined oscillator")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Live status panels, a graph of the PPS and oscillator offsets, ADEV and\n OADEV tables, a log file and single-key receiver commands over TSIP; a\n relay, a status server and a systemd service; with a simulated receiver\n (tbsim).")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends from the libraries the programs link
# The status server opens libmicrohttpd only when it starts, where the
# dynamic linker and so dpkg-shlibdeps do not see it: /n without it stops
# vdoc, so it is a dependency. SDL and Xlib serve only the window, and
# without them vdoc runs in the terminal or off-screen: a headless host
# need not have them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libmicrohttpd12 (>= 0.9.75)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0 (>= 2.0.16), libx11-6 (>= 2:1.7.0)")
# systemd reloads its units when the package comes and goes; running
# instances are stopped on removal.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/contrib/debian/postinst ${PROJECT_SOURCE_DIR}/contrib/debian/prerm
    ${PROJECT_SOURCE_DIR}/contrib/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
