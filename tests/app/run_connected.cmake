# Runs kx7468fp with the walker's short plan preloaded (tests/walk): the
# generator comes from --simulate and the trace goes to --trace, while the
# variables they stand for say otherwise (a malformed bus, another trace
# file), so the options must win.  Passes when the main panel shows the
# simulated 7468K, the about panel and the trace's first line show the
# version --version prints, and the program ends with status 0.
#   -DPROGRAM=<kx7468fp> -DPRELOAD=<walker, ':'-separated> -DOUTPUT=<scratch folder>
execute_process(COMMAND "${PROGRAM}" --version RESULT_VARIABLE status OUTPUT_VARIABLE printed)
if(NOT status STREQUAL "0" OR NOT printed MATCHES "^kx7468fp ([^\n]+)\n$")
  message(FATAL_ERROR "kx7468fp --version: status ${status}, printed \"${printed}\"")
endif()
set(version "${CMAKE_MATCH_1}")

file(MAKE_DIRECTORY "${OUTPUT}")
set(by_option "${OUTPUT}/by-option.trace")
set(by_variable "${OUTPUT}/by-variable.trace")
file(REMOVE "${by_option}" "${by_variable}")

set(ENV{KX7468_SIMBUS} "VXI0::3::INSTR,model=7468K,slot=x")
set(ENV{KX7468K_TRACE} "${by_variable}")
set(ENV{FP_WALK_PLAN} "about")
set(ENV{FP_WALK_VERSION} "${version}")
set(ENV{LD_PRELOAD} "${PRELOAD}")
execute_process(
  COMMAND "${PROGRAM}" --simulate "VXI0::3::INSTR,model=7468K,fw=2.0,slot=3,la=24"
          --trace "${by_option}"
  RESULT_VARIABLE status ERROR_VARIABLE err ECHO_ERROR_VARIABLE TIMEOUT 100)
unset(ENV{LD_PRELOAD})
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "kx7468fp ended with status ${status}")
endif()
if(NOT err MATCHES "walk: model [^\n]*7468K" OR NOT err MATCHES "walk done")
  message(FATAL_ERROR "kx7468fp did not show the simulated 7468K and its about panel")
endif()
if(EXISTS "${by_variable}")
  message(FATAL_ERROR "KX7468K_TRACE was used although --trace was given")
endif()
if(NOT EXISTS "${by_option}")
  message(FATAL_ERROR "no trace written to the --trace file")
endif()
file(STRINGS "${by_option}" lines)
list(GET lines 0 first)
if(NOT first STREQUAL "# kx7468fp ${version}")
  message(FATAL_ERROR "the trace begins \"${first}\", not \"# kx7468fp ${version}\"")
endif()
if(NOT lines MATCHES "kx7468k_revision_query\\(")
  message(FATAL_ERROR "the trace lacks the about panel's revision query")
endif()
message(STATUS "kx7468fp ${version}: connected by option, about panel and trace checked")
