# The web build, under emscripten (preset "web", folder build-web/): the core
# layers, base to startup, as the native build defines them, with stand-ins for the
# two host libraries the core includes (standin/: SLEEF over the C library's
# functions, libjpeg over pictures decoded natively when a demo is packed), and two
# WebAssembly programs:
#   zebplayer.js/.wasm  the page's player (index.html, player.js)
#   zebrender.js/.wasm  zebrender for node, on the host's file system
# Nothing here looks up host libraries: no SDL, mpg123, libpng or process spawning.

# WebAssembly SIMD (128-bit lanes): the compiler vectorises the pixel loops as it
# does for SSE2 natively. Its operations are IEEE-754 lane by lane with no fused
# multiply-add, so the frames are the same bits. Every browser of docs/web.md runs it.
add_compile_options(-msimd128)
add_link_options(-msimd128)

include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/web/standin)
add_library(zeb_web_standins STATIC ${CMAKE_SOURCE_DIR}/web/ZEB_PackedJpeg.cpp ${CMAKE_SOURCE_DIR}/web/ZEB_MathLog.cpp)

zeb_layer(base EXCLUDE "ZEB_MathVectorAvx(512)?\\.cpp$")
zeb_layer(config SEES base LINKS zeb_base)
zeb_layer(functions SEES base LINKS zeb_base)
zeb_layer(surface SEES base EXCLUDE "ZEB_PngFile\\.cpp$" LINKS zeb_base zeb_web_standins)
zeb_layer(boxes SEES base functions surface LINKS zeb_base zeb_functions zeb_surface)
zeb_layer(engine SEES base config functions surface boxes
          LINKS zeb_base zeb_config zeb_functions zeb_surface zeb_boxes)
# The demo check runs in a child process, which the page does not have.
zeb_layer(startup SEES base config functions surface boxes engine EXCLUDE "ZEB_DemoCheck\\.cpp$"
          LINKS zeb_base zeb_config zeb_surface zeb_engine)

# The web entry points see the core through their own view, like a layer above it.
set(ZEB_WEB_VIEW ${CMAKE_BINARY_DIR}/layers/web)
file(MAKE_DIRECTORY ${ZEB_WEB_VIEW})
foreach(seen base functions surface boxes engine startup render)
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${seen} ${ZEB_WEB_VIEW}/${seen} SYMBOLIC)
endforeach()

# Both programs grow their memory as the demo's tables need; the page's is built
# for browsers and keeps its runtime for the page to call, node's reads and
# writes the host's files and ends with main's status.
set(ZEB_WEB_LINK_COMMON -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB)
function(zeb_web_program name entry)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/web/${entry} ${CMAKE_SOURCE_DIR}/web/ZEB_WebDemo.cpp)
  target_include_directories(${name} PRIVATE ${ZEB_WEB_VIEW})
  target_link_libraries(${name} PRIVATE zeb_startup zeb_engine zeb_boxes zeb_surface zeb_functions zeb_config zeb_base
                                        zeb_web_standins)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} SUFFIX ".js")
endfunction()

zeb_web_program(zebrender zebrender_web.cpp)
# --profile prints what zebrender --profile prints, from the same code.
target_sources(zebrender PRIVATE ${CMAKE_SOURCE_DIR}/render/ZEB_RenderProfile.cpp)
target_link_options(zebrender PRIVATE ${ZEB_WEB_LINK_COMMON} -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
                    --pre-js ${CMAKE_SOURCE_DIR}/web/zebrender_pre.js)
set_property(TARGET zebrender APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/zebrender_pre.js)

zeb_web_program(zebplayer zebplayer_web.cpp)
target_sources(zebplayer PRIVATE ${CMAKE_SOURCE_DIR}/web/ZEB_WebSync.cpp)
target_link_options(zebplayer PRIVATE ${ZEB_WEB_LINK_COMMON} -sENVIRONMENT=web -sFORCE_FILESYSTEM=1
                    -sMODULARIZE=1 -sEXPORT_NAME=ZebPlayerModule
                    "-sEXPORTED_RUNTIME_METHODS=['FS','UTF8ToString']"
                    "-sEXPORTED_FUNCTIONS=['_malloc','_free','_ZebWebLoad','_ZebWebLoadScript','_ZebWebFade','_ZebWebStart','_ZebWebEndFade','_ZebWebFrame','_ZebWebSetTicks','_ZebWebTicksPerSecond','_ZebWebPixels','_ZebWebSoundtrack','_ZebWebSoundtrackSeconds','_ZebWebSyncGreeting','_ZebWebSyncInput','_ZebWebSyncInputBytes','_ZebWebSyncReceive','_ZebWebSyncWhy','_ZebWebSyncLost','_ZebWebSyncBeforeFrame','_ZebWebSyncNext','_ZebWebSyncOutput','_ZebWebSyncRow','_ZebWebSyncPaused']")

# The page beside the player.
foreach(page index.html player.js)
  configure_file(${CMAKE_SOURCE_DIR}/web/${page} ${CMAKE_BINARY_DIR}/${page} COPYONLY)
endforeach()
