# Framework modules compiled from patched copies, for changes inside a module's own sources
# (which include each other by relative paths, so a header found first cannot stand in). Each
# module is copied whole into the build, the patches in cmake/modules/ made for it are applied
# to the copy (see each patch for why), and the module's sources are taken from the copy. The
# installed framework stays untouched.

include("${CMAKE_CURRENT_LIST_DIR}/../ApplyPatches.cmake")

#   lumenfold_compile_patched_module(MODULE [TARGETS target...] PATCHES patch...)
# TARGETS: the framework's targets that compile the module's sources (the module's own by default).
function(lumenfold_compile_patched_module module)
    cmake_parse_arguments(PARSE_ARGV 1 _arg "" "" "TARGETS;PATCHES")
    if(NOT _arg_TARGETS)
        set(_arg_TARGETS ${module})
    endif()

    get_target_property(_modules_dir juce::${module} INTERFACE_JUCE_MODULE_PATH)
    set(_copies "${CMAKE_BINARY_DIR}/patched-modules")
    set(_scratch "${CMAKE_BINARY_DIR}/patched-modules-scratch")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_arg_PATCHES})

    # Patched in a scratch folder; a file of the copy is only rewritten when it changes.
    file(REMOVE_RECURSE "${_scratch}")
    file(COPY "${_modules_dir}/${module}" DESTINATION "${_scratch}")
    lumenfold_apply_patches ("${_scratch}" "${_modules_dir}" ${_arg_PATCHES})
    file(GLOB_RECURSE _files RELATIVE "${_scratch}" "${_scratch}/${module}/*")
    foreach(_file IN LISTS _files)
        configure_file("${_scratch}/${_file}" "${_copies}/${_file}" COPYONLY)
    endforeach()
    file(REMOVE_RECURSE "${_scratch}")

    foreach(_target IN LISTS _arg_TARGETS)
        if(TARGET ${_target})
            get_target_property(_sources ${_target} INTERFACE_SOURCES)
            list(TRANSFORM _sources REPLACE "^${_modules_dir}/${module}/" "${_copies}/${module}/")
            set_target_properties(${_target} PROPERTIES INTERFACE_SOURCES "${_sources}")
        endif()
    endforeach()
endfunction()

# The copies, for what includes a module's files by the module's name (the LV2 client's copy).
set(LUMENFOLD_PATCHED_MODULES "${CMAKE_BINARY_DIR}/patched-modules")

lumenfold_compile_patched_module(juce_gui_basics
    PATCHES "${CMAKE_CURRENT_LIST_DIR}/juce-7.0.5-gui-basics-resting-windows.patch")
lumenfold_compile_patched_module(juce_audio_processors
    PATCHES "${CMAKE_CURRENT_LIST_DIR}/juce-7.0.5-audio-processors-resting-vst3-host.patch")
lumenfold_compile_patched_module(juce_audio_plugin_client
    TARGETS juce_audio_plugin_client_VST3 juce_audio_plugin_client_LV2 juce_audio_plugin_client_Standalone
            juce_audio_plugin_client_utils
    PATCHES "${CMAKE_CURRENT_LIST_DIR}/juce-7.0.5-audio-plugin-client-resting-message-thread.patch"
            "${CMAKE_CURRENT_LIST_DIR}/juce-7.0.5-audio-plugin-client-standalone-least-width.patch")
