#pragma once

#include "PresetFiles.h"

#include <juce_core/juce_core.h>

#include <optional>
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

    /** The presets in the folder, in natural order of their names: the first maxListed of all of them.
        Only regular files count (a pipe or a device under a preset's name is left out), and
        hidden ones do not. The folder is read again only when it has changed. */
    std::vector<UserPreset> list() const;

    /** Why no preset can be saved under this name (nothing of it is left for a file name, or
        Windows keeps it for a device), or an empty string. */
    juce::String refusalOfName (const juce::String& name) const;

    /** Where a preset of this name is saved: the name made fit for a file name (different names
        can come to the same file), or an invalid file when refusalOfName() refuses it. */
    juce::File fileFor (const juce::String& name) const;

    /** Writes the bytes as the named preset, replacing one of the same name; an empty string, or
        why it could not be saved. The file appears whole or not at all: it is written as a
        hidden file of another extension beside it, then renamed. */
    juce::String save (const juce::String& name, const juce::MemoryBlock& presetFile) const;

    static constexpr int maxListed = 500;

private:
    juce::File folder;

    struct Listing
    {
        FileStamp folder;
        std::vector<UserPreset> presets;
    };

    mutable std::optional<Listing> lastListing;
};
} // namespace lumenfold::presets
