# The Debian package: `cpack -G DEB` in the build folder packs exactly what `cmake --install`
# installs (programs, CUPS backend, manuals, instruction files, driver list, icons, systemd
# units) into morvane_<version>_<arch>.deb. Its maintainer scripts run Setup's silent
# installation and removal, so installing the package gives a working printer "Morvane".

set(CPACK_PACKAGE_NAME morvane)
# The suite's own version text is major.minor.0; the package carries the same.
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0")
set(CPACK_PACKAGE_VENDOR "Morvane")
set(CPACK_PACKAGE_CONTACT "Morvane maintainers <maintainers@morvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print from any application into a PDF file")
set(CPACK_PACKAGE_DESCRIPTION
    "Morvane adds the printer \"Morvane\": whatever an application prints to it becomes a\n"
    "PDF file on the desktop, named after the document. The suite has the converter\n"
    "(morvane), the assistant that turns print jobs into PDFs (morvanea, tray icon), the\n"
    "joiner (mvjoin), the mail launcher (mvmailer) and Setup (morvane-setup).")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_GENERATOR DEB)
# The description has quotes and line breaks; CPack's config file must keep them as they are.
set(CPACK_VERBATIM_VARIABLES ON)
# Debug information belongs in a debug package, not in every administrator's /usr.
set(CPACK_STRIP_FILES ON)

# /usr, not Setup's install folder /opt/morvane: Setup looks for its sources beside its own
# bin/ (../share/morvane, ../libexec/morvane, ../libexec/morvane/cups-backend), so the
# package's tree is Setup's source folder, and Setup copies what it installs into
# /opt/morvane as it does from a build tree. dpkg's files and Setup's files never share a
# folder, so Setup's removal cannot delete files dpkg owns there, nor dpkg leave Setup's.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link (Qt 6, SQLite, libcups, the C++ run time) as the
# distribution's packages name them, found by dpkg-shlibdeps (dpkg-dev). The programs the
# suite starts by name come on top: Ghostscript converts, CUPS prints (cups-filters turns
# what applications send into PostScript, with poppler-utils' pdftocairo as the queue's
# renderer, so that fonts stay fonts), xdg-utils hands files and mails to the desktop.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ghostscript, cups, cups-client, cups-filters, poppler-utils, xdg-utils")
# Setup registers *.prn as PostScript; the desktop learns it only through update-mime-database.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, qt6-translations-l10n")

# The maintainer scripts name the installed programs under the package's prefix.
set(MORVANE_PACKAGE_PREFIX ${CPACK_PACKAGING_INSTALL_PREFIX})
set(MORVANE_PACKAGE_SCRIPTS)
foreach(script postinst prerm postrm)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/${script}.in ${CMAKE_BINARY_DIR}/debian/${script} @ONLY)
  list(APPEND MORVANE_PACKAGE_SCRIPTS ${CMAKE_BINARY_DIR}/debian/${script})
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${MORVANE_PACKAGE_SCRIPTS})
# dpkg refuses maintainer scripts that are not 0755.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
