# The Windows installer, made with NSIS and its Modern UI from the built bundle, the factory
# presets, lumenfold-render.exe and the user manual: lumenfold-<version>-win64-setup.exe.
find_program(LUMENFOLD_MAKENSIS makensis REQUIRED)
find_program(LUMENFOLD_CONVERT convert REQUIRED)   # ImageMagick, for the icon

set(_installer "${CMAKE_BINARY_DIR}/lumenfold-${PROJECT_VERSION}-win64-setup.exe")

# The build's Wine: the prefix the presets are saved in, with a home of its own beside it (as
# cmake/presets/MakeVst3Presets.cmake gives it), so the user's home is never linked or written.
set(_lumenfold_wine_prefix "${CMAKE_BINARY_DIR}/wine-prefix-presets")
set(_lumenfold_build_wine "WINEPREFIX=${_lumenfold_wine_prefix}" "HOME=${_lumenfold_wine_prefix}-home"
                          "XDG_CONFIG_HOME=${_lumenfold_wine_prefix}-home/.config"
                          "XDG_DATA_HOME=${_lumenfold_wine_prefix}-home/.local/share")
set(_inputs "${CMAKE_BINARY_DIR}/installer")
set(_bundle "$<TARGET_FILE_DIR:lumenfold_VST3>/../..")

# The licence page shows the plug-in's licence and then the typeface's, with Windows line ends.
file(READ "${PROJECT_SOURCE_DIR}/COPYING" _gpl)
file(READ "${PROJECT_SOURCE_DIR}/resources/font-LICENSE.txt" _ofl)
set(_licences "lumenfold ${PROJECT_VERSION}\n\n1. lumenfold: the GNU General Public License, version 3\n\n${_gpl}\n\n"
              "2. The typeface in the editor\n\n${_ofl}")
string(REPLACE "\n" "\r\n" _licences "${_licences}")
file(WRITE "${_inputs}/licences.txt" "${_licences}")

# The uninstaller takes away the factory presets one by one, so a user's own presets stay.
file(STRINGS "${LUMENFOLD_PRESET_TABLE}" _rows ENCODING UTF-8)
list(POP_FRONT _rows)
set(_removal "; Written by the build from the preset table.\n")
foreach(_row IN LISTS _rows)
    string(REGEX REPLACE "\t.*" "" _name "${_row}")
    string(APPEND _removal "Delete \"\${PRESET_FOLDER}\\${_name}.vstpreset\"\n")
endforeach()
file(WRITE "${_inputs}/remove-presets.nsh" "${_removal}")

# The user manual as a page with its pictures, as the Debian package has it, made from its
# Markdown by Debian's python3-markdown (the system's Python, which has it).
find_program(LUMENFOLD_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(_manual "${_inputs}/manual")
add_custom_command(OUTPUT "${_manual}/user-manual.html"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${_manual}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_manual}"
    COMMAND "${LUMENFOLD_SYSTEM_PYTHON}" "${PROJECT_SOURCE_DIR}/cmake/package/manual-to-html.py"
            "${PROJECT_SOURCE_DIR}/docs/user-manual.md" "${_manual}/user-manual.html"
    COMMAND "${CMAKE_COMMAND}" -E copy "${PROJECT_SOURCE_DIR}/docs/editor.png" "${PROJECT_SOURCE_DIR}/docs/editor-menu.png" "${_manual}"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${PROJECT_SOURCE_DIR}/docs/pictures" "${_manual}/pictures"
    COMMAND "${CMAKE_COMMAND}" -E copy_directory "${PROJECT_SOURCE_DIR}/docs/windows" "${_manual}/windows"
    DEPENDS "${PROJECT_SOURCE_DIR}/docs/user-manual.md" "${PROJECT_SOURCE_DIR}/cmake/package/manual-to-html.py"
    VERBATIM)

