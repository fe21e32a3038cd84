# The plug-in: shared code (processor, editor, resources) plus one thin target per format.

set(LUMENFOLD_WEBSITE "https://quillmar.example")

# The AddressSanitizer build leaves the LV2 bundle out: its hosts there (jalv) are not
# instrumented, and clang would refuse to link the module without the sanitizer runtime. The
# ThreadSanitizer build keeps it, for the LV2 concurrency test in the test's own host.
set(LUMENFOLD_FORMATS VST3 LV2 Standalone)
if(LUMENFOLD_SANITIZE STREQUAL "address")
    list(REMOVE_ITEM LUMENFOLD_FORMATS LV2)
endif()
# Windows gets the VST3 module only.
if(WIN32)
    set(LUMENFOLD_FORMATS VST3)
endif()

juce_add_plugin(lumenfold
    PRODUCT_NAME "lumenfold"
    COMPANY_NAME "quillmar"
    COMPANY_WEBSITE "${LUMENFOLD_WEBSITE}"
    COMPANY_EMAIL ""
    VERSION 1.0.0
    PLUGIN_MANUFACTURER_CODE Manu
    # The class IDs carry this code as their fourth word, 0x49636563.
    PLUGIN_CODE Icec
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx
    LV2URI "${LUMENFOLD_WEBSITE}/plugins/lumenfold"
    COPY_PLUGIN_AFTER_BUILD FALSE
    FORMATS ${LUMENFOLD_FORMATS})

target_sources(lumenfold
    PRIVATE
        source/plugin/PluginProcessor.cpp
        source/editor/PluginEditor.cpp
        source/editor/ParameterKnob.cpp
        source/editor/CustomLookAndFeel.cpp
        source/editor/EditorMenu.cpp
        source/editor/EditorSizeSetting.cpp
        source/editor/EditorSizes.cpp
        source/editor/KeyboardFocusMark.cpp
        source/state/SavedStateReader.cpp
        source/state/XmlNesting.cpp
        source/presets/FactoryPresets.cpp
        source/presets/PresetFile.cpp
        source/presets/PresetFiles.cpp
        source/presets/UserPresets.cpp
        source/vst3/StateTrailerGuard.cpp
        source/vst3/ValueTreeBytes.cpp)

# The typeface, the pictures and the factory presets' table, compiled into the module.
juce_add_binary_data(lumenfold_resources
    SOURCES
        ${PROJECT_SOURCE_DIR}/resources/font.ttf
        ${PROJECT_SOURCE_DIR}/resources/bg-raw.png
        ${PROJECT_SOURCE_DIR}/resources/bg-og.png
        ${PROJECT_SOURCE_DIR}/resources/bg-c.png
        ${PROJECT_SOURCE_DIR}/resources/bg-fun.png
        ${LUMENFOLD_PRESET_TABLE})
set_target_properties(lumenfold_resources PROPERTIES POSITION_INDEPENDENT_CODE TRUE)

