# The framework for the Windows build: a copy of the packaged JUCE modules with the patches in
# cmake/windows/ applied (what JUCE 7.0.5 needs under mingw-w64 or Wine), loaded through a
# package configuration that is Debian's own with the module folder pointed at the copy. The
# installed framework stays untouched, and the Linux build never sees the copy.

file(GLOB _lumenfold_debian_juce_config LIST_DIRECTORIES false "/usr/lib/*/cmake/JUCE-7.0.5/JUCEConfig.cmake")
if(NOT _lumenfold_debian_juce_config)
    message(FATAL_ERROR "JUCE 7.0.5 from Debian's juce-modules-source package is needed")
endif()
list(GET _lumenfold_debian_juce_config 0 _lumenfold_debian_juce_config)
get_filename_component(_lumenfold_debian_juce_dir "${_lumenfold_debian_juce_config}" DIRECTORY)
set(_lumenfold_installed_modules "/usr/share/juce/modules")

include("${CMAKE_CURRENT_LIST_DIR}/ApplyPatches.cmake")

set(_lumenfold_framework "${CMAKE_BINARY_DIR}/juce-7.0.5-patched")
file(GLOB _lumenfold_patches "${CMAKE_CURRENT_LIST_DIR}/windows/*.patch")
list(SORT _lumenfold_patches)

# Copied and patched again whenever a patch or the installed framework changes (its version,
# or the package's files being replaced).
lumenfold_framework_version("${_lumenfold_installed_modules}" _lumenfold_installed_version)
file(TIMESTAMP "${_lumenfold_installed_modules}/juce_core/system/juce_StandardHeader.h" _lumenfold_installed_time "%s" UTC)
set(_lumenfold_patch_digest "JUCE ${_lumenfold_installed_version} ${_lumenfold_installed_time}")
foreach(_patch IN LISTS _lumenfold_patches)
    file(SHA256 "${_patch}" _hash)
    string(APPEND _lumenfold_patch_digest " ${_hash}")
endforeach()
set(_stamp "${_lumenfold_framework}/.patched")
set(_previous_digest "")
if(EXISTS "${_stamp}")
    file(READ "${_stamp}" _previous_digest)
endif()

if(NOT EXISTS "${_stamp}" OR NOT _previous_digest STREQUAL _lumenfold_patch_digest)
    file(REMOVE_RECURSE "${_lumenfold_framework}")
    file(COPY "${_lumenfold_installed_modules}" DESTINATION "${_lumenfold_framework}")
    lumenfold_apply_patches ("${_lumenfold_framework}/modules" "${_lumenfold_installed_modules}" ${_lumenfold_patches})
    file(WRITE "${_stamp}" "${_lumenfold_patch_digest}")
endif()

# Debian's configuration, reading its helper files from where they are installed and the
# modules from the copy.
file(READ "${_lumenfold_debian_juce_config}" _config)
string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${_lumenfold_debian_juce_dir}" _config "${_config}")
string(REPLACE "${_lumenfold_installed_modules}" "${_lumenfold_framework}/modules" _config "${_config}")
file(WRITE "${_lumenfold_framework}/cmake/JUCEConfig.cmake" "${_config}")
configure_file("${_lumenfold_debian_juce_dir}/JUCEConfigVersion.cmake"
               "${_lumenfold_framework}/cmake/JUCEConfigVersion.cmake" COPYONLY)
set(JUCE_DIR "${_lumenfold_framework}/cmake" CACHE PATH "The patched framework's configuration" FORCE)
