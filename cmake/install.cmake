# Installing the programs, their manual pages and the documentation, and the
# Debian package that `cpack -G DEB` makes of them in the build directory.
include(GNUInstallDirs)

install(TARGETS mivok mivok2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET avtview)
  install(TARGETS avtview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES man/mivok.1 man/mivok2.1 man/avtview.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES man/mivok.cfg.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES README.md examples/MIVOK.CFG dist/mivok.crontab dist/mivok.service dist/mivok.timer
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME mivok)
set(CPACK_PACKAGE_VERSION 1.12)
set(CPACK_PACKAGE_VENDOR "mivok")
set(CPACK_PACKAGE_CONTACT "mivok maintainers <mivok@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "daily mail-session bulletins for a BBS")
set(CPACK_PACKAGE_DESCRIPTION
    "mivok reads the logs of a BBS's mail front-end and writes the day's inbound and outbound mail sessions as two paged AVATAR bulletins; mivok2 does the same with fixed tables, and avtview shows the bulletins as a caller sees them.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library dependencies as dpkg-shlibdeps finds them, where it is there.
find_program(MIVOK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(MIVOK_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libsqlite3-0")
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)

# The install, the manual pages and the package, checked as a sysop meets them.
if(MIVOK_TESTS AND NOT WIN32)
  add_test(NAME Install.ProgramsManPagesAndPackage
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install_test.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_SOURCE_DIR})
  set_tests_properties(Install.ProgramsManPagesAndPackage PROPERTIES LABELS install)
endif()
