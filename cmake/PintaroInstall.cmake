# Installing the client and the devserver into the usual Linux places, and
# the Debian package built from that installation (`./run package`).

include(GNUInstallDirs)

# `cmake --install` and cpack take what is built; they do not build every
# test and benchmark first. `./run package` builds the two programs.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(PINTARO_DATA ${PROJECT_SOURCE_DIR}/data)
set(PINTARO_APP_ID net.pintaro.Pintaro)
# Where the client finds its shipped pintaro.conf, seen from its own folder,
# so an installation moved elsewhere (another prefix) still finds it.
file(RELATIVE_PATH PINTARO_SHARE_FROM_BIN
  ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/pintaro)
target_compile_definitions(pintaro_foundation PRIVATE
  PINTARO_SHARE_FROM_BIN="${PINTARO_SHARE_FROM_BIN}")

install(TARGETS pintaro pintaro-devserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/pintaro.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/pintaro)
install(FILES ${PINTARO_DATA}/${PINTARO_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PINTARO_DATA}/${PINTARO_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PINTARO_DATA}/icons/${PINTARO_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${PINTARO_DATA}/icons/${size}/${PINTARO_APP_ID}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages and the changelog go compressed, as Debian wants them.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed)
foreach(file man/pintaro.1 man/pintaro-devserver.1 changelog)
  get_filename_component(name ${file} NAME)
  set(out ${CMAKE_BINARY_DIR}/data/${name}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${PINTARO_DATA}/${file} > ${out}
    DEPENDS ${PINTARO_DATA}/${file} VERBATIM)
  list(APPEND compressed ${out})
endforeach()
add_custom_target(pintaro_compressed_docs ALL DEPENDS ${compressed})
add_dependencies(pintaro pintaro_compressed_docs)
install(FILES ${CMAKE_BINARY_DIR}/data/pintaro.1.gz ${CMAKE_BINARY_DIR}/data/pintaro-devserver.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/data/changelog.gz ${PINTARO_DATA}/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pintaro)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pintaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Pintaro team")
set(CPACK_PACKAGE_CONTACT "The Pintaro team <team@pintaro.net>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "collect web pages and share them with friends")
set(CPACK_PACKAGE_DESCRIPTION
  "Pintaro Bookmarks keeps the web pages you want to remember on your account
and shares them with the friends you choose. A hotkey collects the page in
front of you from the browser; the pages your friends share arrive as small
notices on the desktop. The package also holds pintaro-devserver, the
reference service the client can be tried against.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://pintaro.net/")
# Libraries the programs link come from dpkg-shlibdeps; these are loaded at
# run time: Qt's display plugins and its SQLite driver.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite")
# The accessibility bus finds the browser's page on a Wayland session.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "at-spi2-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "firefox-esr | chromium")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
