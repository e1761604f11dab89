# `cmake --install` lays the game out as Linux games are, and `cpack -G DEB` makes a Debian
# package of the same files: the game, its pictures, a desktop entry with its icon, AppStream
# metainfo, a man page, and the README and licence.
set(TRELLOQUIN_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/trelloquin)

# the headless machine too: it replays a player's games exactly, and takes their pictures
install(TARGETS trelloquin trelloquin-replay trelloquin-headless RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/all.bmp data/screen.bmp DESTINATION ${CMAKE_INSTALL_DATADIR}/trelloquin)
configure_file(packaging/${TRELLOQUIN_APP_ID}.desktop.in ${CMAKE_BINARY_DIR}/${TRELLOQUIN_APP_ID}.desktop @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${TRELLOQUIN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES data/icons/trelloquin-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${TRELLOQUIN_APP_ID}.png)
endforeach()
configure_file(packaging/${TRELLOQUIN_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/${TRELLOQUIN_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/${TRELLOQUIN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The man pages carry the version and the release's month (packaging/NAME.6.in).
set(TRELLOQUIN_MAN_PAGES trelloquin.6 trelloquin-replay.6 trelloquin-headless.6)
foreach(page ${TRELLOQUIN_MAN_PAGES})
  configure_file(packaging/${page}.in ${CMAKE_BINARY_DIR}/packaging/${page} @ONLY)
endforeach()
configure_file(packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog COPYONLY)

# The man pages and the changelog go compressed, without a time stamp in the gzip header.
set(compressed)
foreach(file ${TRELLOQUIN_MAN_PAGES} changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${file}.gz
    COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/packaging/${file} > ${CMAKE_BINARY_DIR}/packaging/${file}.gz
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/${file}
    COMMENT "Compressing ${file}")
  list(APPEND compressed ${CMAKE_BINARY_DIR}/packaging/${file}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${compressed})
list(TRANSFORM TRELLOQUIN_MAN_PAGES PREPEND ${CMAKE_BINARY_DIR}/packaging/ OUTPUT_VARIABLE man_pages)
list(TRANSFORM man_pages APPEND .gz)
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES README.md LICENSE packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${TRELLOQUIN_DOCDIR})

# The Debian package: trelloquin_VERSION_ARCH.deb, its dependencies read off the binary.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME trelloquin)
set(CPACK_PACKAGE_VENDOR "The Trelloquin developers")
set(CPACK_PACKAGE_CONTACT "The Trelloquin developers <trelloquin@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shoot the crooks, spare the folk: a 1995 DOS reflex game")
# Debian's description: lines under 80 characters, paragraphs apart by a lone full stop.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Villains and bystanders rise into five numbered boxes. Shoot the villains"
  "with the keys 1 to 5 before they have risen fully, and spare the"
  "bystanders; three misses end the game, and the more you score, the faster"
  "they rise."
  "."
  "Trelloquin is a small 1995 MS-DOS reflex game, brought to today's desktop"
  "as it always played: it runs on a small emulated PC of its own, with the"
  "original's 256-colour and two-colour displays and the PC speaker's tones,"
  "in a window that keeps the old monitor's 4:3 shape.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TRELLOQUIN_HOMEPAGE})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

# trelloquin-video goes in a package of its own, trelloquin-video_VERSION_ARCH.deb, which
# depends on the game's: the game's package holds the game's files alone (the install rules'
# default component), and never depends on the codec libraries. Its package is made with
# `cpack --config CPackVideoConfig.cmake` (scripts/package --video).
if(TARGET trelloquin-video)
  install(TARGETS trelloquin-video RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT video)
  configure_file(packaging/trelloquin-video.6.in ${CMAKE_BINARY_DIR}/packaging/trelloquin-video.6 @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/trelloquin-video.6.gz
    COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/packaging/trelloquin-video.6 > ${CMAKE_BINARY_DIR}/packaging/trelloquin-video.6.gz
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/trelloquin-video.6
    COMMENT "Compressing trelloquin-video.6")
  add_custom_target(compressed_video_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/trelloquin-video.6.gz)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/trelloquin-video.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT video)
  install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/trelloquin-video COMPONENT video)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Unspecified;/")
  configure_file(packaging/video-package.cmake.in ${CMAKE_BINARY_DIR}/CPackVideoConfig.cmake @ONLY)
endif()
include(CPack)

# `cmake --build BUILD --target uninstall` takes back what `cmake --install BUILD` put down:
# every file, and the folders they were in once empty.
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt -P ${CMAKE_SOURCE_DIR}/cmake/uninstall.cmake
  VERBATIM)
