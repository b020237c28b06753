# Tests that run the built programs. Included by the top CMakeLists.txt after the
# zebtests target exists.

# The renderer tests run build/bin/zebrender.
if(TARGET zebrender)
  add_dependencies(zebtests zebrender)
endif()

# The example demo end to end (tests/e2e/render_demo.cmake).
if(TARGET zebassets AND TARGET zebrender)
  add_test(NAME render_example_demo
           COMMAND ${CMAKE_COMMAND} -DASSETS=$<TARGET_FILE:zebassets> -DRENDER=$<TARGET_FILE:zebrender>
                   -DDEMO=${CMAKE_BINARY_DIR}/demo -DWORK=${CMAKE_BINARY_DIR}/render-e2e
                   -P ${CMAKE_SOURCE_DIR}/tests/e2e/render_demo.cmake)
endif()
