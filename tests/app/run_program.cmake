# One command line of the table in CMakeLists.txt: runs kx7468fp and checks
# its exit status and what it printed (stdout and stderr together).
#   -DPROGRAM=<kx7468fp> -DARGS=<arguments, "|"-separated> -DSTATUS=<expected>
#   -DMATCH=<regular expression the output must match>
string(REPLACE "|" ";" ARGS "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${ARGS} RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE out TIMEOUT 30)
message("${out}")
if(NOT status STREQUAL "${STATUS}")
  message(FATAL_ERROR "kx7468fp ${ARGS}: status ${status}, expected ${STATUS}")
endif()
if(NOT out MATCHES "${MATCH}")
  message(FATAL_ERROR "kx7468fp ${ARGS}: the output does not match \"${MATCH}\"")
endif()
