# Runs as a test: the program carries the effects' five start-up splines
# (pointers that static initialisers fill before main), although nothing in it
# references their objects. Arguments: -DNM=<nm> -DPROGRAM=<zarvotracker>.
execute_process(COMMAND ${NM} -C ${PROGRAM} OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${PROGRAM}: ${errors}")
endif()
foreach(name spline cameraPosTrackSpline cameraTargetTrackSpline emitterTrackSpline cameraRollTrackSpline)
  if(NOT symbols MATCHES "\n[0-9a-f]+ [bBdD] \\(anonymous namespace\\)::${name}\n")
    message(FATAL_ERROR "${PROGRAM} lacks the start-up spline ${name}")
  endif()
endforeach()
message(STATUS "the five start-up splines are in ${PROGRAM}")
