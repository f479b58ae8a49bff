# SPDX-License-Identifier: MIT
# Installation and the two Debian packages.
#
# Everything installed belongs to one of two components, and CPack makes one Debian package of each:
#   cli      package quillmark-cli: quillmark-cli, the sorter fsort (off the PATH, in libexec/quillmark), their manual
#            pages, the shell completions and the example files. No Qt.
#   desktop  package quillmark, which depends on quillmark-cli: the desktop program, its help document, manual
#            page, menu entry, AppStream entry and icons.
# Each package carries the machine-readable copyright file and the changelog in share/doc/PACKAGE, and its lintian
# overrides, each explained where it is written (packaging/lintian).
#
#   cmake --install build --prefix /tmp/qm-install
#   (cd build && cpack)        # build/quillmark-cli_1.0.1_amd64.deb and build/quillmark_1.0.1_amd64.deb
include(GNUInstallDirs)

set(QUILLMARK_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(QUILLMARK_GENERATED_DIR ${PROJECT_BINARY_DIR}/packaging)
# fsort keeps its designed name and command line, but a name that short belongs on nobody's PATH: it goes among
# the programs that other programs and scripts call by their full path.
set(QUILLMARK_FSORT_DIR "${CMAKE_INSTALL_LIBEXECDIR}/quillmark"
    CACHE STRING "Folder of the installed fsort, relative to the prefix")
# Where Debian's zsh finds the completions of installed packages: its fpath has /usr/share/zsh/vendor-completions,
# and no /usr/share/zsh/site-functions.
set(QUILLMARK_ZSH_COMPLETION_DIR "${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions"
    CACHE STRING "Folder of the zsh completion, relative to the prefix")

# The release this build is: the newest entry of the changelog, which must name the project's version, and its
# day, for the AppStream entry.
file(STRINGS ${QUILLMARK_PACKAGING_DIR}/changelog QUILLMARK_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT QUILLMARK_CHANGELOG_TOP MATCHES "^quillmark \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog starts with '${QUILLMARK_CHANGELOG_TOP}': give version "
        "${PROJECT_VERSION} an entry on top.")
endif()
# The day of that entry, as YYYY-MM-DD and as seconds since 1970, from its " -- name  Sat, 12 Dec 2026 ..." line.
function(quillmark_release_day date_variable epoch_variable)
    file(STRINGS ${QUILLMARK_PACKAGING_DIR}/changelog signature REGEX "^ -- " LIMIT_COUNT 1)
    if(NOT signature MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
        message(FATAL_ERROR "packaging/changelog: no date in '${signature}'")
    endif()
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months ${CMAKE_MATCH_2} month)
    math(EXPR month "${month} + 1")
    math(EXPR day "${CMAKE_MATCH_1}")
    if(month LESS 10)
        set(month 0${month})
    endif()
    if(day LESS 10)
        set(day 0${day})
    endif()
    set(date ${CMAKE_MATCH_3}-${month}-${day})
    execute_process(COMMAND date -u -d ${date} +%s OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(${date_variable} ${date} PARENT_SCOPE)
    set(${epoch_variable} ${epoch} PARENT_SCOPE)
endfunction()
# The manual pages carry that day too, not the day they were built.
quillmark_release_day(QUILLMARK_RELEASE_DATE QUILLMARK_RELEASE_EPOCH)

# Compressed as Debian wants its documentation: gzip -9 without a name or a time stamp, so the same source gives
# the same bytes.
function(quillmark_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${output} -P ${PROJECT_SOURCE_DIR}/cmake/Gzip.cmake
        DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/Gzip.cmake
        COMMENT "Compressing ${output}")
endfunction()

# The programs
install(TARGETS quillmark-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
install(TARGETS fsort RUNTIME DESTINATION ${QUILLMARK_FSORT_DIR} COMPONENT cli)
if(TARGET quillmark)
    install(TARGETS quillmark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desktop)
endif()
# Beside the help document, which names this folder, and not under share/doc, which minimal systems leave out.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/quillmark/examples
    COMPONENT cli PATTERN ".gitattributes" EXCLUDE)

# The manual pages, written in scdoc and made into compressed roff by the build.
set(QUILLMARK_MANUALS quillmark-cli fsort)
if(TARGET quillmark)
    list(APPEND QUILLMARK_MANUALS quillmark)
endif()
find_program(QUILLMARK_SCDOC scdoc)
if(QUILLMARK_SCDOC)
    set(QUILLMARK_MANUAL_FILES)
    foreach(page IN LISTS QUILLMARK_MANUALS)
        set(source ${QUILLMARK_PACKAGING_DIR}/man/${page}.1.scd)
        set(roff ${QUILLMARK_GENERATED_DIR}/man/${page}.1)
        add_custom_command(OUTPUT ${roff}
            COMMAND ${CMAKE_COMMAND} -DSCDOC=${QUILLMARK_SCDOC} -DINPUT=${source} -DOUTPUT=${roff}
                -DVERSION=${PROJECT_VERSION} -DSOURCE_DATE_EPOCH=${QUILLMARK_RELEASE_EPOCH}
                -P ${PROJECT_SOURCE_DIR}/cmake/Scdoc.cmake
            DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/Scdoc.cmake
            COMMENT "Writing the manual page ${page}(1)")
        quillmark_gzip(${roff} ${roff}.gz)
        list(APPEND QUILLMARK_MANUAL_FILES ${roff}.gz)
        set(component cli)
        if(page STREQUAL "quillmark")
            set(component desktop)
        endif()
        install(FILES ${roff}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
    endforeach()
    add_custom_target(quillmark_manuals ALL DEPENDS ${QUILLMARK_MANUAL_FILES})
else()
    message(WARNING "scdoc not found: the manual pages are neither built nor installed.")
endif()

# The shell completions, written by a small program from quillmark-cli's own command tree.
add_executable(quillmark_make_completions ${QUILLMARK_PACKAGING_DIR}/completions/make_completions.cpp)
target_link_libraries(quillmark_make_completions PRIVATE quillmark_cli_commands)
set_target_properties(quillmark_make_completions PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${QUILLMARK_GENERATED_DIR})
set(QUILLMARK_COMPLETIONS
    "bash|completions/quillmark-cli|${CMAKE_INSTALL_DATADIR}/bash-completion/completions"
    "zsh|completions/_quillmark-cli|${QUILLMARK_ZSH_COMPLETION_DIR}"
    "fish|completions/quillmark-cli.fish|${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d")
set(QUILLMARK_COMPLETION_FILES)
foreach(entry IN LISTS QUILLMARK_COMPLETIONS)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 shell)
    list(GET entry 1 file)
    list(GET entry 2 destination)
    add_custom_command(OUTPUT ${QUILLMARK_GENERATED_DIR}/${file}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLMARK_GENERATED_DIR}/completions
        COMMAND quillmark_make_completions ${shell} ${QUILLMARK_GENERATED_DIR}/${file}
        DEPENDS quillmark_make_completions
        COMMENT "Writing the ${shell} completion")
    list(APPEND QUILLMARK_COMPLETION_FILES ${QUILLMARK_GENERATED_DIR}/${file})
    install(FILES ${QUILLMARK_GENERATED_DIR}/${file} DESTINATION ${destination} COMPONENT cli)
endforeach()
add_custom_target(quillmark_completions ALL DEPENDS ${QUILLMARK_COMPLETION_FILES})
# The command-line tests drive the bash completion and ask every program for its help and version.
if(TARGET quillmark_cli_tests)
    add_dependencies(quillmark_cli_tests quillmark_completions)
    if(TARGET quillmark)
        add_dependencies(quillmark_cli_tests quillmark)
    endif()
endif()

# The copyright file and the changelog, in each package's documentation folder.
quillmark_gzip(${QUILLMARK_PACKAGING_DIR}/changelog ${QUILLMARK_GENERATED_DIR}/changelog.gz)
add_custom_target(quillmark_changelog ALL DEPENDS ${QUILLMARK_GENERATED_DIR}/changelog.gz)
set(QUILLMARK_DOC_PACKAGES "cli|quillmark-cli")
if(TARGET quillmark)
    list(APPEND QUILLMARK_DOC_PACKAGES "desktop|quillmark")
endif()
foreach(entry IN LISTS QUILLMARK_DOC_PACKAGES)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 component)
    list(GET entry 1 package)
    install(FILES ${QUILLMARK_PACKAGING_DIR}/copyright ${QUILLMARK_GENERATED_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
    # Only for the packages: a component's own installation, as CPack makes it, takes them; a whole one does not.
    install(FILES ${QUILLMARK_PACKAGING_DIR}/lintian/${package} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

# The desktop program's place on the desktop.
if(TARGET quillmark)
    install(FILES ${PROJECT_SOURCE_DIR}/doc/qmk.html ${PROJECT_SOURCE_DIR}/doc/screenshots/frmStatistics.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quillmark COMPONENT desktop)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/quillmark.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT desktop)
    configure_file(${PROJECT_SOURCE_DIR}/resources/org.example.quillmark.metainfo.xml
        ${QUILLMARK_GENERATED_DIR}/org.example.quillmark.metainfo.xml @ONLY)
    install(FILES ${QUILLMARK_GENERATED_DIR}/org.example.quillmark.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT desktop)
    foreach(size 16 22 24 32 48 64 128 256)
        install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/quillmark-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME quillmark.png COMPONENT desktop)
    endforeach()
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/quillmark.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT desktop)
endif()

