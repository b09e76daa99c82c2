# Runs kx7468fp with the walker preloaded (only into it, not into this
# script's own process) and passes when the program ends with status 0 after
# the walker's "walk done" line.  LeakSanitizer runs with no suppression: the
# walk leaks nothing, Qt included.
#   -DPROGRAM=<kx7468fp> -DPRELOAD=<libraries for LD_PRELOAD, ':'-separated>
set(ENV{LD_PRELOAD} "${PRELOAD}")
set(ENV{ASAN_OPTIONS} "detect_leaks=1")
execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE status ERROR_VARIABLE err
                ECHO_ERROR_VARIABLE TIMEOUT 200)
unset(ENV{LD_PRELOAD})
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "kx7468fp ended with status ${status}")
endif()
if(NOT err MATCHES "walk done")
  message(FATAL_ERROR "kx7468fp ended before the walk was done")
endif()
