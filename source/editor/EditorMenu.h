#pragma once

#include "plugin/PluginProcessor.h"
#include "presets/UserPresets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace lumenfold
{
/** The menu behind the editor's background: the factory presets, the user's own presets with
    saving and loading files, and the editor's size. Choosing a preset sets all ten parameters as
    one edit the host records; a preset file that is refused changes nothing and says why. */
class EditorMenu
{
public:
    /** The editor's size as a percentage, what to call when the user picks another, whether
        a size fits the screen (the others are shown greyed out), and whether a new size is
        taken at once or only the next time the editor opens (in a host that cannot follow it). */
    struct SizeChoice
    {
        std::function<int()> current;
        std::function<void (int)> choose;
        std::function<bool (int)> fits;
        std::function<bool()> takenAtOnce;
    };

    EditorMenu (OrvanelAudioProcessor& processor, SizeChoice size);
    ~EditorMenu();

    /** Shows the menu at a point on the screen (where a click was, or where the keyboard focus
        is). The menu is drawn at the display's scale, not the editor's. */
    void showAt (juce::Point<int> screenPosition);

    /** The menu as it would show now, with the item numbers choose() takes. */
    juce::PopupMenu build();

    /** Does what the item of the last built menu stands for. */
    void choose (int itemId);

    /** Sets the parameters to a preset file's values, as one edit; an empty string, or why the
        file was refused (nothing changed then). */
    juce::String loadPresetFile (const juce::File& file);

    /** Saves the parameters as a preset of the user's; an empty string, or why it could not. */
    juce::String savePreset (const juce::String& name);

    /** The user's preset folder the menu lists and saves into. */
    const presets::UserPresetFolder& userPresets() const noexcept { return userFolder; }

    /** The dialog on the screen, if any (the preset's name, a file to load, or a message). */
    juce::Component* openDialog() const noexcept { return dialog.get(); }

    enum ItemIds
    {
        firstFactoryPreset = 1,
        firstUserPreset = 1000,
        savePresetItem = 2000,
        loadPresetFileItem = 2001,
        sizeItemBase = 3000,   // plus the percentage
        qualityItemBase = 4000   // plus the place of the quality in qualityNames
    };

private:
    void askForPresetName();
    void askForPresetFile();
    void replaceOrKeep (const juce::String& name, const juce::File& file);
    void tell (const juce::String& message);
    void showDialog (std::unique_ptr<juce::AlertWindow> window, std::function<void (int)> onResult);

    OrvanelAudioProcessor& processor;
    SizeChoice size;
    presets::UserPresetFolder userFolder;
    std::vector<presets::UserPreset> listedUserPresets;

    struct ValuesOfFile
    {
        presets::FileStamp stamp;
        std::optional<EngineParameters> values;
    };

    std::map<juce::String, ValuesOfFile> valuesOfFiles;   // by full path, of the files last listed

    /** The values a preset file of the user's holds, when it is one the plug-in takes; read
        again only when the file has changed since it was read before. */
    std::optional<EngineParameters> valuesIn (const juce::File& file, const std::map<juce::String, ValuesOfFile>& readBefore);
    std::unique_ptr<juce::Component> dialog;
    std::unique_ptr<juce::FileChooser> fileChooser;

    JUCE_DECLARE_WEAK_REFERENCEABLE (EditorMenu)
    JUCE_DECLARE_NON_COPYABLE (EditorMenu)
};
} // namespace lumenfold
