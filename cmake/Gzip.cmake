# SPDX-License-Identifier: MIT
# cmake -DINPUT=file -DOUTPUT=file.gz -P Gzip.cmake
# Compresses INPUT as Debian wants its documentation: the best compression, without the file's name or time, so
# the same source always gives the same bytes.
execute_process(COMMAND gzip -9 -n -c INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "gzip failed on ${INPUT}: ${status}")
endif()
