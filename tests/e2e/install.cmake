# `cmake --install` into a fresh prefix: both programs in bin/, the manual in
# share/doc/zebrane/, the example demo in share/zebrane/demo/ byte for byte as the
# build wrote it, and the installed zebrender finds nothing wrong with the
# installed demo.
# Run by CTest with -DBUILD=<build folder> -DPREFIX=<scratch prefix> -DSOURCE=<source folder>.
foreach(variable BUILD PREFIX SOURCE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "install.cmake needs -D${variable}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ended with status ${status}:\n${out}${err}")
endif()

foreach(program zebplayer zebrender zebkeys)
  if(NOT EXISTS ${PREFIX}/bin/${program} OR IS_DIRECTORY ${PREFIX}/bin/${program})
    message(FATAL_ERROR "bin/${program} is not installed")
  endif()
  execute_process(COMMAND ${PREFIX}/bin/${program} --help RESULT_VARIABLE status OUTPUT_VARIABLE out)
  if(NOT status EQUAL 0 OR NOT out MATCHES "^usage: ${program} ")
    message(FATAL_ERROR "the installed ${program} does not run (status ${status}): ${out}")
  endif()
endforeach()

# The same files under the same names, with the same bytes (videos rendered into
# the build's demo apart).
function(expect_same_folder from to what)
  file(GLOB_RECURSE wanted RELATIVE ${from} ${from}/*)
  list(FILTER wanted EXCLUDE REGEX "\\.(mp4|mkv|webm)$") # a user's renders are not installed
  file(GLOB_RECURSE installed RELATIVE ${to} ${to}/*)
  list(SORT wanted)
  list(SORT installed)
  if(NOT wanted)
    message(FATAL_ERROR "${from} is empty")
  endif()
  if(NOT installed STREQUAL wanted)
    message(FATAL_ERROR "${what}: ${from} holds [${wanted}], the prefix [${installed}]")
  endif()
  foreach(name ${wanted})
    file(SHA256 ${from}/${name} want)
    file(SHA256 ${to}/${name} got)
    if(NOT got STREQUAL want)
      message(FATAL_ERROR "${what}: ${name} differs from ${from}/${name}")
    endif()
  endforeach()
endfunction()
expect_same_folder(${SOURCE}/docs ${PREFIX}/share/doc/zebrane "the manual")
expect_same_folder(${BUILD}/demo ${PREFIX}/share/zebrane/demo "the example demo")

execute_process(COMMAND ${PREFIX}/bin/zebrender --demo ${PREFIX}/share/zebrane/demo --check
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zebrender --check on the installed demo ended with status ${status}:\n${out}${err}")
endif()
file(REMOVE_RECURSE ${PREFIX})
