# SPDX-License-Identifier: MIT
# cmake -DSCDOC=scdoc -DINPUT=page.1.scd -DOUTPUT=page.1 -DVERSION=x.y.z [-DSOURCE_DATE_EPOCH=seconds] -P Scdoc.cmake
# Writes a manual page from its scdoc source, with the release's version in its footer and the release's day in
# its header.
configure_file(${INPUT} ${OUTPUT}.scd @ONLY)
if(SOURCE_DATE_EPOCH)
    set(ENV{SOURCE_DATE_EPOCH} ${SOURCE_DATE_EPOCH})
endif()
execute_process(COMMAND ${SCDOC} INPUT_FILE ${OUTPUT}.scd OUTPUT_FILE ${OUTPUT} ERROR_VARIABLE failure
    RESULT_VARIABLE status)
file(REMOVE ${OUTPUT}.scd)
if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT})
    message(FATAL_ERROR "scdoc failed on ${INPUT}: ${failure}")
endif()
