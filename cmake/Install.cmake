# Installation, desktop integration and the Debian package.
#
# The program looks for its dictionary and its help pages in its own folder, so
# the programs, suomi.dic, ohjeet/ and the dictionary's licence files are
# installed together into one program folder. On Linux that folder is
# <prefix>/lib/kirjainlaari, and <prefix>/bin holds relative symbolic links to
# the programs (both programs find their folder through the resolved path of the
# running executable, not through the name they were started by). On Windows the
# program folder is the installation prefix itself, with the .exe files, the
# dictionary, the help and the Qt libraries side by side (cmake/Windows.cmake).
#
# The project's own libraries are static and Qt comes from the system, so the
# installed programs carry no RPATH (the build tree's is dropped at install).

include(GNUInstallDirs)

# The project's addresses lie under kirjainlaari.example (the About dialog's
# home page, KL_HOME_PAGE in ui/), a name reserved for examples, until the
# project has a domain of its own; the id is that name reversed.
set(KL_APP_ID "example.kirjainlaari.Kirjainlaari" CACHE STRING
    "Reverse-DNS id of the desktop entry, the AppStream metainfo and the icon")
# The window names its desktop entry, so that desktops match the two.
if(TARGET kirjainlaari)
  target_compile_definitions(kirjainlaari PRIVATE KL_APP_ID="${KL_APP_ID}")
endif()
if(NOT DEFINED KL_HOME_PAGE)
  set(KL_HOME_PAGE "www.kirjainlaari.example")
endif()
if(WIN32)
  set(KL_INSTALL_APPDIR "." CACHE STRING "Program folder, relative to the prefix")
else()
  set(KL_INSTALL_APPDIR "lib/kirjainlaari" CACHE STRING "Program folder, relative to the prefix")
endif()

set(kl_packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(kl_staging_dir ${CMAKE_BINARY_DIR}/packaging)

# --- The programs -----------------------------------------------------------

set(kl_installed_programs "")
foreach(program kirjainlaari kirjainlaari-cli)
  if(TARGET ${program})
    # qt_standard_project_setup() asks for $ORIGIN/../lib, which suits a
    # program with shared libraries of its own; this one has none.
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "")
    install(TARGETS ${program} RUNTIME DESTINATION ${KL_INSTALL_APPDIR})
    list(APPEND kl_installed_programs ${program})
  endif()
endforeach()

if(NOT WIN32 AND NOT KL_INSTALL_APPDIR STREQUAL CMAKE_INSTALL_BINDIR)
  # The links are made in the build tree and installed as links: a relative
  # target keeps them right under any prefix and inside a package.
  file(RELATIVE_PATH kl_link_target /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${KL_INSTALL_APPDIR})
  file(MAKE_DIRECTORY ${kl_staging_dir}/bin)
  foreach(program ${kl_installed_programs})
    file(CREATE_LINK ${kl_link_target}/${program} ${kl_staging_dir}/bin/${program} SYMBOLIC)
    install(FILES ${kl_staging_dir}/bin/${program} DESTINATION ${CMAKE_INSTALL_BINDIR})
  endforeach()
endif()

if(WIN32)
  # The icon and version resource of the programs, and the Qt libraries,
  # plugins, translations and run-time libraries beside the installed .exe.
  include(${CMAKE_CURRENT_LIST_DIR}/Windows.cmake)
endif()

# --- The dictionary, its licence and the help pages --------------------------

# The dictionary's licence and attribution go beside it, under the names they
# have in resources/.
install(FILES
  ${kl_resource_dir}/suomi.dic
  ${kl_resource_dir}/suomi.dic.freq
  ${kl_resource_dir}/suomi.dic.gram
  ${kl_resource_dir}/suomi.dic.alku
  ${kl_resource_dir}/suomi.dic.LICENSE
  ${kl_resource_dir}/nimet.dic
  ${kl_resource_dir}/nimet.dic.freq
  ${kl_resource_dir}/nimet.dic.LICENSE
  ${kl_resource_dir}/ATTRIBUTION.md
  DESTINATION ${KL_INSTALL_APPDIR})
install(DIRECTORY ${kl_resource_dir}/ohjeet DESTINATION ${KL_INSTALL_APPDIR})

# --- Desktop integration (freedesktop.org desktops) -------------------------

