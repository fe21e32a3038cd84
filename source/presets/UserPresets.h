#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace lumenfold::presets
{
/** A preset file the user saved, by the name the file gives it. */
struct UserPreset
{
    juce::String name;
    juce::File file;
};

/** The user's own lumenfold presets: .vstpreset files in the folder VST3 hosts keep the user's
    presets of lumenfold in, so the hosts' preset browsers and the editor's menu list the same
    files. */
class UserPresetFolder
{
public:
    /** The user's folder: ~/.vst3/presets/quillmar/lumenfold on Linux, Documents\VST3
        Presets\quillmar\lumenfold on Windows. */
    UserPresetFolder();

    /** A folder somewhere else (for tests). */
    explicit UserPresetFolder (juce::File where) : folder (std::move (where)) {}

    const juce::File& location() const noexcept { return folder; }

    /** The presets in the folder, in natural order of their names; at most maxListed. */
    std::vector<UserPreset> list() const;

    /** Where a preset of this name is saved: the name made fit for a file name, or an invalid
        file when nothing of the name is left. */
    juce::File fileFor (const juce::String& name) const;

    /** Writes the bytes as the named preset, replacing one of the same name; an empty string, or
        why it could not be saved. The file appears whole or not at all. */
    juce::String save (const juce::String& name, const juce::MemoryBlock& presetFile) const;

    static constexpr int maxListed = 500;

private:
    juce::File folder;
};
} // namespace lumenfold::presets
