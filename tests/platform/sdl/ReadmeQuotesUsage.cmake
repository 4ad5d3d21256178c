# Runs as a test: the README quotes the program's usage text exactly as `make
# run` users see it printed (argv[0] being build/bin/zarvotracker).
# Arguments: -DPROGRAM=<zarvotracker> -DREADME=<README.md>.
execute_process(COMMAND ${PROGRAM} -help RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE usage)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "${PROGRAM} -help gave ${rc}, not the usage error 1")
endif()
string(REPLACE "${PROGRAM}" "build/bin/zarvotracker" usage "${usage}")
string(STRIP "${usage}" usage)
file(READ ${README} readme)
string(FIND "${readme}" "\n    ${usage}\n" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${README} does not quote the usage text as an indented line:\n${usage}")
endif()
message(STATUS "README.md quotes: ${usage}")
