/*  The editor on a real display (the virtual one this program runs on): what a screen reader
    finds through the framework's accessibility interface, and keys typed into the editor's window
    as a host shows it, through the built VST3 module. */

#include "DisplayHelpers.h"
#include "EditorParts.h"
#include "PictureDifferences.h"
#include "ProcessorHelpers.h"
#include "PrivateHome.h"
#include "ProgramRun.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace
{
using namespace lumenfold::test;

class Editor : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();

        // Screen readers see a window's components only once it is on the screen, laid out.
        editor->addToDesktop (0);
        editor->setVisible (true);
        paint();
    }
};

TEST_F (Editor, ScreenReadersMeetTheKnobsInTheParametersOrderWithTheirCaptionsAndValueTexts)
{
    setParameter (processor, "glitterTone", 0.37f);
    auto* editorHandler = editor->getAccessibilityHandler();
    ASSERT_NE (editorHandler, nullptr);

    // The knobs, in the order a screen reader walks through the editor; the captions are not
    // read a second time, the title and the credit are.
    std::vector<juce::AccessibilityHandler*> knobs;
    juce::StringArray others;

    for (auto* child : editorHandler->getChildren())
    {
        if (child->getRole() == juce::AccessibilityRole::slider)
            knobs.push_back (child);
        else if (auto* text = child->getTextInterface())
            others.add (text->getText ({ 0, text->getTotalNumCharacters() }));
        else
            others.add (child->getTitle());
    }

    ASSERT_EQ (knobs.size(), lumenfold::parameterTable.size());

    for (size_t row = 0; row < knobs.size(); ++row)
    {
        const auto& parameter = lumenfold::parameterTable[row];
        auto* value = knobs[row]->getValueInterface();
        SCOPED_TRACE (parameter.id);
        ASSERT_NE (value, nullptr);

        EXPECT_EQ (knobs[row]->getTitle(), juce::String (parameter.name));
        EXPECT_EQ (value->getCurrentValueAsString(), processor.valueTreeState.getParameter (parameter.id)->getCurrentValueAsText());
        EXPECT_DOUBLE_EQ (value->getCurrentValue(), (double) valueOf (processor, parameter.id));
        EXPECT_DOUBLE_EQ (value->getRange().getMaximumValue(), 1.0);
        EXPECT_NEAR (value->getRange().getInterval(), 0.01, 1.0e-7);
        EXPECT_FALSE (others.contains (parameter.name)) << "the caption is read out apart from its knob";
    }

    EXPECT_EQ (knobs[3]->getValueInterface()->getCurrentValueAsString(), "0.37");

    // A value a screen reader sets reaches the host as one gesture.
    const HostEars host (processor);
    knobs[4]->getValueInterface()->setValueAsString ("0.8");

    EXPECT_FLOAT_EQ (valueOf (processor, "time"), 0.8f);
    EXPECT_EQ (host.gestures, (std::vector<std::string> { "begin 4", "end 4" }));
    EXPECT_EQ (knobs[4]->getValueInterface()->getCurrentValueAsString(), "0.80");
}

