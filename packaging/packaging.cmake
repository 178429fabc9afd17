# Installation layout and the Debian package (cpack -G DEB in build/native).
include(GNUInstallDirs)
install(TARGETS quorvial RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/com.quorvial.desktop.desktop"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_SOURCE_DIR}/packaging/com.quorvial.desktop.xml"
  DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages")
foreach(pair "32x32;32x32.png" "128x128;128x128.png" "256x256;128x128@2x.png" "512x512;icon.png")
  list(GET pair 0 size)
  list(GET pair 1 file)
  install(FILES "${CMAKE_SOURCE_DIR}/icons/${file}"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps"
    RENAME com.quorvial.desktop.png)
endforeach()

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "quorvial-desktop")
set(CPACK_PACKAGE_VERSION "${CMAKE_PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Quorvial")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Quorvial desktop — local 835/837 reconciliation and underpayment recovery")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvial")
set(CPACK_DEBIAN_PACKAGE_SECTION "science")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  "${CMAKE_SOURCE_DIR}/packaging/postinst;${CMAKE_SOURCE_DIR}/packaging/postrm")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
include(CPack)