target_include_directories(lumenfold PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/source")

# The plug-in's framework client is compiled from the build's patched copy of its module
# (cmake/modules/), whose files include each other by the module's name as well: every part of
# the plug-in finds the framework's modules in the copies first.
foreach(_target IN ITEMS lumenfold ${LUMENFOLD_FORMATS})
    if(_target STREQUAL "lumenfold")
        target_include_directories(lumenfold SYSTEM BEFORE PRIVATE "${LUMENFOLD_PATCHED_MODULES}")
    else()
        target_include_directories(lumenfold_${_target} SYSTEM BEFORE PRIVATE "${LUMENFOLD_PATCHED_MODULES}")
    endif()
endforeach()

target_compile_definitions(lumenfold
    PUBLIC
        # Class IDs follow the fixed pattern, not one derived from a VST2 plug-in.
        JUCE_VST3_CAN_REPLACE_VST2=0
        # The packaged framework would otherwise write a file URI that no LV2 host can load.
        JucePlugin_LV2URI="${LUMENFOLD_WEBSITE}/plugins/lumenfold")

target_link_libraries(lumenfold PRIVATE lumenfold_juce PUBLIC lumenfold_engine lumenfold_resources)

# --- VST3: our own factory layer around the framework's ------------------------------------
# The framework's wrapper defines GetPluginFactory itself. Its translation unit is compiled with
# that entry point renamed, and the module exports our factory instead, which delegates the
# audio component and edit controller to the framework's factory and adds what it lacks.
# (The client is compiled from the build's patched copy of its module, cmake/modules/.)
set_source_files_properties(
    "${LUMENFOLD_PATCHED_MODULES}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp"
    TARGET_DIRECTORY lumenfold_VST3
    PROPERTIES COMPILE_DEFINITIONS "GetPluginFactory=lumenfoldFrameworkPluginFactory")

include(cmake/vst3/Vst3Client.cmake)

target_sources(lumenfold_VST3 PRIVATE
    source/vst3/PluginFactoryLayer.cpp
    source/vst3/GuardedAudioComponent.cpp
    source/vst3/GuardedEditController.cpp
    source/vst3/DeferringComponentHandler.cpp
    source/vst3/ChangesAtPoints.cpp
    source/vst3/HostState.cpp
    source/vst3/GuardedPlugView.cpp)

# How a held-back request reaches the host's UI thread: each platform's own way.
if(WIN32)
    target_sources(lumenfold_VST3 PRIVATE source/vst3/HostUiDeliveryWindows.cpp)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    target_sources(lumenfold_VST3 PRIVATE source/vst3/HostUiDeliveryLinux.cpp)
else()
    target_sources(lumenfold_VST3 PRIVATE source/vst3/HostUiDeliveryNone.cpp)
endif()

if(WIN32)
    # The DLL names itself lumenfold.dll and exports GetPluginFactory, InitDll and ExitDll only
    # (the patched framework no longer marks its renamed factory function for export). Its
    # version information and manifest are resources of its own.
    configure_file(resources/windows/lumenfold.rc.in "${CMAKE_CURRENT_BINARY_DIR}/lumenfold.rc" @ONLY)
    target_sources(lumenfold_VST3 PRIVATE
        source/vst3/exports.def
        "${CMAKE_CURRENT_BINARY_DIR}/lumenfold.rc")
    set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/lumenfold.rc" PROPERTIES
        OBJECT_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/resources/windows/lumenfold.manifest")
    target_include_directories(lumenfold_VST3 PRIVATE resources/windows)
    # The shared code takes the framework privately, so the static runtime is named here.
    target_link_libraries(lumenfold_VST3 PRIVATE lumenfold_windows_runtime)
else()
    target_link_options(lumenfold_VST3 PRIVATE
        "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/source/vst3/exports.map")
    set_property(TARGET lumenfold_VST3 APPEND PROPERTY
        LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/source/vst3/exports.map")
endif()

# --- Standalone: the framework's window and holder, in an app of our own that checks its
# settings file before the framework reads it --------------------------------------------------
if(TARGET lumenfold_Standalone)
    target_compile_definitions(lumenfold_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
    target_sources(lumenfold_Standalone PRIVATE source/standalone/StandaloneApp.cpp)
endif()

# --- LV2: parameters as control ports, the description completed, and only the LV2 entry
# points exported -------------------------------------------------------------------------------
if(TARGET lumenfold_LV2)
    include(cmake/lv2/Lv2Client.cmake)

    target_link_options(lumenfold_LV2 PRIVATE
        "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/source/lv2/exports.map")
    set_property(TARGET lumenfold_LV2 APPEND PROPERTY
        LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/source/lv2/exports.map")

    # The factory presets, each holding the state the module itself would store.
    add_executable(lumenfold_lv2_presets tools/presets/MakeLv2Presets.cpp)
    target_include_directories(lumenfold_lv2_presets PRIVATE
        $<TARGET_PROPERTY:lumenfold,INCLUDE_DIRECTORIES>)
    target_link_libraries(lumenfold_lv2_presets PRIVATE lumenfold lumenfold_juce)
    set_target_properties(lumenfold_lv2_presets PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/tools")
    add_dependencies(lumenfold_LV2 lumenfold_lv2_presets)
    # A new table or preset writer links the module anew, which writes the presets again.
    set_property(TARGET lumenfold_LV2 APPEND PROPERTY LINK_DEPENDS
        "${LUMENFOLD_PRESET_TABLE}" "${CMAKE_CURRENT_BINARY_DIR}/tools/lumenfold_lv2_presets")

    # Runs after the framework's own step that writes the description.
    set(_lumenfold_preset_lines "${CMAKE_CURRENT_BINARY_DIR}/lv2-preset-manifest.ttl")
    add_custom_command(TARGET lumenfold_LV2 POST_BUILD
        COMMAND lumenfold_lv2_presets "${LUMENFOLD_PRESET_TABLE}" "$<TARGET_FILE_DIR:lumenfold_LV2>"
                "${LUMENFOLD_WEBSITE}/plugins/lumenfold" "${_lumenfold_preset_lines}"
        COMMAND "${CMAKE_COMMAND}" -D "BUNDLE=$<TARGET_FILE_DIR:lumenfold_LV2>" -D "PRESET_LINES=${_lumenfold_preset_lines}"
                -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/lv2/CompleteTurtle.cmake"
        VERBATIM)
endif()