if(UNIX AND NOT APPLE AND TARGET kirjainlaari)
  # The main window's screenshot, taken by scripts/screenshot.sh and kept in
  # packaging/screenshots/. Its address is where the project publishes it
  # (software centres fetch it from there); its size is read from the file.
  set(KL_SCREENSHOT_URL "https://${KL_HOME_PAGE}/kuvat/paaikkuna.png" CACHE STRING
      "Address of the main window's screenshot in the AppStream metainfo")
  set(KL_SCREENSHOTS "")
  set(kl_screenshot ${kl_packaging_dir}/screenshots/paaikkuna.png)
  if(NOT EXISTS ${kl_screenshot})
    message(FATAL_ERROR "no ${kl_screenshot}: retake it with packaging/screenshots/make-screenshot.sh")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kl_screenshot})
  file(READ ${kl_screenshot} kl_png_header LIMIT 24 HEX)
  # Width and height are the big-endian words at bytes 16 and 20 of a PNG.
  string(SUBSTRING ${kl_png_header} 32 8 kl_hex_width)
  string(SUBSTRING ${kl_png_header} 40 8 kl_hex_height)
  math(EXPR kl_width "0x${kl_hex_width}")
  math(EXPR kl_height "0x${kl_hex_height}")
  string(CONCAT KL_SCREENSHOTS
    "  <screenshots>\n"
    "    <screenshot type=\"default\">\n"
    "      <caption>Pääikkuna anagrammien etsinnän jälkeen</caption>\n"
    "      <image type=\"source\" width=\"${kl_width}\" height=\"${kl_height}\">"
    "${KL_SCREENSHOT_URL}</image>\n"
    "    </screenshot>\n"
    "  </screenshots>")

  configure_file(${kl_packaging_dir}/kirjainlaari.desktop.in
                 ${kl_staging_dir}/${KL_APP_ID}.desktop @ONLY)
  configure_file(${kl_packaging_dir}/kirjainlaari.metainfo.xml.in
                 ${kl_staging_dir}/${KL_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${kl_staging_dir}/${KL_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${kl_staging_dir}/${KL_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)

  # The icon, rendered into the usual sizes by packaging/icons/make-icons.sh.
  foreach(size 16x16 32x32 48x48 64x64 128x128 256x256)
    install(FILES ${kl_packaging_dir}/icons/hicolor/${size}/apps/kirjainlaari.png
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}/apps
            RENAME ${KL_APP_ID}.png)
  endforeach()
endif()

if(NOT WIN32)
  # Manual pages, compressed as Debian keeps them.
  file(MAKE_DIRECTORY ${kl_staging_dir}/man)
  foreach(program ${kl_installed_programs})
    file(ARCHIVE_CREATE OUTPUT ${kl_staging_dir}/man/${program}.1.gz
         PATHS ${kl_packaging_dir}/man/${program}.1 FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
    install(FILES ${kl_staging_dir}/man/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${kl_packaging_dir}/man/kirjainlaari.1 ${kl_packaging_dir}/man/kirjainlaari-cli.1
    ${kl_packaging_dir}/debian/changelog)
  # Debian keeps a package's copyright and changelog (compressed) in its doc folder.
  file(ARCHIVE_CREATE OUTPUT ${kl_staging_dir}/changelog.gz
       PATHS ${kl_packaging_dir}/debian/changelog FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
  install(FILES ${kl_packaging_dir}/debian/copyright ${kl_staging_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kirjainlaari)
endif()

# --- The package test's probe -------------------------------------------------

# A small library that the package test preloads into the installed program to
# read its status bar; it is never installed.
if(KL_BUILD_TESTS AND KL_BUILD_UI AND UNIX AND NOT APPLE)
  add_subdirectory(${kl_packaging_dir}/probe ${kl_staging_dir}/probe)
endif()

# --- Packages -----------------------------------------------------------------

set(CPACK_PACKAGE_NAME kirjainlaari)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kirjainlaari")
set(CPACK_PACKAGE_CONTACT "Kirjainlaari developers <kehittajat@kirjainlaari.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "anagram generator with a Finnish dictionary")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Kirjainlaari)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION text)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://${KL_HOME_PAGE}/")
  # The synopsis is CPACK_PACKAGE_DESCRIPTION_SUMMARY; this is the long part.
  string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kirjainlaari finds every sequence of dictionary words whose letters are"
    "exactly the letters of a given word or phrase. The user interface is in"
    "Finnish and a Finnish dictionary of about 1.3 million words comes with it."
    "."
    "Limits on the length of the words and on the number of words in an"
    "anagram narrow the search. The anagrams are listed as they are found and"
    "can be saved, copied and printed. Repeated orderings of the same words"
    "are left out unless asked for. The package also holds a command-line"
    "tool, kirjainlaari-cli.")
  # The shared libraries (Qt, the C++ runtime) give the dependencies, found by
  # dpkg-shlibdeps. Loaded only at run time: the platform plugins for X11 and
  # offscreen come with libqt6gui6 (already a dependency). Recommended: Qt's
  # own Finnish translations of its standard dialogs, the desktop's "open"
  # action for the help pages and the home page, and Liberation Sans, which
  # stands in for the windows' "MS Sans Serif" and the printout's Arial with
  # the same metrics. Native Wayland needs qt6-wayland (without it Qt uses
  # XWayland).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils, fonts-liberation2 | fonts-liberation")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
