# The Windows installer, made with NSIS from the built bundle: lumenfold-<version>-win64-setup.exe.
find_program(LUMENFOLD_MAKENSIS makensis REQUIRED)

set(_installer "${CMAKE_BINARY_DIR}/lumenfold-${PROJECT_VERSION}-win64-setup.exe")
set(_bundle "$<TARGET_FILE_DIR:lumenfold_VST3>/../..")

add_custom_command(OUTPUT "${_installer}"
    COMMAND "${LUMENFOLD_MAKENSIS}" -V2 -NOCD
            "-DVERSION=${PROJECT_VERSION}" "-DBUNDLE=${_bundle}" "-DOUTFILE=${_installer}"
            "${PROJECT_SOURCE_DIR}/scripts/windows/installer.nsi"
    DEPENDS lumenfold_VST3 "${PROJECT_SOURCE_DIR}/scripts/windows/installer.nsi"
    COMMENT "Making the Windows installer"
    VERBATIM)
add_custom_target(lumenfold_installer ALL DEPENDS "${_installer}")
