#pragma once

#include <juce_core/juce_core.h>

namespace lumenfold::presets
{
/** A .vstpreset file as a VST3 host writes one for lumenfold, holding a state of the plug-in
    (its binary XML form). The component's chunk carries the state as the plug-in's VST3 module
    hands it to a host, with the framework's private data (bypass off) after it; the controller's
    chunk is empty, as the module's own is. Hosts list and load the file like one they saved. */
juce::MemoryBlock presetFileHolding (const juce::MemoryBlock& pluginState);

/** The plug-in's state inside a preset file, or why the file is refused. */
struct PresetFileReading
{
    juce::MemoryBlock pluginState;
    juce::String refusal;
};

/** The largest preset file read at all; lumenfold's own are under 1 KB. */
constexpr juce::int64 largestPresetFile = 1024 * 1024;

/** Reads a preset file's component state: a lumenfold .vstpreset whose chunks all lie inside
    the file, with the private data after the state undamaged. The state itself is not checked
    here; the processor reads it as it reads any state from outside. */
PresetFileReading readPresetFile (const juce::File& file);
PresetFileReading readPresetFile (const juce::MemoryBlock& bytes);
} // namespace lumenfold::presets
