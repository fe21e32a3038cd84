#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace lumenfold::render
{
/** A .vstpreset file of lumenfold's, named as a host lists it (its file name). */
struct PresetFile
{
    juce::String name;
    juce::File file;
};

/** Where the presets are looked for, in this order: this build's factory presets, the user's
    folder and the system's (the VST3 preset layout, under quillmar/lumenfold). */
juce::Array<juce::File> presetFolders();

/** Every preset found, each name once (the first folder wins), in alphabetical order. */
std::vector<PresetFile> findPresets();

/** The preset of this name, whatever its letter case. */
std::optional<PresetFile> findPreset (const juce::String& name);
} // namespace lumenfold::render
