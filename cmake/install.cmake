# Installation: `cmake --install build --prefix PREFIX` puts the two programs in
# PREFIX/bin, the manual in PREFIX/share/doc/zebrane and the example demo in
# PREFIX/share/zebrane/demo, ready for `zebplayer --demo PREFIX/share/zebrane/demo`.
# Included by the top CMakeLists.txt once the programs and the demo target exist.
include(GNUInstallDirs)
set(ZEB_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/zebrane)
set(ZEB_INSTALL_DEMO_DIR ${CMAKE_INSTALL_DATAROOTDIR}/zebrane/demo)

install(TARGETS zebplayer zebrender zebkeys RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${ZEB_INSTALL_DOC_DIR})
if(TARGET zebdemo)
  # The folder zebassets writes; videos rendered into it are the user's, not the demo.
  install(DIRECTORY ${ZEB_DEMO_DIR}/ DESTINATION ${ZEB_INSTALL_DEMO_DIR}
          REGEX "\\.(mp4|mkv|webm)$" EXCLUDE)
endif()

# The installation into a scratch prefix (tests/e2e/install.cmake); CTest runs it
# when the tests are built.
add_test(NAME install_into_prefix
         COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DPREFIX=${CMAKE_BINARY_DIR}/install-test
                 -DSOURCE=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/tests/e2e/install.cmake)
