# Writes the version header at build time, so the git description follows
# commits without a new configure; the file is only rewritten when the text
# changes, so nothing is rebuilt otherwise.
#   -DVERSION=<project version> -DSOURCE_DIR=<top of the sources> -DOUTPUT=<header>
set(text "${VERSION}")
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
  # Only the project's own clone counts, not a repository it happens to sit in.
  execute_process(COMMAND "${GIT_PROGRAM}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" source)
  endif()
  if(status EQUAL 0 AND top STREQUAL source)
    execute_process(COMMAND "${GIT_PROGRAM}" -C "${SOURCE_DIR}" describe --tags --always --dirty
                    OUTPUT_VARIABLE described RESULT_VARIABLE status
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(status EQUAL 0 AND described)
      set(text "${VERSION} (git ${described})")
    endif()
  endif()
endif()
set(content "#pragma once\n#define FP_VERSION_TEXT \"${text}\"\n")
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
