/*
 * Builds the ordered list of folders, scans them for .vstpreset files and looks presets up by
 * name. The folder order decides which of two presets with the same name is kept. Each lookup
 * scans the disk afresh, so nothing is cached between calls.
 */
#include "PresetFolders.h"
#include "BuildTree.h"

#include <algorithm>

namespace lumenfold::render
{
juce::Array<juce::File> presetFolders()
{
    juce::Array<juce::File> folders;

   #if JUCE_WINDOWS
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    const juce::File programData (juce::SystemStats::getEnvironmentVariable ("ProgramData", "C:\\ProgramData"));
    folders.add (documents.getChildFile ("VST3 Presets"), programData.getChildFile ("VST3 Presets"));
   #else
    folders.add (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/presets"),
                 juce::File ("/usr/share/vst3/presets"), juce::File ("/usr/local/share/vst3/presets"));
   #endif

    // The user's and the system's folders hold every maker's presets, each in its own place.
    for (auto& folder : folders)
        folder = folder.getChildFile ("quillmar").getChildFile ("lumenfold");

    // Added after the loop above so that this path stays as it is, without the two subfolders, and
    // put first so that its presets win.
    if (runningFromItsBuild())
        folders.insert (0, juce::File (LUMENFOLD_BUILT_PRESETS));

    return folders;
}

std::vector<PresetFile> findPresets()
{
    std::vector<PresetFile> found;

    for (const auto& folder : presetFolders())
    {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        {
            const auto name = file.getFileNameWithoutExtension();
            // Names match without regard to case, as in findPreset(); otherwise two presets could
            // be listed of which a lookup finds just one.
            const auto known = std::any_of (found.begin(), found.end(),
                                            [&] (const PresetFile& preset) { return preset.name.equalsIgnoreCase (name); });

            if (! known)
                found.push_back ({ name, file });
        }
    }

    // Natural order puts "Hall 2" before "Hall 10".
    std::sort (found.begin(), found.end(),
               [] (const PresetFile& a, const PresetFile& b) { return a.name.compareNatural (b.name) < 0; });
    return found;
}

std::optional<PresetFile> findPreset (const juce::String& name)
{
    for (auto& preset : findPresets())
        if (preset.name.equalsIgnoreCase (name.trim()))
            return preset;

    return std::nullopt;
}
} // namespace lumenfold::render