# The packages
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(TARGET quillmark)
    list(APPEND CPACK_COMPONENTS_ALL desktop)
endif()
set(CPACK_PACKAGE_NAME quillmark)
set(CPACK_PACKAGE_VENDOR "Quillmark")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quillmark maintainers <maintainers@quillmark.example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://quillmark.example.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_QUILLMARK_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripComments.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Folders as Debian wants them whatever the packager's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME quillmark-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION utils)
# Each line of the description within 80 columns; the first is the summary.
set(CPACK_DEBIAN_CLI_DESCRIPTION [=[command-line tools for e-mail address lists in plain text files
quillmark-cli takes the addresses of one list off another, merges, splits,
sorts and de-duplicates lists, keeps the addresses that contain a keyword,
collects addresses from mail folders, web pages and other text, and counts
them, from a shell or a script. It is fast on lists of millions of addresses
and never changes a file it reads.
.
The package also has fsort, the sorter behind the Sort tool, installed off
the search path as /usr/libexec/quillmark/fsort. It needs no graphical
libraries; the desktop program is in the package quillmark.]=])

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME quillmark)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_DESKTOP_DESCRIPTION [=[desktop tools for e-mail address lists kept in plain text files
Quillmark is a desktop program for people who keep e-mail addresses in plain
text files, one address per line. It takes the addresses of one list off
another, merges, splits, sorts and de-duplicates lists, keeps the addresses
that contain a keyword, and collects addresses from mail folders, web pages
and other text, each tool in a window of its own.
.
The same tools run from a shell with quillmark-cli, in the package
quillmark-cli.]=])
# The desktop package needs the command-line package's exact version, and xdg-utils: Help, Contents and View
# Output File hand their file to the desktop's default application through xdg-open.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DESKTOP_DEPENDS cli)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS "xdg-utils")

