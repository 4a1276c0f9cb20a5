# `cmake --install` lays out the program folder under the prefix
# (<prefix>/lib/lzie: the browser and the delivered store), a command
# <prefix>/bin/lzie, a desktop entry and an icon. CPack makes a Debian package
# of the same (`cpack -G DEB` in the build folder).
#
# An installed program folder is not writable by its users: the browser then
# keeps its web profile and a copy of the delivered store in the user's data
# folder (see browser/common/ProgramFolders.h).
set(LZ_INSTALL_DIR "lib/lzie" CACHE STRING "The program folder, relative to the install prefix")

install(TARGETS lzie RUNTIME DESTINATION "${LZ_INSTALL_DIR}")
install(FILES "${LZ_APP_DIR}/lzdat.dll" DESTINATION "${LZ_INSTALL_DIR}"
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The desktop entry starts the command lzie (on the PATH, as xdg-open needs:
# it takes the first word of Exec literally) with the addresses to open, and
# offers the browser for web pages and http and https links.
configure_file("${PROJECT_SOURCE_DIR}/resources/lzie.desktop.in" "${PROJECT_BINARY_DIR}/lzie.desktop" @ONLY)
install(CODE "
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
  file(CREATE_LINK \"../${LZ_INSTALL_DIR}/岚舟浏览器.exe\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/lzie\" SYMBOLIC)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/lzie\")
")
install(FILES "${PROJECT_BINARY_DIR}/lzie.desktop" DESTINATION share/applications)
install(FILES "${PROJECT_SOURCE_DIR}/resources/lzie.svg" DESTINATION share/icons/hicolor/scalable/apps)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lzie)
set(CPACK_PACKAGE_VENDOR "岚舟Browser")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "岚舟Browser: a skinned, tabbed web browser with a Simplified Chinese interface")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "岚舟Browser maintainers <lzie@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
# CPack's dpkg-shlibdeps step cannot read the program's Chinese file name, so
# the libraries are listed here as dpkg-shlibdeps gives them for the built
# program (update the list when the browser links another library), with what
# is not linked: the window-system plug-ins, the Chinese translations, fonts,
# and libcurl, which the FTP client loads at its first transfer ("libcurl.so.4",
# at least 7.85.0 for the options it sets).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libcurl4 (>= 7.85.0), libgcc-s1 (>= 3.0), libqt6core6 (>= 6.4.0), libqt6gui6 (>= 6.2.0), \
libqt6network6 (>= 6.1.2), libqt6printsupport6 (>= 6.1.2), libqt6svg6 (>= 6.2.0), libqt6webenginecore6 (>= 6.3.0), \
libqt6webenginecore6-bin (>= 6.3.0), libqt6webenginewidgets6 (>= 6.2.2), libqt6widgets6 (>= 6.3.0), \
libsodium23 (>= 0.6.1), libsqlite3-0 (>= 3.7.15), libstdc++6 (>= 11), \
qt6-qpa-plugins, qt6-translations-l10n, fonts-noto-cjk")
# After installing and removing, the desktop's caches learn of the entry's
# types and of the icon.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/resources/debian/postinst;${PROJECT_SOURCE_DIR}/resources/debian/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Screen capture on Wayland goes through the desktop's screenshot portal, which
# offers screenshots only with a back end for Screenshot and one for Access:
# GNOME's and KDE's provide both; on sway and other wlroots desktops the wlr
# one gives Screenshot and the gtk one Access. A system with none gets gtk and
# wlr (wlr stays idle outside wlroots desktops). qt6-wayland runs the browser
# natively on Wayland rather than through XWayland.
set(LZ_RECOMMENDS_WAYLAND "xdg-desktop-portal, xdg-desktop-portal-gtk | xdg-desktop-portal-gnome | xdg-desktop-portal-kde, xdg-desktop-portal-wlr | xdg-desktop-portal-gnome | xdg-desktop-portal-kde, qt6-wayland")
# Chinese is typed through an input method: Fcitx 5 reaches Qt 6 programs
# through its own front end; IBus through the plug-in that libqt6gui6 carries.
set(LZ_RECOMMENDS_INPUT "fcitx5-frontend-qt6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${LZ_RECOMMENDS_INPUT}, ${LZ_RECOMMENDS_WAYLAND}")
include(CPack)
