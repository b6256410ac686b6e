# Run by cpack before it makes a package: a package nobody maintains is not made.
if(CPACK_PACKAGE_CONTACT STREQUAL "")
  message(FATAL_ERROR
    "the package has no maintainer: configure with -DSCROLLWICK_MAINTAINER=\"Name <address>\", "
    "or set DEBFULLNAME and DEBEMAIL before the first configure")
endif()
