# The LV2 module is built from a copy of the framework's LV2 client with the patches in
# cmake/lv2/ applied (see each patch for why). The installed framework stays untouched; only
# the LV2 module compiles the copy.

include("${CMAKE_CURRENT_LIST_DIR}/../ApplyPatches.cmake")

get_target_property(_lumenfold_client_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(_lumenfold_lv2_client "${_lumenfold_client_modules}/juce_audio_plugin_client/LV2/juce_LV2_Client.cpp")
set(_lumenfold_lv2_copy_root "${CMAKE_BINARY_DIR}/lv2-client")
set(_lumenfold_lv2_copy "${_lumenfold_lv2_copy_root}/juce_audio_plugin_client/LV2/juce_LV2_Client.cpp")

# In the order they build on each other.
set(_lumenfold_lv2_patches)
foreach(_name control-ports state-refusal unbounded-blocks host-events ui-resize)
    list(APPEND _lumenfold_lv2_patches "${CMAKE_CURRENT_LIST_DIR}/juce-7.0.5-lv2-${_name}.patch")
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_lumenfold_lv2_patches})

# Patched in a scratch folder; the copy the module compiles is only rewritten when it changes.
set(_scratch "${CMAKE_BINARY_DIR}/lv2-client-scratch")
file(REMOVE_RECURSE "${_scratch}")
file(COPY "${_lumenfold_lv2_client}" DESTINATION "${_scratch}/juce_audio_plugin_client/LV2")
lumenfold_apply_patches ("${_scratch}" "${_lumenfold_client_modules}" ${_lumenfold_lv2_patches})
configure_file("${_scratch}/juce_audio_plugin_client/LV2/juce_LV2_Client.cpp" "${_lumenfold_lv2_copy}" COPYONLY)
file(REMOVE_RECURSE "${_scratch}")

# The wrapper's source file only includes the client; the module compiles the patched client.
get_target_property(_lumenfold_lv2_sources juce_audio_plugin_client_LV2 INTERFACE_SOURCES)
list(FILTER _lumenfold_lv2_sources EXCLUDE REGEX "/juce_audio_plugin_client_LV2\\.cpp$")
list(APPEND _lumenfold_lv2_sources "${_lumenfold_lv2_copy}")
set_target_properties(juce_audio_plugin_client_LV2 PROPERTIES INTERFACE_SOURCES "${_lumenfold_lv2_sources}")

# The module exports the entry points of source/lv2/GuardedEntryPoints.cpp, which call the
# framework's under these names and keep whatever they throw from reaching the host.
set_source_files_properties("${_lumenfold_lv2_copy}"
    TARGET_DIRECTORY lumenfold_LV2
    PROPERTIES COMPILE_DEFINITIONS
        "lv2_descriptor=lumenfoldFrameworkLv2Descriptor;lv2ui_descriptor=lumenfoldFrameworkLv2UiDescriptor")
target_sources(lumenfold_LV2 PRIVATE "${PROJECT_SOURCE_DIR}/source/lv2/GuardedEntryPoints.cpp")
