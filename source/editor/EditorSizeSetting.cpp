/*
 * Reads and writes the editor's size as one "size=" line in a settings file. Both directions go
 * through isOffered(), so a percentage outside the offered list is neither returned nor stored.
 */
#include "EditorSizeSetting.h"
#include "presets/PresetFiles.h"

#include <algorithm>

namespace lumenfold
{
namespace
{
constexpr const char* sizeKey = "size=";

// The file holds one line; anything larger than this was not written by the plug-in.
constexpr juce::int64 largestSettingsFile = 4096;
} // namespace

EditorSizeSetting::EditorSizeSetting()
    : file (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                .getChildFile ("quillmar").getChildFile ("lumenfold").getChildFile ("editor.settings"))
{
}

bool EditorSizeSetting::isOffered (int percentage) noexcept
{
    return std::find (percentages.begin(), percentages.end(), percentage) != percentages.end();
}

int EditorSizeSetting::load() const
{
    if (! file.existsAsFile() || file.getSize() > largestSettingsFile)
        return defaultPercentage;

    // The first line with an offered size wins; "size=80" is passed over and the search goes on.
    for (const auto& line : juce::StringArray::fromLines (file.loadFileAsString()))
    {
        const auto text = line.trim();

        if (! text.startsWith (sizeKey))
            continue;

        const auto value = text.fromFirstOccurrenceOf (sizeKey, false, false).trim();

        // Digits alone rule out signs, and three of them at most keep the number small. An empty
        // value reads as 0, which is not offered.
        if (value.containsOnly ("0123456789") && value.length() <= 3 && isOffered (value.getIntValue()))
            return value.getIntValue();
    }

    return defaultPercentage;
}

bool EditorSizeSetting::save (int percentage) const
{
    if (! isOffered (percentage) || ! file.getParentDirectory().createDirectory())
        return false;

    // The text goes to a temporary file beside the target and then takes its place, so a failed
    // write leaves the old setting intact.
    juce::TemporaryFile written (file);
    return written.getFile().replaceWithText (juce::String (sizeKey) + juce::String (percentage) + "\n", false, false, "\n")
        && presets::replaceInOneStep (written.getFile(), file).isEmpty();
}
} // namespace lumenfold
