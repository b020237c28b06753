# The example demo: the asset tool zebassets (every tools/assets/*.cpp, media
# generators included) and the custom target that runs it into build/demo/ when the
# tool or a scene file changes.
file(GLOB ZEB_ASSET_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/assets/*.cpp)
add_executable(zebassets ${ZEB_ASSET_SOURCES})
target_link_libraries(zebassets PRIVATE zeb_all)
target_compile_definitions(zebassets PRIVATE ZEB_SCENES_DIR="${CMAKE_SOURCE_DIR}/tools/demo/scenes")

file(GLOB ZEB_SCENE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/demo/scenes/*.txt)
set(ZEB_DEMO_DIR ${CMAKE_BINARY_DIR}/demo)
add_custom_command(
  OUTPUT ${ZEB_DEMO_DIR}/Engine.ini
  COMMAND ${CMAKE_COMMAND} -DASSETS=$<TARGET_FILE:zebassets> -DOUT=${ZEB_DEMO_DIR}
          -P ${CMAKE_SOURCE_DIR}/tools/demo_run.cmake
  DEPENDS zebassets ${ZEB_SCENE_FILES} ${CMAKE_SOURCE_DIR}/tools/demo_run.cmake
  COMMENT "Writing the example demo into ${ZEB_DEMO_DIR}"
  VERBATIM)
add_custom_target(zebdemo ALL DEPENDS ${ZEB_DEMO_DIR}/Engine.ini)
