# The sound of the plug-in as a library of its own: the engine and its stages; the plug-in, the
# tests and the benchmarks all link it. Its code includes the framework's audio basics and DSP
# modules only, but it links the project's one framework library, GUI modules and all: a second
# library of just the audio and DSP modules would compile those again for every build type
# (77 of the 262 CPU-seconds that the whole framework takes), and only the engine's own tests and
# benchmark would be spared a link against modules they never call.

set(LUMENFOLD_ENGINE_SOURCES
    ${PROJECT_SOURCE_DIR}/source/engine/Engine.cpp
    ${PROJECT_SOURCE_DIR}/source/engine/BandStage.cpp
    ${PROJECT_SOURCE_DIR}/source/engine/ShineStage.cpp
    ${PROJECT_SOURCE_DIR}/source/engine/EchoStage.cpp
    ${PROJECT_SOURCE_DIR}/source/engine/ShadowStage.cpp
    ${PROJECT_SOURCE_DIR}/source/engine/DelayedOutput.cpp
    ${PROJECT_SOURCE_DIR}/source/engine/dsp/OversampledShaper.cpp)

add_library(lumenfold_engine STATIC ${LUMENFOLD_ENGINE_SOURCES})

target_include_directories(lumenfold_engine PUBLIC "${PROJECT_SOURCE_DIR}/source/engine")
target_link_libraries(lumenfold_engine PUBLIC lumenfold_juce)

set_target_properties(lumenfold_engine PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    CXX_VISIBILITY_PRESET hidden)
