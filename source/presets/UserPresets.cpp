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

    std::vector<UserPreset> named;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.vstpreset",
                                                            juce::File::findFiles | juce::File::ignoreHiddenFiles))
        named.push_back ({ entry.getFile().getFileNameWithoutExtension(), entry.getFile() });

    // The first of the whole folder in natural order, sorted a share at a time (a heap, which
    // most names pass with one comparison); only those are looked at closer, and another share
    // is sorted when some of them are not regular files.
    std::vector<UserPreset> presets;
    const auto byName = [] (const UserPreset& a, const UserPreset& b) { return a.name.compareNatural (b.name) < 0; };

    for (auto sorted = named.begin(); sorted != named.end() && presets.size() < (size_t) maxListed;)
    {
        const auto share = std::min ((std::ptrdiff_t) maxListed - (std::ptrdiff_t) presets.size(), named.end() - sorted);
        std::partial_sort (sorted, sorted + share, named.end(), byName);

        for (const auto end = sorted + share; sorted != end; ++sorted)
            if (stampOfRegularFile (sorted->file).has_value() && ! isWindowsDeviceName (sorted->file.getFileName()))
                presets.push_back (std::move (*sorted));
    }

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
