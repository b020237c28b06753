# The example demo end to end: zebassets writes the same folder on every run (a
# fresh run matches the build's build/demo byte for byte), and zebrender renders
# the whole demo from it at one frame a second, every scene included, and the
# script check finds nothing in its script.
# Run by CTest with -DASSETS=<zebassets> -DRENDER=<zebrender> -DDEMO=<build/demo>
# -DWORK=<scratch folder>.
foreach(variable ASSETS RENDER DEMO WORK)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "render_demo.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${ASSETS} --out ${WORK}/demo RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zebassets ended with status ${status}")
endif()

file(GLOB built RELATIVE ${DEMO} ${DEMO}/*)
file(GLOB fresh RELATIVE ${WORK}/demo ${WORK}/demo/*)
list(SORT built)
list(SORT fresh)
if(NOT built STREQUAL fresh)
  message(FATAL_ERROR "the build's demo holds [${built}], a fresh run wrote [${fresh}]")
endif()
foreach(name ${fresh})
  file(SHA256 ${DEMO}/${name} want)
  file(SHA256 ${WORK}/demo/${name} got)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${name} differs between the build's demo and a fresh run")
  endif()
endforeach()

execute_process(COMMAND ${RENDER} --demo ${WORK}/demo --fps 1 --out ${WORK}/frames/ --quiet
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zebrender ended with status ${status}:\n${out}${err}")
endif()
foreach(frame 000000 000283)
  if(NOT EXISTS ${WORK}/frames/${frame}.png)
    message(FATAL_ERROR "frame ${frame}.png missing")
  endif()
endforeach()
if(EXISTS ${WORK}/frames/000284.png)
  message(FATAL_ERROR "a frame after the demo's end was written")
endif()

# Authors start from this script: the script check must find nothing in it.
execute_process(COMMAND ${RENDER} --demo ${WORK}/demo --check
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zebrender --check reports problems in the example demo:\n${out}${err}")
endif()
