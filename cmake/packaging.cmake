# The Debian package: `cpack -G DEB` from a build folder. The dependencies are computed from
# the installed binaries (dpkg-shlibdeps, in dpkg-dev); what Qt loads by name and the binaries
# cannot show (the Wayland platform plugin, Qt's own translations) is recommended.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME quimbo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quimbo developers")
set(CPACK_PACKAGE_CONTACT "The Quimbo developers <quimbo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "skinned player for audio CDs and media files")
# CPack puts the summary first and indents these lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quimbo shows one skinned face from which you play audio CDs and media
files from one playlist, record from the sound input into wave files,
and set the volume, mute and three effects (room environment, voice
suppression, key shift). It takes media keys over MPRIS.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
# What Debian wants beside the files: the copyright note and the changelog, compressed.
set(quimbo_changelog ${CMAKE_BINARY_DIR}/package/changelog)
configure_file(${CMAKE_SOURCE_DIR}/doc/package/changelog.in ${quimbo_changelog} @ONLY)
add_custom_command(OUTPUT ${quimbo_changelog}.gz COMMAND gzip -9nkf ${quimbo_changelog} DEPENDS ${quimbo_changelog} VERBATIM)
add_custom_target(quimbo_package_docs ALL DEPENDS ${quimbo_changelog}.gz)
install(FILES ${CMAKE_SOURCE_DIR}/doc/package/copyright ${quimbo_changelog}.gz DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/quimbo)

include(CPack)
