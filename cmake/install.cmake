# Installation: `cmake --install build --prefix PREFIX` puts the programs, stripped,
# in PREFIX/bin, the manual and the README in PREFIX/share/doc/zebrane (the manual's
# paths those of the install) and the example demo in PREFIX/share/zebrane/demo,
# ready for `zebplayer --demo PREFIX/share/zebrane/demo`.
# Included by the top CMakeLists.txt once the programs and the demo target exist.
include(GNUInstallDirs)
set(ZEB_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/zebrane)
set(ZEB_INSTALL_DEMO_DIR ${CMAKE_INSTALL_DATAROOTDIR}/zebrane/demo)

# The programs go stripped (12 MB each with their symbols, which only a debugger
# reads); ZEB_INSTALL_SYMBOLS=ON keeps them.
option(ZEB_INSTALL_SYMBOLS "install the programs with their symbols" OFF)
if(NOT ZEB_INSTALL_SYMBOLS)
  install(CODE "set(CMAKE_INSTALL_DO_STRIP ON)")
endif()
install(TARGETS zebplayer zebrender zebkeys RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The manual with the README beside it, its paths made those of the install.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${ZEB_INSTALL_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${ZEB_INSTALL_DOC_DIR})
install(CODE "set(ZEB_DOC_DIR \"${ZEB_INSTALL_DOC_DIR}\")
set(ZEB_DEMO_DIR \"${ZEB_INSTALL_DEMO_DIR}\")
set(ZEB_BIN_DIR \"${CMAKE_INSTALL_BINDIR}\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/install_manual.cmake)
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
