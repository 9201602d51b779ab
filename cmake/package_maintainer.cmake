# Read by cpack when it makes the package: the maintainer is the configured
# one, else DEBFULLNAME <DEBEMAIL> from the environment, else none and the
# package is not made (a made-up address would be refused by any archive).
if(CPACK_PACKAGE_CONTACT STREQUAL "" AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  set(CPACK_PACKAGE_CONTACT "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
endif()
if(CPACK_PACKAGE_CONTACT STREQUAL "")
  message(FATAL_ERROR "The package needs a maintainer: configure with -DVDOC_PACKAGE_MAINTAINER=\"Name <address>\", "
                      "or set DEBFULLNAME and DEBEMAIL")
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
