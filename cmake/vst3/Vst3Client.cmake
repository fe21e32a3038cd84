# The VST3 module's framework client is compiled with patched copies of the framework headers
# in cmake/vst3/ (see each patch for why), found before the installed ones. The installed
# framework stays untouched; only the VST3 module's sources see the copies.

include("${CMAKE_CURRENT_LIST_DIR}/../ApplyPatches.cmake")

get_target_property(_lumenfold_vst3_modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
set(_lumenfold_vst3_overrides "${CMAKE_BINARY_DIR}/vst3-client")
set(_lumenfold_vst3_headers juce_audio_processors/format_types/juce_VST3Common.h)

file(GLOB _lumenfold_vst3_patches "${CMAKE_CURRENT_LIST_DIR}/*.patch")
list(SORT _lumenfold_vst3_patches)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_lumenfold_vst3_patches})

# Patched in a scratch folder; a copy is only rewritten when it changes.
set(_scratch "${CMAKE_BINARY_DIR}/vst3-client-scratch")
file(REMOVE_RECURSE "${_scratch}")
foreach(_header IN LISTS _lumenfold_vst3_headers)
    get_filename_component(_folder "${_header}" DIRECTORY)
    file(COPY "${_lumenfold_vst3_modules}/${_header}" DESTINATION "${_scratch}/${_folder}")
endforeach()
lumenfold_apply_patches ("${_scratch}" "${_lumenfold_vst3_modules}" ${_lumenfold_vst3_patches})
foreach(_header IN LISTS _lumenfold_vst3_headers)
    configure_file("${_scratch}/${_header}" "${_lumenfold_vst3_overrides}/${_header}" COPYONLY)
endforeach()
file(REMOVE_RECURSE "${_scratch}")

# Found before the installed framework by every source of the module (the framework's client
# among them); nothing else includes them.
target_include_directories(lumenfold_VST3 BEFORE PRIVATE "${_lumenfold_vst3_overrides}")
