/*
 * Maps preset names to .vstpreset files in one folder, and lists and writes them there. Saving
 * takes its target from the same name-to-file step that callers can ask, so both agree on the
 * path. Nothing is cached: each listing scans the folder anew.
 */
#include "UserPresets.h"

#include <algorithm>

namespace lumenfold::presets
{
namespace
{
juce::File usersFolder()
{
   #if JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VST3 Presets");
   #else
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/presets");
   #endif
}
} // namespace

UserPresetFolder::UserPresetFolder()
    : folder (usersFolder().getChildFile ("quillmar").getChildFile ("lumenfold"))
{
}

std::vector<UserPreset> UserPresetFolder::list() const
{
    std::vector<UserPreset> presets;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.vstpreset", juce::File::findFiles))
    {
        // The limit stops the scan itself, before the sort, so a fuller folder lists the files met
        // first.
        if (presets.size() >= (size_t) maxListed)
            break;

        presets.push_back ({ entry.getFile().getFileNameWithoutExtension(), entry.getFile() });
    }

    std::sort (presets.begin(), presets.end(),
               [] (const UserPreset& a, const UserPreset& b) { return a.name.compareNatural (b.name) < 0; });
    return presets;
}

// Names differing only in characters that are stripped share one file: "Pad?" and "Pad" both give
// Pad.vstpreset. The second trim removes spaces the stripping lays bare.
juce::File UserPresetFolder::fileFor (const juce::String& name) const
{
    // A name of dots alone would name the folder or its parent.
    const auto fileName = juce::File::createLegalFileName (name.trim()).trim();

    if (fileName.isEmpty() || fileName.containsOnly ("."))
        return {};

    return folder.getChildFile (fileName + ".vstpreset");
}

juce::String UserPresetFolder::save (const juce::String& name, const juce::MemoryBlock& presetFile) const
{
    const auto file = fileFor (name);

    if (file == juce::File())
        return "a preset needs a name";

    if (! folder.createDirectory())
        return "the folder " + folder.getFullPathName() + " cannot be made";

    // The temporary file is made beside its target, so the folder has to exist by now.
    juce::TemporaryFile written (file);

    if (! written.getFile().replaceWithData (presetFile.getData(), presetFile.getSize()) || ! written.overwriteTargetFileWithTemporary())
        return "it cannot be written to " + file.getFullPathName();

    return {};
}
} // namespace lumenfold::presets
