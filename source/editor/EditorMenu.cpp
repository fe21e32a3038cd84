/*
 * Builds the editor's popup menu, acts on the item picked and runs the dialogs that follow from
 * it. build() numbers the items from separate ranges and notes the user presets it listed;
 * choose() turns a number back into an action through the same ranges and that list, so build()
 * has to run before choose() gets a user preset's number. Loading reads a file into a copy of the
 * processor's values and hands them over once the file is accepted. Dialogs share one owning
 * pointer and answer later through callbacks, which check a weak reference to the menu first.
 */
#include "EditorMenu.h"

#include "EditorSizeSetting.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFile.h"

#include <algorithm>
#include <utility>

namespace lumenfold
{
namespace
{
const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
const juce::String productName = "lumenfold";

// Only the plug-in's own presets (under 1 KB) are worth opening just to list and tick them.
constexpr juce::int64 largestFileReadForTicking = 64 * 1024;
} // namespace

// The processor is held by reference, so it has to outlive the menu.
EditorMenu::EditorMenu (OrvanelAudioProcessor& processorToUse, SizeChoice sizeChoice)
    : processor (processorToUse), size (std::move (sizeChoice))
{
}

EditorMenu::~EditorMenu() = default;

juce::PopupMenu EditorMenu::build()
{
    juce::PopupMenu menu;

    menu.addSectionHeader ("Factory presets");
    const auto& factory = presets::factoryPresets();

    for (size_t i = 0; i < factory.size(); ++i)
        menu.addItem ((int) i + firstFactoryPreset, factory[i].name, true, processor.holdsValues (factory[i].values));

    menu.addSectionHeader ("User presets");
    listedUserPresets.clear();

    // What was read of the files listed last time; files no longer listed are forgotten.
    const auto readBefore = std::exchange (valuesOfFiles, {});

    for (auto& preset : userFolder.list())
    {
        // Also puts the file's entry back into valuesOfFiles, which the exchange above left empty.
        const auto values = valuesIn (preset.file, readBefore);

        // The factory presets installed into the user's folder (as the Linux build's main command
        // does) are listed once, above.
        const auto isInstalledFactoryPreset = std::any_of (factory.begin(), factory.end(), [&] (const auto& fromFactory)
        {
            // Name and values must both match: a user's preset that borrows a factory name but
            // holds other values stays in the list, and so does a file whose values could not be
            // read.
            return values && fromFactory.name.equalsIgnoreCase (preset.name)
                && *values == processor.valuesAsHeld (fromFactory.values);
        });

        if (isInstalledFactoryPreset)
            continue;

        // The number is taken before the push, so it equals 1000 plus the preset's index: the
        // first one listed gets 1000, the next 1001. Files skipped above use up no number.
        menu.addItem ((int) listedUserPresets.size() + firstUserPreset, preset.name, true, values && processor.holdsValues (*values));
        listedUserPresets.push_back (std::move (preset));
    }

    // The negative numbers here and below belong to plain, disabled lines; no branch of choose()
    // matches them.
    if (listedUserPresets.empty())
        menu.addItem (-1, "None saved yet", false);

    menu.addItem (savePresetItem, "Save preset" + ellipsis);
    menu.addItem (loadPresetFileItem, "Load preset file" + ellipsis);

    menu.addSectionHeader ("Size");
    const auto currentSize = size.current();

    // The percentage is part of the number, so 75 % becomes item 3075 and choose() gets 75 back by
    // subtracting the base.
    for (auto percentage : EditorSizeSetting::percentages)
        menu.addItem (sizeItemBase + percentage, juce::String (percentage) + " %", size.fits (percentage), percentage == currentSize);

    if (! size.takenAtOnce())
        menu.addItem (-2, "Applies the next time the editor opens", false);

    // Last, so that the places the keys reach above stay where musicians know them.
    menu.addSectionHeader ("Quality");

    for (size_t i = 0; i < qualityNames.size(); ++i)
        menu.addItem (qualityItemBase + (int) i, qualityNames[i].inMenu, true, qualityNames[i].quality == processor.getQuality());

    return menu;
}

void EditorMenu::showAt (juce::Point<int> screenPosition)
{
    // No target component: the menu would take the editor's own scale (a half by default) and
    // come out too small to read.
    const auto options = juce::PopupMenu::Options()
                             .withTargetScreenArea ({ screenPosition.x, screenPosition.y, 1, 1 })
                             .withMinimumWidth (160);

    // The call returns before anything is picked, so the menu object may be gone by the time the
    // answer comes. An answer of 0 means the menu was dismissed.
    build().showMenuAsync (options, [weakThis = juce::WeakReference<EditorMenu> (this)] (int itemId)
    {
        if (weakThis != nullptr && itemId != 0)
            weakThis->choose (itemId);
    });
}

// Tests the ranges from the lowest up. Item 1002 gives factory index 1001, past the end of the
// factory list as long as that has fewer than 1000 entries, and then user index 2, the third
// preset listed.
void EditorMenu::choose (int itemId)
{
    const auto& factory = presets::factoryPresets();
    // For a number below the base the cast wraps to a huge index, which is why the branches
    // compare itemId with the base before using the index.
    const auto factoryIndex = (size_t) (itemId - firstFactoryPreset);
    const auto userIndex = (size_t) (itemId - firstUserPreset);

    if (itemId >= firstFactoryPreset && factoryIndex < factory.size())
        processor.setValuesAsOneEdit (factory[factoryIndex].values);
    else if (itemId >= firstUserPreset && userIndex < listedUserPresets.size())
    {
        const auto& preset = listedUserPresets[userIndex];
        const auto refusal = loadPresetFile (preset.file);

        if (refusal.isNotEmpty())
            tell ("The preset \"" + preset.name + "\" was not loaded: " + refusal + ".");
    }
    else if (itemId == savePresetItem)
        askForPresetName();
    else if (itemId == loadPresetFileItem)
        askForPresetFile();
    else if (itemId >= qualityItemBase && itemId < qualityItemBase + (int) qualityNames.size())
        processor.setQuality (qualityNames[(size_t) (itemId - qualityItemBase)].quality);
    else if (EditorSizeSetting::isOffered (itemId - sizeItemBase) && size.fits (itemId - sizeItemBase))
        size.choose (itemId - sizeItemBase);
}

// A file can be refused twice over: as a preset file, or for the plug-in state inside it. Both
// ways return before the processor is touched.
juce::String EditorMenu::loadPresetFile (const juce::File& file)
{
    const auto reading = presets::readPresetFile (file);

    if (reading.refusal.isNotEmpty())
        return reading.refusal;

    // A copy for the reader to fill in; when the state is refused, the copy is dropped with
    // whatever was written to it.
    auto values = processor.currentValues();
    const auto refusal = processor.readValuesOfState (reading.pluginState.getData(), reading.pluginState.getSize(), values);

    if (refusal.isNotEmpty())
        return "its state was refused: " + refusal;

    processor.setValuesAsOneEdit (values);
    return {};
}

// Does not ask about an existing file of that name; askForPresetName() and replaceOrKeep() settle
// that before they call it.
juce::String EditorMenu::savePreset (const juce::String& name)
{
    juce::MemoryBlock state;
    processor.getPresetState (state);
    return userFolder.save (name, presets::presetFileHolding (state));
}

std::optional<EngineParameters> EditorMenu::valuesIn (const juce::File& file, const std::map<juce::String, ValuesOfFile>& readBefore)
{
    const auto stamp = presets::stampOfRegularFile (file);

    // Checked before the file is opened: one of 65,537 bytes is not read here, so it is listed
    // without a tick but can still be chosen.
    if (! stamp.has_value() || stamp->size > largestFileReadForTicking)
        return std::nullopt;

    // A file is read again only once it has changed.
    const auto key = file.getFullPathName();

    // An entry without values counts as known too, so a refused file is not parsed again at each
    // opening of the menu. The entry is copied into the new map to be there next time.
    if (const auto known = readBefore.find (key); known != readBefore.end() && known->second.stamp == *stamp)
        return (valuesOfFiles[key] = known->second).values;

    const auto reading = presets::readPresetFile (file);
    std::optional<EngineParameters> values = processor.currentValues();

    if (reading.refusal.isNotEmpty()
        || processor.readValuesOfState (reading.pluginState.getData(), reading.pluginState.getSize(), *values).isNotEmpty())
        values.reset();

    // The stamp dates from before the reading. If the file changed in between, the next stamp
    // differs from this one and the file is read again.
    valuesOfFiles[key] = { *stamp, values };
    return values;
}

// Shows a dialog and returns at once; onResult gets the number of the button pressed. A dialog
// still open is destroyed, since the new one takes its place in the owning pointer.
void EditorMenu::showDialog (std::unique_ptr<juce::AlertWindow> window, std::function<void (int)> onResult)
{
    // Kept to recognise the window in the callback, after ownership has moved to the member.
    auto* shown = window.get();
    dialog = std::move (window);

    // The callback may come after the editor (and this menu) is gone, when the host closes the
    // window with the dialog open.
    shown->enterModalState (true, juce::ModalCallbackFunction::create (
        [weakThis = juce::WeakReference<EditorMenu> (this), shown, onResult = std::move (onResult)] (int result)
        {
            // A dialog that has since been replaced must not deliver its answer.
            if (weakThis == nullptr || weakThis->dialog.get() != shown)
                return;

            // Moved to a local so that the window and its text field live until onResult is done,
            // and so that onResult can open another dialog in the emptied member.
            auto finished = std::move (weakThis->dialog);
            finished->setVisible (false);

            if (onResult != nullptr)
                onResult (result);
        }), false);
}

void EditorMenu::askForPresetName()
{
    auto window = std::make_unique<juce::AlertWindow> ("Save preset", "A name for the preset:", juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("name", {}, {});
    window->addButton ("Save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    auto* nameField = window->getTextEditor ("name");

    // Capturing this and the bare field pointer works because showDialog() runs the function after
    // checking that the menu exists and while it still holds the window.
    showDialog (std::move (window), [this, nameField] (int result)
    {
        const auto name = nameField->getText().trim();

        // An empty name, or one of spaces alone, ends the dialog like Cancel, without a message.
        if (result == 0 || name.isEmpty())
            return;

        if (const auto file = userFolder.fileFor (name); file.existsAsFile())
            replaceOrKeep (name, file);
        else if (const auto problem = savePreset (name); problem.isNotEmpty())
            tell ("The preset was not saved: " + problem + ".");
    });
}

void EditorMenu::replaceOrKeep (const juce::String& name, const juce::File& file)
{
    // Named by its file: names that differ only in what a file name cannot hold share one.
    auto window = std::make_unique<juce::AlertWindow> ("Save preset", "The preset file \"" + file.getFileName()
                                                                          + "\" exists already. Replace it?",
                                                       juce::MessageBoxIconType::QuestionIcon);
    window->addButton ("Replace", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The name is captured by value, as the answer comes after this function and its caller have
    // returned.
    showDialog (std::move (window), [this, name] (int result)
    {
        if (result != 0)
            if (const auto problem = savePreset (name); problem.isNotEmpty())
                tell ("The preset was not saved: " + problem + ".");
    });
}

void EditorMenu::askForPresetFile()
{
    // The framework's own chooser on Linux looks and behaves the same under every desktop and
    // host; Windows users get the system's.
   #if JUCE_WINDOWS
    constexpr bool systemChooser = true;
   #else
    constexpr bool systemChooser = false;
   #endif
    // Held in a member because the chooser has to stay alive until its asynchronous answer
    // arrives.
    fileChooser = std::make_unique<juce::FileChooser> ("Load preset file", userFolder.location(), "*.vstpreset", systemChooser);

    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [weakThis = juce::WeakReference<EditorMenu> (this)] (const juce::FileChooser& chooser)
    {
        const auto file = chooser.getResult();

        // A cancelled chooser gives an empty file, which is not worth a message.
        if (weakThis == nullptr || file == juce::File())
            return;

        if (const auto refusal = weakThis->loadPresetFile (file); refusal.isNotEmpty())
            weakThis->tell ("\"" + file.getFileName() + "\" was not loaded: " + refusal + ".");
    });
}

// Passes no result function, as closing the message has no consequence; Return and Escape both
// press OK.
void EditorMenu::tell (const juce::String& message)
{
    auto window = std::make_unique<juce::AlertWindow> (productName, message, juce::MessageBoxIconType::WarningIcon);
    window->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
    showDialog (std::move (window), nullptr);
}
} // namespace lumenfold
