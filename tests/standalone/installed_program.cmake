# Installs BUILD_DIR into a fresh PREFIX and runs the installed PROGRAM's help.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the install failed (${status}):\n${out}${err}")
endif()
set(installed "${PREFIX}/bin/${PROGRAM}")
if(NOT EXISTS "${installed}")
  message(FATAL_ERROR "nothing installed at ${installed}:\n${out}")
endif()
execute_process(COMMAND "${installed}" --help RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err TIMEOUT 20)
if(NOT status EQUAL 0 OR NOT out MATCHES "^Usage: ${PROGRAM} \\[OPTIONS\\]")
  message(FATAL_ERROR "the installed program's help failed (${status}):\n${out}${err}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
