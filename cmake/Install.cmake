# The installed layout. The client looks for its plug-in library, its notice popup library and the updater
# beside its own executable, and only there: so all of them live in one folder of their own,
# <prefix>/lib/quorvane, and <prefix>/bin holds links to the two programs. The plug-ins are loaded by their
# full path in that folder; no RPATH points anywhere else (CMake drops the build tree's on install).
include(GNUInstallDirs)
set(QV_INSTALL_APPDIR lib/quorvane)

install(TARGETS Quorvane quorvane-cli RUNTIME DESTINATION ${QV_INSTALL_APPDIR})
install(TARGETS Pravik LIBRARY DESTINATION ${QV_INSTALL_APPDIR})
if(TARGET qv_webpopup)
    install(TARGETS qv_webpopup LIBRARY DESTINATION ${QV_INSTALL_APPDIR})
endif()
# The updater replaces the program's files: only a build that updates itself has one.
if(QV_SELF_UPDATE)
    install(TARGETS update RUNTIME DESTINATION ${QV_INSTALL_APPDIR})
endif()
foreach(link "quorvane:Quorvane" "quorvane-cli:quorvane-cli")
    string(REPLACE ":" ";" pair ${link})
    list(GET pair 0 name)
    list(GET pair 1 target)
    install(CODE "
        set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        file(MAKE_DIRECTORY \"\${bindir}\")
        message(STATUS \"Installing: \${bindir}/${name} -> ../${QV_INSTALL_APPDIR}/${target}\")
        file(CREATE_LINK \"../${QV_INSTALL_APPDIR}/${target}\" \"\${bindir}/${name}\" SYMBOLIC)")
endforeach()

# What an installation holds, to build just that (scripts/package.sh) rather than every test.
add_custom_target(qv_installed)
add_dependencies(qv_installed Quorvane quorvane-cli Pravik qv_icons)
if(TARGET qv_webpopup)
    add_dependencies(qv_installed qv_webpopup)
endif()
if(QV_SELF_UPDATE)
    add_dependencies(qv_installed update)
endif()

# The Debian package (scripts/package.sh): cpack -G DEB.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VENDOR "Quorvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorvane developers <dev@quorvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop client for an online SMS verification-code service")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Desktop client for an online SMS verification-code service
 Log in to the account, rent phone numbers for a project, watch each number receive its SMS and copy the
 number, the text or the verification code with one click. Includes quorvane-cli, the same service from
 the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
# The libraries come from dpkg-shlibdeps; what is loaded at run time only is named here: the platform
# plug-ins (xcb, wayland, offscreen) and the Chinese texts of Qt's standard buttons.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
