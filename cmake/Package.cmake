# The Debian package (scripts/package.sh): cpack -G DEB writes lumenfold_<version>_amd64.deb.
# It installs the VST3 module to /usr/lib/vst3, the LV2 bundle to /usr/lib/lv2, the standalone
# application and lumenfold-render to /usr/bin with their manual pages, the factory presets to
# /usr/share/vst3/presets/quillmar/lumenfold, the user manual (a page made from its Markdown,
# with its pictures), the licence and changelog to /usr/share/doc/lumenfold, and a menu entry
# with an icon for the standalone application.

set(_artefacts "${CMAKE_BINARY_DIR}/lumenfold_artefacts/${CMAKE_BUILD_TYPE}")

install(DIRECTORY "${_artefacts}/VST3/lumenfold.vst3" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS COMPONENT lumenfold)
install(DIRECTORY "${_artefacts}/LV2/lumenfold.lv2" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS COMPONENT lumenfold)
install(PROGRAMS "${_artefacts}/Standalone/lumenfold" DESTINATION bin COMPONENT lumenfold)
install(TARGETS lumenfold_render RUNTIME DESTINATION bin COMPONENT lumenfold)

# The modules and the application, copied as files, are stripped here (cpack strips only what
# it installs as targets); the modules keep their exported entry points.
install(CODE "
    set(_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    foreach(_binary lib/vst3/lumenfold.vst3/Contents/x86_64-linux/lumenfold.so lib/lv2/lumenfold.lv2/liblumenfold.so bin/lumenfold)
        execute_process(COMMAND strip --strip-unneeded --remove-section=.comment --remove-section=.note \"\${_root}/\${_binary}\"
                        RESULT_VARIABLE _result)
        if(NOT _result EQUAL 0)
            message(FATAL_ERROR \"cannot strip \${_binary}\")
        endif()
    endforeach()
" COMPONENT lumenfold)
install(DIRECTORY "${LUMENFOLD_VST3_PRESETS_DIR}/" DESTINATION share/vst3/presets/quillmar/lumenfold
        COMPONENT lumenfold FILES_MATCHING PATTERN "*.vstpreset")

# Debian wants the manual pages and the changelog compressed, reproducibly (no name, no time).
set(_compressed "${CMAKE_BINARY_DIR}/package")
set(_compressed_files "")
foreach(_page lumenfold lumenfold-render)
    list(APPEND _compressed_files "${_compressed}/${_page}.1.gz")
    add_custom_command(OUTPUT "${_compressed}/${_page}.1.gz"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${_compressed}"
        COMMAND sh -c "gzip -9n < '${PROJECT_SOURCE_DIR}/docs/man/${_page}.1' > '${_compressed}/${_page}.1.gz'"
        DEPENDS "${PROJECT_SOURCE_DIR}/docs/man/${_page}.1"
        VERBATIM)
    install(FILES "${_compressed}/${_page}.1.gz" DESTINATION share/man/man1 COMPONENT lumenfold)
endforeach()
list(APPEND _compressed_files "${_compressed}/changelog.gz")
add_custom_command(OUTPUT "${_compressed}/changelog.gz"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_compressed}"
    COMMAND sh -c "gzip -9n < '${CMAKE_CURRENT_LIST_DIR}/package/changelog' > '${_compressed}/changelog.gz'"
    DEPENDS "${CMAKE_CURRENT_LIST_DIR}/package/changelog"
    VERBATIM)

# The user manual as a page to read, with its pictures beside it as the page expects them,
# made from its Markdown by Debian's python3-markdown (the system's Python, which has it).
# A tool only the package needs (scripts/package.sh installs it): where it is missing, making
# the package stops with one line naming it, and nothing else is held up.
function(lumenfold_package_tool variable program hint)
    find_program(${variable} ${program} ${ARGN})
    if(NOT ${variable})
        set(${variable} "${CMAKE_COMMAND}" -E env "LUMENFOLD_MISSING=${hint}" "${CMAKE_COMMAND}"
            -P "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/package/missing-tool.cmake" PARENT_SCOPE)
    endif()
endfunction()

lumenfold_package_tool (LUMENFOLD_SYSTEM_PYTHON python3 "Debian's python3 with python3-markdown (apt-get install python3-markdown)"
                        PATHS /usr/bin NO_DEFAULT_PATH)
lumenfold_package_tool (LUMENFOLD_CONVERT convert "ImageMagick's convert (apt-get install imagemagick)")
list(APPEND _compressed_files "${_compressed}/user-manual.html" "${_compressed}/lumenfold.png")
add_custom_command(OUTPUT "${_compressed}/user-manual.html"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_compressed}"
    COMMAND ${LUMENFOLD_SYSTEM_PYTHON} "${CMAKE_CURRENT_LIST_DIR}/package/manual-to-html.py"
            "${PROJECT_SOURCE_DIR}/docs/user-manual.md" "${_compressed}/user-manual.html"
    DEPENDS "${PROJECT_SOURCE_DIR}/docs/user-manual.md" "${CMAKE_CURRENT_LIST_DIR}/package/manual-to-html.py"
    VERBATIM)
install(FILES "${_compressed}/user-manual.html" "${PROJECT_SOURCE_DIR}/docs/user-manual.md"
              "${PROJECT_SOURCE_DIR}/docs/editor.png" "${PROJECT_SOURCE_DIR}/docs/editor-menu.png"
        DESTINATION share/doc/lumenfold COMPONENT lumenfold)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/pictures" "${PROJECT_SOURCE_DIR}/docs/windows"
        DESTINATION share/doc/lumenfold COMPONENT lumenfold FILES_MATCHING PATTERN "*.png")

# A menu entry for the standalone app, its icon the editor's ground, as the Windows installer's is.
add_custom_command(OUTPUT "${_compressed}/lumenfold.png"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_compressed}"
    COMMAND ${LUMENFOLD_CONVERT} "${PROJECT_SOURCE_DIR}/resources/bg-og.png" -resize 256x256 -strip "${_compressed}/lumenfold.png"
    DEPENDS "${PROJECT_SOURCE_DIR}/resources/bg-og.png"
    VERBATIM)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/package/lumenfold.desktop" DESTINATION share/applications COMPONENT lumenfold)
install(FILES "${_compressed}/lumenfold.png" DESTINATION share/icons/hicolor/256x256/apps COMPONENT lumenfold)

add_custom_target(lumenfold_package_files ALL DEPENDS ${_compressed_files})
install(FILES "${_compressed}/changelog.gz" "${CMAKE_CURRENT_LIST_DIR}/package/copyright"
        DESTINATION share/doc/lumenfold COMPONENT lumenfold)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumenfold)
set(CPACK_PACKAGE_VENDOR quillmar)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "quillmar <packages@quillmar.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${LUMENFOLD_WEBSITE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo effect plug-in with mirrored bands, echoes and reverb")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "lumenfold is a stereo audio effect on ten knobs: sixteen mirrored band
filters that widen the sound, a shaped copy for shine, swept echoes and a
dark or bright reverb.

This package holds the VST3 module and the LV2 bundle for digital audio
workstations, a standalone application, the lumenfold-render command-line
renderer and twelve factory presets.")
include(CPack)