TEST_F (Editor, ScreenReadersAreToldOfTheMenuAndMeetItsItemsWhenAKeyOpensIt)
{
    EXPECT_EQ (editor->getDescription(), "Right-click the background, or press Shift+F10, for presets and size");

    EXPECT_TRUE (editor->keyPressed (juce::KeyPress (juce::KeyPress::F10Key, juce::ModifierKeys::shiftModifier, 0)));

    // The menu is a window of its own, which screen readers meet as a menu of items.
    juce::AccessibilityHandler* menu = nullptr;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* handler = desktop.getComponent (i)->getAccessibilityHandler(); handler != nullptr && handler->getRole() == juce::AccessibilityRole::popupMenu)
            menu = handler;

    ASSERT_NE (menu, nullptr);
    juce::StringArray items;

    for (auto* item : menu->getChildren())
        if (item->getRole() == juce::AccessibilityRole::menuItem)
            items.add (item->getTitle());

    for (const auto* expected : { "Clear Light", "Dark Hall", "Everything", "75 %", "150 %" })
        EXPECT_TRUE (items.contains (expected)) << expected << " in " << items.joinIntoString (", ");

    EXPECT_TRUE (items.contains ("Save preset" + juce::String::fromUTF8 ("\xe2\x80\xa6")));
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST_F (Editor, TheKnobWithTheKeyboardFocusShowsItOnceTheKeyboardIsUsed)
{
    const auto picture = [this] { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); };
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto untouched = picture();

    // A new editor's first knob has the keyboard focus, which is not shown while nobody uses the keyboard.
    auto* impression = findKnob (*editor, "impression");
    impression->grabKeyboardFocus();
    ASSERT_TRUE (impression->hasKeyboardFocus (false));
    EXPECT_EQ (differencesBetween (untouched, picture()).count, 0);

    // Tab, the keyboard user's first key: the next knob has the focus and shows it, in its own bounds.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
    auto* tone = findKnob (*editor, "impression tone");
    ASSERT_TRUE (tone->hasKeyboardFocus (false));
    const auto [marked, count] = differencesBetween (untouched, picture());
    EXPECT_GT (count, 400) << "a ring the eye finds at once";
    EXPECT_TRUE (tone->getBounds().contains (marked)) << marked.toString();

    // An arrow key turns the knob; the mark stays, on the knob with the focus.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_FLOAT_EQ (valueOf (processor, "tone"), 0.26f);
    EXPECT_TRUE (tone->getBounds().contains (differencesBetween (untouched, picture()).area));

    // A press of the mouse on the ground hides the mark; the knob keeps the focus.
    const auto ground = juce::Point<float> (5.0f, 5.0f);
    const auto now = juce::Time::currentTimeMillis();
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, ground,
                            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, ground, {}, 0.0f, 0.0f, now + 10);
    EXPECT_TRUE (tone->hasKeyboardFocus (false));
    setParameter (processor, "tone", 0.25f);
    EXPECT_EQ (differencesBetween (untouched, picture()).count, 0);

    // Shift+Tab goes back, and shows the mark again.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_TRUE (impression->hasKeyboardFocus (false));
    EXPECT_TRUE (impression->getBounds().contains (differencesBetween (untouched, picture()).area));
}

/** The value --list prints for a parameter, by its name. */
float listedValue (const std::string& listing, const std::string& name)
{
    std::istringstream lines (listing);

    for (std::string line; std::getline (lines, line);)
        if (line.rfind (name + "  ", 0) == 0)
            return std::stof (line.substr (18));

    ADD_FAILURE() << "no row for " << name << " in:\n" << listing;
    return -1.0f;
}

TEST (EditorWindow, KeysTypedIntoTheHostsWindowTurnTheFocusedKnobs)
{
    const ScratchFolder scratch ("lumenfold-keys");
    const auto& folder = scratch.get();

    // The editor as lumenfold-render --edit shows it, hosted through the VST3 module; once its
    // window is closed, --list prints the values the host holds.
    BackgroundProgram editing (LUMENFOLD_RENDER_TOOL, { "--edit", "--list" }, folder);
    const auto geometry = visibleWindowGeometry ("^lumenfold$", folder);
    ASSERT_FALSE (geometry.empty()) << "the editor's window appeared";

    const auto width = geometry.at ("WIDTH"), titleBar = geometry.at ("HEIGHT") - width;
    const auto x = geometry.at ("X"), y = geometry.at ("Y") + titleBar;
    ASSERT_GT (titleBar, 0);

    // A click on the editor's ground (clear of every knob) gives the window the keyboard, and the
    // first knob in the parameters' order takes it. Keys then go to whichever knob has it.
    xdotool ({ "mousemove", juce::String (x + width / 40), juce::String (y + width / 40), "click", "1" }, folder);
    xdotool ({ "key", "--delay", "100", "End",                 // impression: to the top
               "Tab", "Prior", "Up",                            // impression tone: 0.25, +0.1, +0.01
               "Tab", "Tab", "Prior", "Right", "Down", "Left",  // shine tone: 0.1 - 0.01
               "shift+Tab", "End", "Home", "Up" }, folder);     // shine: back to 0.01

    // The framework's title bar has its close button at the right-hand end.
    xdotool ({ "mousemove", juce::String (x + width - titleBar / 2 - 2), juce::String (geometry.at ("Y") + titleBar / 2),
               "click", "1" }, folder);
    ASSERT_EQ (editing.waitForExit (std::chrono::seconds (30)), 0) << "closing the window ends the edit";

    const auto listing = editing.out();
    EXPECT_FLOAT_EQ (listedValue (listing, "impression"), 1.0f);
    EXPECT_FLOAT_EQ (listedValue (listing, "impression tone"), 0.36f);
    EXPECT_FLOAT_EQ (listedValue (listing, "shine"), 0.01f);
    EXPECT_FLOAT_EQ (listedValue (listing, "shine tone"), 0.09f);
    EXPECT_FLOAT_EQ (listedValue (listing, "scatter"), 0.0f) << "a knob no key reached stays";
}

