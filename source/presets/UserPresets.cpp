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
    const auto stamp = stampOfFolder (folder);

    if (! stamp.has_value())
        return {};

    if (lastListing.has_value() && lastListing->folder == *stamp)
        return lastListing->presets;

    std::vector<UserPreset> presets;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.vstpreset",
                                                            juce::File::findFiles | juce::File::ignoreHiddenFiles))
    {
        const auto& file = entry.getFile();

        if (stampOfRegularFile (file).has_value() && ! isWindowsDeviceName (file.getFileName()))
            presets.push_back ({ file.getFileNameWithoutExtension(), file });
    }

    // The first of the whole folder: a heap of maxListed, which most names pass with one comparison.
    const auto listed = std::min (presets.size(), (size_t) maxListed);
    std::partial_sort (presets.begin(), presets.begin() + (std::ptrdiff_t) listed, presets.end(),
                       [] (const UserPreset& a, const UserPreset& b) { return a.name.compareNatural (b.name) < 0; });
    presets.resize (listed);

    lastListing = Listing { *stamp, presets };
    return presets;
}

namespace
{
/** The name as a file name: what a file name cannot hold dropped, spaces trimmed. */
juce::String fileNameOf (const juce::String& name) { return juce::File::createLegalFileName (name.trim()).trim(); }
} // namespace

juce::String UserPresetFolder::refusalOfName (const juce::String& name) const
{
    const auto fileName = fileNameOf (name);

    // A name of dots alone would name the folder or its parent.
    if (fileName.isEmpty() || fileName.containsOnly ("."))
        return "a preset needs a name";

    if (isWindowsDeviceName (fileName))
        return "\"" + fileName + "\" is a name Windows keeps for a device; choose another";

    return {};
}

juce::File UserPresetFolder::fileFor (const juce::String& name) const
{
    if (refusalOfName (name).isNotEmpty())
        return {};

    return folder.getChildFile (fileNameOf (name) + ".vstpreset");
}

juce::String UserPresetFolder::save (const juce::String& name, const juce::MemoryBlock& presetFile) const
{
    if (const auto refusal = refusalOfName (name); refusal.isNotEmpty())
        return refusal;

    const auto file = fileFor (name);

    if (! folder.createDirectory())
        return "the folder " + folder.getFullPathName() + " cannot be made";

    // Hidden, and not a .vstpreset: hosts and the menu never list it while it is written, nor
    // after a crash.
    const auto temporary = folder.getChildFile ("." + file.getFileName() + ".saving-"
                                                + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    const auto cannotWrite = "it cannot be written to " + file.getFullPathName();
    bool written = false;

    {
        juce::FileOutputStream out (temporary);
        written = out.openedOk() && out.write (presetFile.getData(), presetFile.getSize());
        out.flush();
        written = written && out.getStatus().wasOk();
    }

    if (! written)
    {
        temporary.deleteFile();
        return cannotWrite;
    }

    // One rename over the old preset: it stays whole until the new one has taken its place.
    if (const auto problem = replaceInOneStep (temporary, file); problem.isNotEmpty())
    {
        temporary.deleteFile();
        return cannotWrite + " (" + problem + ")";
    }

    return {};
}
} // namespace lumenfold::presets
