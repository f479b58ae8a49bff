# SPDX-License-Identifier: MIT
# Each library of src/ offers its own headers and no other folder's. The build tree holds, per library, a folder
# with one link named after the library's folder (build/include/core/core -> src/core); that folder is the
# library's public include directory. So "core/text.h" is found by core and by whatever links core, while a core
# file that names "tools/ToolWindow.h" or "cli/Cli.h" fails to compile: the arrows between the layers are the
# links between the targets, and nothing else.
function(quillmark_public_headers target)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(root ${PROJECT_BINARY_DIR}/include/${folder})
    file(MAKE_DIRECTORY ${root})
    if(NOT IS_SYMLINK ${root}/${folder})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${root})
endfunction()
