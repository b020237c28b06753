# Tests that run the built programs. Included by the top CMakeLists.txt after the
# zebtests target exists.

# The renderer tests run build/bin/zebrender, the web tools' tests zebwebpack and zebmathcheck, the keys tool's zebkeys,
# the frame-time tests zebframetimes.
if(TARGET zebrender)
  add_dependencies(zebtests zebrender)
endif()
add_dependencies(zebtests zebwebpack zebmathcheck zebkeys zebframetimes)

# The asset tool's scene merger and soundtrack are tested in process (tests/tools/).
target_sources(zebtests PRIVATE ${CMAKE_SOURCE_DIR}/tools/assets/ZEB_SceneMerger.cpp
                                ${CMAKE_SOURCE_DIR}/tools/assets/ZEB_SoundtrackSynth.cpp)

# The fuzz findings are replayed in process over the fuzz targets' media (tests/fuzz/).
target_sources(zebtests PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/FuzzMedia.cpp ${CMAKE_SOURCE_DIR}/tools/assets/ZEB_MediaWriter.cpp)

# The example demo end to end (tests/e2e/render_demo.cmake).
if(TARGET zebassets AND TARGET zebrender)
  add_test(NAME render_example_demo
           COMMAND ${CMAKE_COMMAND} -DASSETS=$<TARGET_FILE:zebassets> -DRENDER=$<TARGET_FILE:zebrender>
                   -DDEMO=${CMAKE_BINARY_DIR}/demo -DWORK=${CMAKE_BINARY_DIR}/render-e2e
                   -P ${CMAKE_SOURCE_DIR}/tests/e2e/render_demo.cmake)
endif()

# The player end to end under Xvfb and openbox, with SDL's disk audio driver
# (tests/e2e/player_e2e.sh; skipped when a tool it needs is missing).
if(TARGET zebplayer)
  add_test(NAME player_e2e COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/player_e2e.sh $<TARGET_FILE:zebplayer>)
  # Full-screen screenshots at five screen sizes (tests/e2e/fullscreen_e2e.sh).
  add_test(NAME fullscreen_e2e COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/fullscreen_e2e.sh $<TARGET_FILE:zebplayer>)
  # Under the sanitizers, no leak report for the player on X: what it leaves at exit
  # there is held inside X11 and D-Bus, which it cannot release. player_leaks below
  # runs it without X, where the leak check allows SDL's one known leak alone.
  set_tests_properties(player_e2e fullscreen_e2e PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
                       ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  # The plain run with its soundtrack and no X server (tests/e2e/player_leaks.sh).
  add_test(NAME player_leaks COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/player_leaks.sh $<TARGET_FILE:zebplayer>)
  set_tests_properties(player_leaks PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
endif()

# The author mode end to end under Xvfb: seeks, a pause, a reload while paused
# compared with zebrender's frame, and the seek in the disk audio driver's file
# (tests/e2e/author_e2e.sh; skipped when a tool it needs is missing).
if(TARGET zebplayer AND TARGET zebrender)
  add_test(NAME author_e2e
           COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/author_e2e.sh $<TARGET_FILE:zebplayer> $<TARGET_FILE:zebrender>)
  set_tests_properties(author_e2e PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  # The timeline: shown with T in the bottom quarter, a click that seeks and logs
  # the move, a frame shot, the blur's trace line at the end (tests/e2e/timeline_e2e.sh).
  add_test(NAME timeline_e2e
           COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/timeline_e2e.sh $<TARGET_FILE:zebplayer> $<TARGET_FILE:zebrender>)
  set_tests_properties(timeline_e2e PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  # The key editor: a key typed while paused lands in the keys file and in the
  # window's picture, as zebrender draws it (tests/e2e/keys_e2e.sh).
  add_test(NAME keys_e2e
           COMMAND ${CMAKE_SOURCE_DIR}/tests/e2e/keys_e2e.sh $<TARGET_FILE:zebplayer> $<TARGET_FILE:zebrender>)
  set_tests_properties(keys_e2e PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()

# The web build: the golden frames through its node renderer and the page in
# headless Chromium (tests/web/run.sh). Skipped unless emscripten, chromium and a
# web build (scripts/web.sh) are there.
add_test(NAME web_e2e COMMAND ${CMAKE_SOURCE_DIR}/tests/web/run.sh ${CMAKE_BINARY_DIR})
set_tests_properties(web_e2e PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77 LABELS web)
