# Installing the programs, their manual pages and the documentation, and the
# Debian package that `cpack -G DEB` makes of them in the build directory.
include(GNUInstallDirs)

install(TARGETS mivok mivok2 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET avtview)
  install(TARGETS avtview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(WIN32)
  install(FILES man/mivok.1 man/mivok2.1 man/avtview.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES man/mivok.cfg.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
else()
  # The manual pages compressed, as man reads them and Debian wants them;
  # mivok2(1) is a link to mivok(1).  Compressed without name and time, so
  # the same page gives the same bytes.
  set(man_pages man1/mivok.1 man1/avtview.1 man5/mivok.cfg.5)
  set(man_gz)
  foreach(page ${man_pages})
    get_filename_component(name ${page} NAME)
    set(gz ${CMAKE_BINARY_DIR}/man/${page}.gz)
    add_custom_command(OUTPUT ${gz}
      COMMAND sh -c "mkdir -p \"$(dirname \"$2\")\" && gzip -9n -c \"$1\" > \"$2\"" sh
              ${CMAKE_SOURCE_DIR}/man/${name} ${gz}
      DEPENDS ${CMAKE_SOURCE_DIR}/man/${name} VERBATIM)
    list(APPEND man_gz ${gz})
    get_filename_component(section ${page} DIRECTORY)
    install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/${section})
  endforeach()
  add_custom_target(mivok_man ALL DEPENDS ${man_gz})
  install(CODE "file(CREATE_LINK mivok.1.gz
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/mivok2.1.gz\" SYMBOLIC)")

  # The service and the timer where systemd looks for units below the
  # prefix (/usr/lib/systemd/system, /usr/local/lib/systemd/system), not
  # enabled; the service runs the mivok of this install's prefix.
  install(CODE "
    file(READ \"${CMAKE_SOURCE_DIR}/dist/mivok.service\" unit)
    string(REPLACE \"@BINDIR@\" \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\" unit \"\${unit}\")
    set(units \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
    message(STATUS \"Installing: \${units}/mivok.service\")
    file(WRITE \"\${units}/mivok.service\" \"\${unit}\")
    file(READ \"${CMAKE_SOURCE_DIR}/dist/mivok.timer\" unit)
    message(STATUS \"Installing: \${units}/mivok.timer\")
    file(WRITE \"\${units}/mivok.timer\" \"\${unit}\")")
endif()
# The copyright file and the changelog where Debian keeps them.
set(changelog_gz ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${CMAKE_SOURCE_DIR}/dist/changelog ${changelog_gz}
  DEPENDS ${CMAKE_SOURCE_DIR}/dist/changelog VERBATIM)
add_custom_target(mivok_changelog ALL DEPENDS ${changelog_gz})
install(FILES README.md examples/MIVOK.CFG dist/mivok.crontab dist/copyright ${changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME mivok)
set(CPACK_PACKAGE_VERSION 1.12)
set(CPACK_PACKAGE_VENDOR "mivok")
# A team address, no person's: the package's maintainers.
set(CPACK_PACKAGE_CONTACT "mivok maintainers <maintainers@mivok.example>")
# The install runs with DESTDIR and the package's own prefix, so that the
# service's ExecStart names /usr/bin/mivok, not the staging directory.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "daily mail-session bulletins for a BBS")
set(CPACK_PACKAGE_DESCRIPTION
    "mivok reads the logs of a BBS's mail front-end (one log per phone line)
and of binkd, picks out one day's inbound and outbound mail sessions and
writes them as two paged AVATAR bulletins for the BBS's callers, on request
also as ANSI, plain-text and HTML pages, and keeps a history of past days
for week and month bulletins. mivok2 does the same with fixed tables, and
avtview shows the bulletins as a caller sees them.")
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

# The install, the manual pages and the package, checked as a sysop meets them
# (from the normal build: a package of sanitized programs is none to ship).
if(MIVOK_TESTS AND NOT WIN32 AND NOT MIVOK_SANITIZE)
  add_test(NAME Install.ProgramsManPagesAndPackage
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/install_test.sh ${CMAKE_BINARY_DIR}
                   ${CMAKE_SOURCE_DIR})
  set_tests_properties(Install.ProgramsManPagesAndPackage PROPERTIES LABELS install)
endif()
