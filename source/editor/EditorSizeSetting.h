#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace lumenfold
{
/** How large the user wants the editor, as a percentage of its size at the display scale the
    host sets. Kept for the user, in a small settings file of lumenfold's own (not in projects):
    ~/.config/quillmar/lumenfold/editor.settings on Linux ($XDG_CONFIG_HOME when set), and
    %APPDATA%\quillmar\lumenfold\editor.settings on Windows. */
class EditorSizeSetting
{
public:
    static constexpr std::array<int, 4> percentages { 50, 75, 100, 150 };
    static constexpr int defaultPercentage = 100;

    EditorSizeSetting();
    explicit EditorSizeSetting (juce::File where) : file (std::move (where)) {}

    const juce::File& location() const noexcept { return file; }

    /** The saved percentage; the default when the file is missing, unreadable, too large or
        names a size the menu does not offer. */
    int load() const;

    /** Saves one of the offered percentages; false when it is not one or cannot be written. */
    bool save (int percentage) const;

    static bool isOffered (int percentage) noexcept;

private:
    juce::File file;
};
} // namespace lumenfold
