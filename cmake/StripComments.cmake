# SPDX-License-Identifier: MIT
# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged files, after its own stripping: takes the compilers'
# .comment and .note sections out of the programs, as Debian's own packages do, so they carry no build details
# that nothing reads.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
list(FILTER programs INCLUDE REGEX "/(bin|libexec/quillmark)/[^/]+$")
foreach(program IN LISTS programs)
    execute_process(COMMAND ${CPACK_QUILLMARK_STRIP} --remove-section=.comment --remove-section=.note ${program}
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "could not strip ${program}")
    endif()
endforeach()
