# The JUCE modules, compiled once per build type into one static library that the plug-in's
# shared code, the tools and the tests all link. Everything that links it sees the same module
# configuration, so no module is compiled twice with different settings.

include("${CMAKE_CURRENT_LIST_DIR}/modules/PatchedModules.cmake")

add_library(lumenfold_juce STATIC)

target_link_libraries(lumenfold_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_dsp
        juce::juce_gui_basics
    PUBLIC
        # The packaged framework decodes images with libpng and libjpeg instead of its own copies.
        ${LUMENFOLD_IMAGE_LIBRARIES}
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

target_compile_definitions(lumenfold_juce
    PUBLIC
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_USE_MP3AUDIOFORMAT=0
        JUCE_USE_LAME_AUDIO_FORMAT=0
        JUCE_USE_WINDOWS_MEDIA_FORMAT=0
        JUCE_USE_CAMERA=0
        JUCE_JACK=0
        # The tools and tests host the built plug-in the way a DAW does.
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=0
    INTERFACE
        $<TARGET_PROPERTY:lumenfold_juce,COMPILE_DEFINITIONS>)

# As system headers: the framework's warnings are not the project's (cmake/QuietFramework.cmake).
target_include_directories(lumenfold_juce SYSTEM
    INTERFACE
        $<TARGET_PROPERTY:lumenfold_juce,INCLUDE_DIRECTORIES>)

set_target_properties(lumenfold_juce PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
