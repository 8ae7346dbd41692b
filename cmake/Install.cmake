# What `cmake --install` puts under the prefix besides the program (bin/, see src/app): the data folder seed, which
# the program finds relative to its own bin/, and the desktop integration: the menu entry, the icon theme pictures
# and the AppStream metadata, all named by the application id.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/pellmara)

set(PELLMARA_DESKTOP_FOLDER ${PROJECT_SOURCE_DIR}/desktop)
install(FILES ${PELLMARA_DESKTOP_FOLDER}/${PELLMARA_APPLICATION_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PELLMARA_DESKTOP_FOLDER}/${PELLMARA_APPLICATION_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(DIRECTORY ${PELLMARA_DESKTOP_FOLDER}/icons/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
