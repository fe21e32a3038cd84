# The sound of the plug-in as a library of its own: the engine and its stages. It uses the
# framework's audio basics and DSP modules only; the plug-in, the tests and the benchmarks all
# link it.

add_library(lumenfold_engine STATIC
    source/engine/Engine.cpp
    source/engine/BandStage.cpp
    source/engine/ShineStage.cpp
    source/engine/EchoStage.cpp
    source/engine/ShadowStage.cpp)

target_include_directories(lumenfold_engine PUBLIC "${PROJECT_SOURCE_DIR}/source/engine")
target_link_libraries(lumenfold_engine PUBLIC lumenfold_juce)

set_target_properties(lumenfold_engine PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    CXX_VISIBILITY_PRESET hidden)