# The installer's, the uninstaller's and the Apps list's icon: the editor's ground.
add_custom_command(OUTPUT "${_inputs}/lumenfold.ico"
    COMMAND "${LUMENFOLD_CONVERT}" "${PROJECT_SOURCE_DIR}/resources/bg-og.png"
            -define icon:auto-resize=256,48,32,16 "${_inputs}/lumenfold.ico"
    DEPENDS "${PROJECT_SOURCE_DIR}/resources/bg-og.png"
    VERBATIM)

# Where the installer takes what it installs from, in one file that every installer made from
# this build includes (the tests make an earlier version's from it too).
file(GENERATE OUTPUT "${_inputs}/inputs.nsh" CONTENT
"!define BUNDLE \"${_bundle}\"
!define PRESETS \"${LUMENFOLD_VST3_PRESETS_DIR}\"
!define PRESET_REMOVAL \"${_inputs}/remove-presets.nsh\"
!define RENDERER \"$<TARGET_FILE:lumenfold_render>\"
!define LICENCE \"${_inputs}/licences.txt\"
!define ICON \"${_inputs}/lumenfold.ico\"
!define UNINSTALLER \"${_inputs}/uninstaller/uninstall.exe\"
!define MANUAL \"${_manual}\"
")

# The uninstaller, with version information of its own: the script made into a program that
# writes it and quits, run by Wine in the prefix the presets are saved in.
set(_uninstaller_maker "${_inputs}/uninstaller/make-uninstaller.exe")
add_custom_command(OUTPUT "${_inputs}/uninstaller/uninstall.exe"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${_inputs}/uninstaller"
    COMMAND "${LUMENFOLD_MAKENSIS}" -V2 -NOCD -DMAKE_UNINSTALLER
            "-DVERSION=${PROJECT_VERSION}" "-DOUTFILE=${_uninstaller_maker}" "-DINPUTS=${_inputs}/inputs.nsh"
            "${PROJECT_SOURCE_DIR}/scripts/windows/installer.nsi"
    COMMAND "${CMAKE_COMMAND}" -E env ${_lumenfold_build_wine} WINEDEBUG=-all
            "WINEDLLOVERRIDES=mscoree,mshtml=" "${LUMENFOLD_WINE}" "${_uninstaller_maker}"
    COMMAND "${CMAKE_COMMAND}" -E env ${_lumenfold_build_wine} wineserver --wait
    COMMAND "${CMAKE_COMMAND}" -E rm "${_uninstaller_maker}"
    DEPENDS lumenfold_vst3_presets "${PROJECT_SOURCE_DIR}/scripts/windows/installer.nsi" "${_inputs}/inputs.nsh"
            "${_inputs}/lumenfold.ico" "${_inputs}/licences.txt" "${_inputs}/remove-presets.nsh"
    COMMENT "Making the Windows uninstaller"
    VERBATIM)

add_custom_command(OUTPUT "${_installer}"
    COMMAND "${LUMENFOLD_MAKENSIS}" -V2 -NOCD
            "-DVERSION=${PROJECT_VERSION}" "-DOUTFILE=${_installer}" "-DINPUTS=${_inputs}/inputs.nsh"
            "${PROJECT_SOURCE_DIR}/scripts/windows/installer.nsi"
    DEPENDS lumenfold_VST3 lumenfold_render lumenfold_vst3_presets "${LUMENFOLD_VST3_PRESETS_DIR}/.made"
            "${PROJECT_SOURCE_DIR}/scripts/windows/installer.nsi" "${_inputs}/inputs.nsh" "${_inputs}/lumenfold.ico"
            "${_inputs}/licences.txt" "${_inputs}/remove-presets.nsh" "${_inputs}/uninstaller/uninstall.exe"
            "${_manual}/user-manual.html"
    COMMENT "Making the Windows installer"
    VERBATIM)
add_custom_target(lumenfold_installer ALL DEPENDS "${_installer}")