juce::StringArray keys (const juce::String& key, int times)
{
    juce::StringArray pressed { "key", "--delay", "60" };

    for (int i = 0; i < times; ++i)
        pressed.add (key);

    return pressed;
}

TEST (EditorWindow, TheMenuSetsAPresetSavesOneAndSizesTheWindowForGood)
{
    const PrivateHome user;
    const auto& folder = user.home();
    const auto menuItem = [] (int itemsDown) { auto pressed = keys ("Down", itemsDown); pressed.add ("Return"); return pressed; };

    BackgroundProgram editing (LUMENFOLD_RENDER_TOOL, { "--edit", "--save-state", "edited.vstpreset" }, folder);
    const auto editor = EditorWindowOnScreen::find (folder);
    ASSERT_GT (editor.titleBar(), 0) << "the editor's window appeared";
    const auto frame = editor.bounds.getWidth() - 800;   // the editor at the host's scale of 1, in a thin frame
    ASSERT_GE (frame, 0);
    ASSERT_LE (frame, 4);

    // A right-click on the ground opens the menu; the ninth factory preset is "Dark Hall".
    click (editor.ground(), "3", folder);
    xdotool (menuItem (9), folder);

    // The context-menu key, with the window's keyboard: "Save preset..." follows the twelve
    // factory presets (the place of the user's, while there are none, is passed over).
    click (editor.ground(), "1", folder);
    xdotool ({ "key", "Menu" }, folder);
    xdotool (menuItem (13), folder);

    const auto dialog = visibleWindowGeometry ("^Save preset$", folder);
    ASSERT_FALSE (dialog.empty()) << "the dialog asking for the preset's name appeared";

    // The virtual display has no window manager to give the new dialog the keyboard: a click in
    // its name field does.
    click ({ dialog.at ("X") + dialog.at ("WIDTH") / 2, dialog.at ("Y") + dialog.at ("HEIGHT") * 53 / 100 }, "1", folder);
    xdotool ({ "type", "--delay", "30", "Night Walk" }, folder);
    xdotool ({ "key", "Return" }, folder);

    // Shift+F10, the other key for a context menu: the sizes follow one user preset now.
    click (editor.ground(), "1", folder);
    xdotool ({ "key", "shift+F10" }, folder);
    xdotool (menuItem (12 + 1 + 2 + 2), folder);

    std::this_thread::sleep_for (std::chrono::milliseconds (500));
    const auto shrunk = EditorWindowOnScreen::find (folder);
    EXPECT_EQ (shrunk.bounds.getWidth(), 600 + frame) << "75 % of the host's scale";
    EXPECT_EQ (shrunk.titleBar(), editor.titleBar());

    click (shrunk.closeButton(), "1", folder);
    ASSERT_EQ (editing.waitForExit (std::chrono::seconds (30)), 0) << "closing the window ends the edit";

    // The state after the edit is the factory preset's, byte for byte, as --preset loads it; the
    // saved preset is one the renderer finds among the user's and loads to the same state.
    const auto fromMenu = folder.getChildFile ("edited.vstpreset");
    ASSERT_EQ (runProgram (LUMENFOLD_RENDER_TOOL, { "--preset", "Dark Hall", "--save-state", "dark-hall.vstpreset" }, folder).exitCode, 0);
    ASSERT_EQ (runProgram (LUMENFOLD_RENDER_TOOL, { "--preset", "Night Walk", "--save-state", "night-walk.vstpreset" }, folder).exitCode, 0);
    EXPECT_TRUE (fromMenu.hasIdenticalContentTo (folder.getChildFile ("dark-hall.vstpreset")));
    EXPECT_TRUE (fromMenu.hasIdenticalContentTo (folder.getChildFile ("night-walk.vstpreset")));

    const auto listed = runProgram (LUMENFOLD_RENDER_TOOL, { "--list-presets" }, folder).out;
    const auto saved = user.userPresets().getChildFile ("Night Walk.vstpreset");
    EXPECT_NE (listed.find ("Night Walk\t" + saved.getFullPathName().toStdString()), std::string::npos) << listed;

    // Opened again, the editor keeps the size.
    BackgroundProgram reopened (LUMENFOLD_RENDER_TOOL, { "--edit" }, folder);
    const auto again = EditorWindowOnScreen::find (folder);
    EXPECT_EQ (again.bounds.getWidth(), 600 + frame);
    click (again.closeButton(), "1", folder);
    EXPECT_EQ (reopened.waitForExit (std::chrono::seconds (30)), 0);
}
} // namespace

