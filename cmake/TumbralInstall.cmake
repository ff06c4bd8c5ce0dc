# The user's manual, the desktop icon and the install layout of the desktop program.
# Included from the top CMakeLists.txt once the Qt targets exist.

include(GNUInstallDirs)

# Host tool: renders the manual to PDF and the icon to PNG with the program's own Qt code.
add_executable(tumbral_manual ${TUMBRAL_ROOT}/tools/tumbral_manual.cpp
               ${TUMBRAL_ROOT}/src/ui/shell/uEmblem.cpp)
target_include_directories(tumbral_manual PRIVATE ${TUMBRAL_ROOT}/src)
target_link_libraries(tumbral_manual PRIVATE Qt6::Gui tumbral_warnings)
set_target_properties(tumbral_manual PROPERTIES AUTOMOC OFF RUNTIME_OUTPUT_DIRECTORY
                      ${CMAKE_CURRENT_BINARY_DIR}/tools)

set(TUMBRAL_MANUAL_PDF "${TUMBRAL_BIN_DIR}/Tumbral - Manual - English.pdf")
set(TUMBRAL_ICON_PNG ${CMAKE_CURRENT_BINARY_DIR}/generated/tumbral.png)
add_custom_command(OUTPUT ${TUMBRAL_MANUAL_PDF}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TUMBRAL_BIN_DIR}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:tumbral_manual> ${TUMBRAL_ROOT}/resources/manual/manual-en.html
          ${TUMBRAL_MANUAL_PDF}
  DEPENDS tumbral_manual ${TUMBRAL_ROOT}/resources/manual/manual-en.html
  COMMENT "Rendering the user's manual"
  VERBATIM)
add_custom_command(OUTPUT ${TUMBRAL_ICON_PNG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:tumbral_manual> --icon ${TUMBRAL_ICON_PNG} 256
  DEPENDS tumbral_manual
  COMMENT "Drawing the program icon"
  VERBATIM)
add_custom_target(tumbral_manual_pdf ALL DEPENDS ${TUMBRAL_MANUAL_PDF} ${TUMBRAL_ICON_PNG})
add_dependencies(tumbral tumbral_manual_pdf)

target_compile_definitions(tumbral_ui PRIVATE TUMBRAL_VERSION="${PROJECT_VERSION}")

# The program finds tmb.lng and the manual beside its executable, so they share one folder;
# the commands on the PATH are links into it.
set(TUMBRAL_INSTALL_APPDIR ${CMAKE_INSTALL_LIBDIR}/tumbral)
install(TARGETS tumbral tumbral-cli RUNTIME DESTINATION ${TUMBRAL_INSTALL_APPDIR})
install(FILES ${TUMBRAL_BIN_DIR}/tmb.lng ${TUMBRAL_MANUAL_PDF}
        DESTINATION ${TUMBRAL_INSTALL_APPDIR})
install(CODE "
  set(bindir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bindir}\")
  foreach(exe tumbral tumbral-cli)
    file(CREATE_LINK \"../${CMAKE_INSTALL_LIBDIR}/tumbral/\${exe}\" \"\${bindir}/\${exe}\" SYMBOLIC)
    message(STATUS \"Installing: \${bindir}/\${exe} -> ../${CMAKE_INSTALL_LIBDIR}/tumbral/\${exe}\")
  endforeach()
")
install(FILES ${TUMBRAL_ROOT}/resources/desktop/tumbral.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TUMBRAL_ROOT}/resources/desktop/tumbral.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${TUMBRAL_ICON_PNG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${TUMBRAL_ROOT}/resources/desktop/tumbral-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME tumbral.xml)
