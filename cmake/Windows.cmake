# The Windows programs: their icon and version resource, and the program folder
# that the install step makes (the programs, Qt's libraries and plugins, the
# compiler's run-time libraries, Qt's Finnish translations and Qt's licences).
#
# Qt from Qt's installer brings windeployqt, which knows its own Qt best, and is
# used when found. Qt cross-built from Debian's source (scripts/build-qt-windows.sh)
# has no windeployqt for Windows, so the install step copies what the program
# loads itself: it is a short list, because the program uses four Qt modules,
# one platform plugin and one style.
include_guard(GLOBAL)

enable_language(RC)

# --- Icon and version information -------------------------------------------------

set(kl_rc_parts "")
foreach(part MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND kl_rc_parts 0)
  else()
    list(APPEND kl_rc_parts ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN kl_rc_parts "," KL_RC_VERSION_COMMAS)
set(KL_RC_ICON "${PROJECT_SOURCE_DIR}/packaging/windows/kirjainlaari.ico")

set(kl_rc_description_kirjainlaari "Kirjainlaari")
set(kl_rc_description_kirjainlaari-cli "Kirjainlaari komentorivillä")
foreach(program kirjainlaari kirjainlaari-cli)
  if(TARGET ${program})
    set(KL_RC_NAME ${program})
    set(KL_RC_DESCRIPTION "${kl_rc_description_${program}}")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/version.rc.in
                   ${CMAKE_BINARY_DIR}/packaging/windows/${program}.rc @ONLY)
    target_sources(${program} PRIVATE ${CMAKE_BINARY_DIR}/packaging/windows/${program}.rc)
    set_property(SOURCE ${CMAKE_BINARY_DIR}/packaging/windows/${program}.rc
                 TARGET_DIRECTORY ${program} APPEND PROPERTY OBJECT_DEPENDS ${KL_RC_ICON})
  endif()
endforeach()

# Programs and tests started from the build tree under Wine find the cross-built
# Qt's plugins and the translations of this machine's Qt (Wine's Z: is the Unix
# root); Qt's libraries come through WINEPATH.
set(KL_QT_TRANSLATIONS_DIR "/usr/share/qt6/translations" CACHE PATH
    "Folder of Qt's translations (qtbase_fi.qm) for the Windows program folder")
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX AND TARGET Qt6::Core)
  file(WRITE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/qt.conf
       "[Paths]\nPrefix = Z:${QT6_INSTALL_PREFIX}\nTranslations = Z:${KL_QT_TRANSLATIONS_DIR}\n")
endif()

# The start-up probe that the Windows stage loads into the program.
if(KL_BUILD_TESTS AND TARGET kirjainlaari)
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/windows ${CMAKE_BINARY_DIR}/tests/windows)
endif()

# --- The program folder -------------------------------------------------------------

if(NOT TARGET kirjainlaari)
  return()
endif()

find_program(KL_WINDEPLOYQT windeployqt HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" NO_CMAKE_FIND_ROOT_PATH)
# A host windeployqt (/usr/lib/qt6/bin) does not know a cross-built Qt: only
# Qt's own for Windows counts.
if(KL_WINDEPLOYQT AND CMAKE_CROSSCOMPILING AND NOT KL_WINDEPLOYQT MATCHES "\\.exe$")
  unset(KL_WINDEPLOYQT CACHE)
  set(KL_WINDEPLOYQT "")
endif()

set(kl_appdir ${KL_INSTALL_APPDIR})

if(KL_WINDEPLOYQT)
  # Qt's installer: windeployqt adds the Qt libraries, the plugins, Qt's
  # Finnish translations and the compiler's run-time libraries.
  install(CODE "
    execute_process(
      COMMAND \"${KL_WINDEPLOYQT}\" --translations fi --no-system-d3d-compiler --no-opengl-sw
              \"\${CMAKE_INSTALL_PREFIX}/${kl_appdir}/$<TARGET_FILE_NAME:kirjainlaari>\"
      COMMAND_ERROR_IS_FATAL ANY)")
  return()
endif()

# The Qt libraries that the program links, and the two plugins that Qt loads:
# the Windows platform and the Windows style (without it, the window falls
# back to the Fusion look).
set(kl_qt_libraries Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
foreach(plugin IN ITEMS Qt6::QWindowsIntegrationPlugin Qt6::QWindowsVistaStylePlugin)
  if(NOT TARGET ${plugin})
    message(FATAL_ERROR "${plugin} is missing from the Qt in ${QT6_INSTALL_PREFIX}: "
                        "the program would not start, or not in the Windows style")
  endif()
endforeach()
set(kl_deployed "")
foreach(lib ${kl_qt_libraries})
  install(FILES $<TARGET_FILE:${lib}> DESTINATION ${kl_appdir})
  list(APPEND kl_deployed "${kl_appdir}/$<TARGET_FILE_NAME:${lib}>")
endforeach()
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION ${kl_appdir}/platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION ${kl_appdir}/styles)
list(APPEND kl_deployed
  "${kl_appdir}/platforms/$<TARGET_FILE_NAME:Qt6::QWindowsIntegrationPlugin>"
  "${kl_appdir}/styles/$<TARGET_FILE_NAME:Qt6::QWindowsVistaStylePlugin>")

# The compiler's run-time libraries, which Qt's libraries load (the project's
# own programs link them statically).
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE kl_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${kl_dll}" OR NOT EXISTS "${kl_dll}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not find its ${dll}")
  endif()
  file(REAL_PATH "${kl_dll}" kl_dll)
  install(FILES ${kl_dll} DESTINATION ${kl_appdir})
  list(APPEND kl_deployed "${kl_appdir}/${dll}")
endforeach()

# The libraries come with their symbols; stripped they are less than half the size.
if(CMAKE_STRIP)
  string(REPLACE ";" "\" \"\${CMAKE_INSTALL_PREFIX}/" kl_strip_list "${kl_deployed}")
  install(CODE "
    foreach(file \"\${CMAKE_INSTALL_PREFIX}/${kl_strip_list}\")
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${file}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()")
endif()

# Qt's own Finnish texts (standard dialogs, buttons): Debian's
# qt6-translations-l10n holds the same files as Qt's installer, and a .qm file
# is the same on every system. The program loads it from the translations
# folder, which qt.conf places beside the program.
if(NOT EXISTS "${KL_QT_TRANSLATIONS_DIR}/qtbase_fi.qm")
  message(FATAL_ERROR "no qtbase_fi.qm in ${KL_QT_TRANSLATIONS_DIR} (Debian: qt6-translations-l10n)")
endif()
install(FILES ${KL_QT_TRANSLATIONS_DIR}/qtbase_fi.qm DESTINATION ${kl_appdir}/translations)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/qt.conf DESTINATION ${kl_appdir})

# Qt is used under the LGPL, linked dynamically: its licences go with it, with
# the note of the source the libraries were built from.
if(EXISTS "${QT6_INSTALL_PREFIX}/licenses")
  install(DIRECTORY "${QT6_INSTALL_PREFIX}/licenses/" DESTINATION ${kl_appdir}/licenses/Qt)
else()
  message(FATAL_ERROR "no licences beside the Qt in ${QT6_INSTALL_PREFIX} (made by scripts/build-qt-windows.sh)")
endif()