namespace
{
TEST (EditorWindow, ARememberedSizeTooLargeForTheScreenOpensAtTheLargestThatFits)
{
    // 150 % chosen on a large screen; the host's window opened on a laptop's 1366 x 768.
    const PrivateHome user;
    const auto& folder = user.home();
    ASSERT_TRUE (user.sizeSetting().getParentDirectory().createDirectory());
    ASSERT_TRUE (user.sizeSetting().replaceWithText ("size=150\n"));

    BackgroundProgram editing (LUMENFOLD_RENDER_TOOL, { "--edit" }, folder);
    const auto editor = EditorWindowOnScreen::find (folder);
    ASSERT_GT (editor.titleBar(), 0) << "the editor's window appeared";
    const auto frame = editor.bounds.getWidth() - 600;
    EXPECT_GE (frame, 0) << "75 %: " << editor.bounds.toString();
    EXPECT_LE (frame, 4) << "75 %: " << editor.bounds.toString();
    EXPECT_LE (editor.bounds.getBottom(), 768) << "the whole window is on the screen";

    click (editor.closeButton(), "1", folder);
    EXPECT_EQ (editing.waitForExit (std::chrono::seconds (30)), 0);
    EXPECT_EQ (user.sizeSetting().loadFileAsString().trim(), juce::String ("size=150")) << "kept for the larger screen";
}
} // namespace

namespace
{
/** The whole virtual display, as a picture (ImageMagick's import). */
juce::Image screenPicture (const juce::File& folder)
{
    const auto file = folder.getChildFile ("screen.png");
    file.deleteFile();
    const auto capture = runProgram ("import", { "-window", "root", file.getFullPathName() }, folder);
    EXPECT_EQ (capture.exitCode, 0) << "import (Debian: imagemagick): " << capture.err;
    return juce::ImageFileFormat::loadFrom (file);
}

TEST (EditorWindow, TabInTheHostsWindowShowsWhichKnobHasTheKeyboard)
{
    const PrivateHome user;
    const auto& folder = user.home();
    BackgroundProgram editing (LUMENFOLD_RENDER_TOOL, { "--edit" }, folder);
    const auto window = EditorWindowOnScreen::find (folder);
    ASSERT_GT (window.titleBar(), 0) << "the editor's window appeared";
    const auto editorOrigin = window.bounds.getTopLeft().translated (0, window.titleBar());

    // A click on the ground gives the window the keyboard (the first knob takes it, unseen).
    click (window.ground(), "1", folder);
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    const auto before = screenPicture (folder);
    xdotool ({ "key", "Tab" }, folder);
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    const auto after = screenPicture (folder);
    ASSERT_TRUE (before.isValid() && after.isValid());

    const auto [changed, count] = differencesBetween (before, after);
    const auto toneKnob = OrvanelAudioProcessorEditor::controlLayouts[1].knobBounds + editorOrigin;
    EXPECT_GT (count, 400);
    EXPECT_TRUE (toneKnob.contains (changed)) << changed.toString() << " beyond " << toneKnob.toString();

    click (window.closeButton(), "1", folder);
    EXPECT_EQ (editing.waitForExit (std::chrono::seconds (30)), 0);
}
} // namespace