# The libraries the programs link, with the versions this build needs, read from the binaries by dpkg-shlibdeps
# (package dpkg-dev, which build-essential brings). Without it the packages would declare no library at all, so
# the lists are then written out here, and a warning says so.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcrypto is loaded on the first digest, not linked, so dpkg-shlibdeps cannot see it: it is named here.
set(QUILLMARK_DIGEST_PACKAGE "libssl3")
set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "${QUILLMARK_DIGEST_PACKAGE}")
find_program(QUILLMARK_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT QUILLMARK_DPKG_SHLIBDEPS)
    message(WARNING "dpkg-shlibdeps (package dpkg-dev) not found: the Debian packages declare a fixed list of "
        "libraries instead of the ones read from the programs.")
    set(QUILLMARK_DEB_LIBRARIES "libc6, libstdc++6, libgcc-s1")
    if(DIVSUFSORT_LIBRARY)
        string(APPEND QUILLMARK_DEB_LIBRARIES ", libdivsufsort3")
    endif()
    string(APPEND QUILLMARK_DEB_LIBRARIES ", ${QUILLMARK_DIGEST_PACKAGE}")
    set(CPACK_DEBIAN_CLI_PACKAGE_DEPENDS "${QUILLMARK_DEB_LIBRARIES}")
    string(APPEND CPACK_DEBIAN_DESKTOP_PACKAGE_DEPENDS ", ${QUILLMARK_DEB_LIBRARIES}, libqt6core6 (>= 6.4), "
        "libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4)")
endif()
include(CPack)
cpack_add_component(cli DISPLAY_NAME "quillmark-cli")
if(TARGET quillmark)
    cpack_add_component(desktop DISPLAY_NAME "quillmark" DEPENDS cli)
endif()
