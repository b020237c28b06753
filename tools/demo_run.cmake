# Runs zebassets for the build (tools/demo.cmake). A failing scene or media
# generator is reported as a warning and leaves the previous demo in place, so one
# developer's unfinished scene never stops everyone's build; the tool runs again at
# the next build, and the render_example_demo test fails until it succeeds.
execute_process(COMMAND ${ASSETS} --out ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(WARNING "zebassets failed (status ${status}): the example demo in ${OUT} is not up to date")
endif()
