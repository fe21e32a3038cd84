/*  The editor in a real window: the standalone app runs on the virtual display this test is
    started on, and a screenshot of the display must show the editor's background and its
    centre knob. LUMENFOLD_WRITE_SCREENSHOT=path also saves the editor's part of it. The app
    also starts, from the defaults, when its saved settings have been doctored. */

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "DisplayHelpers.h"
#include "HostileStates.h"
#include "PictureDifferences.h"
#include "ProgramRun.h"
#include "ScratchFolder.h"

#include <chrono>
#include <vector>

namespace
{
bool isNearBlack (juce::Colour c) { return c.getRed() < 48 && c.getGreen() < 48 && c.getBlue() < 48; }

bool isOffWhite (juce::Colour c)
{
    return std::abs (c.getRed() - 253) <= 4 && std::abs (c.getGreen() - 251) <= 4 && std::abs (c.getBlue() - 248) <= 4;
}

juce::Image captureDisplay (const juce::File& file)
{
    juce::ChildProcess capture;
    if (! capture.start (juce::StringArray { "import", "-window", "root", file.getFullPathName() }))
        return {};

    capture.waitForProcessToFinish (20000);
    return juce::ImageFileFormat::loadFrom (file);
}

/** The editor's area on the screen, found by the dividing bar that runs down its full height
    (400 pixels at half scale; the centre knob's ring crosses it half way) with the light ground
    on both sides. */
juce::Rectangle<int> findEditor (const juce::Image& screen)
{
    constexpr int editorSide = 400, barOffset = 197;

    auto isEditorAt = [&] (juce::Point<int> origin)
    {
        const juce::Rectangle<int> area (origin.x, origin.y, editorSide, editorSide);

        if (! screen.getBounds().contains (area))
            return false;

        for (int y = 330; y < editorSide; ++y)
            if (! isNearBlack (screen.getPixelAt (origin.x + barOffset, origin.y + y)))
                return false;

        return isOffWhite (screen.getPixelAt (origin.x + 1, origin.y + 1))
            && isOffWhite (screen.getPixelAt (origin.x + 347, origin.y + 380));
    };

    for (int x = barOffset; x < screen.getWidth(); ++x)
    {
        int runStart = 0;

        for (int y = 0; y < screen.getHeight(); ++y)
        {
            if (! isNearBlack (screen.getPixelAt (x, y)))
            {
                runStart = y + 1;
                continue;
            }

            // Below the window the desktop may be dark too, so only the top of the bar counts.
            const juce::Point<int> origin (x - barOffset, runStart);

            if (y - runStart + 1 == 90 && runStart > 0 && isEditorAt (origin))
                return { origin.x, origin.y, editorSide, editorSide };
        }
    }

    return {};
}

TEST (StandaloneWindow, ShowsTheEditorWithItsBackgroundAndCentreKnob)
{
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()) << "needs a display";

    juce::ChildProcess app;
    ASSERT_TRUE (app.start (LUMENFOLD_STANDALONE_APP, 0));

    const auto screenshot = juce::File::createTempFile (".png");
    juce::Image screen;
    juce::Rectangle<int> editor;

    for (int attempt = 0; attempt < 40 && editor.isEmpty(); ++attempt)
    {
        juce::Thread::sleep (500);
        screen = captureDisplay (screenshot);

        if (screen.isValid())
            editor = findEditor (screen);
    }

    app.kill();
    screenshot.deleteFile();

    if (editor.isEmpty() && screen.isValid())
    {
        // Keep what the display showed, for whoever looks into the failure.
        const auto keep = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumenfold-window-test.png");
        keep.deleteFile();
        juce::FileOutputStream stream (keep);
        juce::PNGImageFormat().writeImageToStream (screen, stream);
        ADD_FAILURE() << "the display as captured: " << keep.getFullPathName();
    }

    ASSERT_FALSE (editor.isEmpty()) << "no editor on the display";

    auto at = [&] (int x, int y) { return screen.getPixelAt (editor.getX() + x, editor.getY() + y); };

    // The background's light ground, and the centre knob at its default of one half, drawn
    // with the colours swapped: light on its left half, dark on its right half.
    EXPECT_TRUE (isOffWhite (at (1, 1)));
    EXPECT_TRUE (isOffWhite (at (215, 210))) << at (215, 210).toDisplayString (false);
    EXPECT_TRUE (isNearBlack (at (236, 210))) << at (236, 210).toDisplayString (false);

    const auto savePath = juce::SystemStats::getEnvironmentVariable ("LUMENFOLD_WRITE_SCREENSHOT", {});
    if (savePath.isNotEmpty())
    {
        juce::File target (savePath);
        target.deleteFile();
        juce::FileOutputStream stream (target);
        juce::PNGImageFormat().writeImageToStream (screen.getClippedImage (editor), stream);
    }
}

/** The app's settings file as the framework writes it, with these values. */
std::string settingsFile (const std::string& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + values + "</PROPERTIES>\n";
}

std::string repeated (const std::string& text, int times)
{
    std::string result;
    result.reserve (text.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

TEST (StandaloneWindow, StartsFromTheDefaultsWhenItsSavedSettingsAreRefused)
{
    using namespace lumenfold::test;
    ASSERT_TRUE (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()) << "needs a display";

    const auto nested = darkHallNested (100'000);
    const auto nestedState = juce::MemoryBlock (nested.data(), nested.size()).toBase64Encoding();

    struct Case { const char* name; std::string file; bool putAside; };
    const Case cases[] {
        { "the file nested 100,000 deep", settingsFile (repeated ("<a>", 100'000) + repeated ("</a>", 100'000)), true },
        { "a plug-in state nested 100,000 deep", settingsFile ("  <VALUE name=\"filterState\" val=\"" + nestedState.toStdString() + "\"/>\n"), false },
        { "an audio set-up nested 40,000 deep",
          settingsFile ("  <VALUE name=\"audioSetup\" val=\"" + repeated ("&lt;a&gt;", 40'000) + repeated ("&lt;/a&gt;", 40'000) + "\"/>\n"), false },
        { "a file of 2 MB", settingsFile (repeated ("  <VALUE name=\"x\" val=\"y\"/>\n", 70'000)), true },
    };

    for (const auto& [name, contents, putAside] : cases)
    {
        ScratchFolder home ("lumenfold-standalone-settings");
        const auto settings = home.get().getChildFile (".config/lumenfold.settings");
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());
        ASSERT_TRUE (settings.replaceWithText (contents));

        BackgroundProgram app ("/bin/sh", { "-c", "HOME=\"$1\" exec \"$2\" 2>&1", "sh", home.get().getFullPathName(), LUMENFOLD_STANDALONE_APP },
                               home.get());
        app.waitForExit (std::chrono::seconds (5));
        EXPECT_TRUE (app.stillRunning()) << name << ": the app did not keep running\n" << app.out();

        if (putAside)
        {
            EXPECT_FALSE (settings.exists()) << name;
            EXPECT_TRUE (settings.withFileExtension ("settings.refused").existsAsFile()) << name;
            EXPECT_NE (app.out().find ("lumenfold: The saved settings in " + settings.getFullPathName().toStdString() + " were refused"),
                       std::string::npos) << name << ": " << app.out();
        }
    }
}
/** The positions and sizes of the app's windows with that title, from xwininfo's list of the
    display's windows, the one on top first. */
std::vector<juce::Rectangle<int>> appWindowsOnScreen (const juce::File& folder, const juce::String& title = "lumenfold")
{
    const auto tree = lumenfold::test::runProgram ("xwininfo", { "-root", "-tree" }, folder);
    std::vector<juce::Rectangle<int>> windows;

    // A line like: 0x200006 "lumenfold": ("lumenfold" "lumenfold")  402x458+439+283  +439+283
    for (const auto& line : juce::StringArray::fromLines (tree.out))
    {
        if (! line.contains ("\"" + title + "\": (\"lumenfold\""))
            continue;

        const auto size = line.fromLastOccurrenceOf (")", false, false).trim().upToFirstOccurrenceOf ("+", false, false);
        const auto position = line.fromLastOccurrenceOf (" +", false, false);
        windows.push_back ({ position.upToFirstOccurrenceOf ("+", false, false).getIntValue(), position.fromFirstOccurrenceOf ("+", false, false).getIntValue(),
                             size.upToFirstOccurrenceOf ("x", false, false).getIntValue(), size.fromFirstOccurrenceOf ("x", false, false).getIntValue() });
    }

    return windows;
}

/** The app's main window (empty until it is shown). */
juce::Rectangle<int> appWindowOnScreen (const juce::File& folder)
{
    const auto windows = appWindowsOnScreen (folder);
    return windows.empty() ? juce::Rectangle<int>() : windows.back();
}

/** The app run with a home of its own, its main window on the screen once it has taken the
    editor's size (empty if it never appeared). */
struct RunningApp
{
    explicit RunningApp (const juce::File& home)
        : app ("/bin/sh", { "-c", "HOME=\"$1\" exec \"$2\"", "sh", home.getFullPathName(), LUMENFOLD_STANDALONE_APP }, home)
    {
        for (int attempt = 0; attempt < 40 && window.isEmpty(); ++attempt)
        {
            juce::Thread::sleep (250);
            window = appWindowOnScreen (home);
        }

        juce::Thread::sleep (1000);
        window = appWindowOnScreen (home);
    }

    lumenfold::test::BackgroundProgram app;
    juce::Rectangle<int> window;
};

TEST (StandaloneWindow, AtHalfSizeTheTitleBarAndTheNoticeStayWhole)
{
    using namespace lumenfold::test;
    ScratchFolder home ("lumenfold-standalone-half");
    const auto sizeSetting = home.get().getChildFile (".config/quillmar/lumenfold/editor.settings");
    ASSERT_TRUE (sizeSetting.getParentDirectory().createDirectory());
    ASSERT_TRUE (sizeSetting.replaceWithText ("size=50\n"));

    const RunningApp running (home.get());
    const auto window = running.window;
    ASSERT_FALSE (window.isEmpty()) << "the app's window appeared";
    const auto screen = captureDisplay (home.get().getChildFile ("screen.png"));
    ASSERT_TRUE (screen.isValid()) << "import (Debian: imagemagick)";

    // As wide as at 100 % (the editor's 400 pixels and a frame of one), so that the title and
    // its "Options" button, and the notice with its button, have the room they have there.
    EXPECT_EQ (window.getWidth(), 402);

    // The editor, 200 pixels wide, at the bottom in the middle, the window's ground beside it;
    // above it the notice, across the whole window.
    const auto editor = juce::Rectangle<int> (200, 200).withCentre ({ window.getCentreX(), window.getBottom() - 101 });
    const auto at = [&] (int x, int y) { return screen.getPixelAt (x, y); };
    EXPECT_TRUE (isOffWhite (at (editor.getX() + 3, editor.getY() + 3))) << at (editor.getX() + 3, editor.getY() + 3).toDisplayString (false);
    EXPECT_FALSE (isOffWhite (at (editor.getX() - 4, editor.getY() + 3)));
    EXPECT_FALSE (isOffWhite (at (editor.getRight() + 3, editor.getY() + 3))) << window.toString() << " " << editor.toString();

    const auto noticeRow = editor.getY() - 4;
    const auto isNotice = [] (juce::Colour c) { return c.getRed() > 240 && c.getGreen() > 240 && c.getBlue() > 190 && c.getBlue() < 225; };
    EXPECT_TRUE (isNotice (at (window.getX() + 3, noticeRow))) << at (window.getX() + 3, noticeRow).toDisplayString (false);
    EXPECT_TRUE (isNotice (at (window.getCentreX() + 60, noticeRow))) << at (window.getCentreX() + 60, noticeRow).toDisplayString (false);
}
TEST (StandaloneWindow, MenusAndDialogsLeaveNothingOfThemselvesBehind)
{
    using namespace lumenfold::test;
    ScratchFolder home ("lumenfold-standalone-repaint");
    const auto& folder = home.get();
    const auto damaged = folder.getChildFile ("damaged.vstpreset");
    ASSERT_TRUE (damaged.replaceWithText ("not a preset"));

    const RunningApp running (folder);
    const auto window = running.window;
    ASSERT_FALSE (window.isEmpty()) << "the app's window appeared";
    const auto editor = juce::Rectangle<int> (window.getX() + 1, window.getBottom() - 401, 400, 400);
    const auto ground = editor.getTopLeft().translated (12, 12);
    const auto away = juce::String (window.getRight() + 100);
    const auto picture = [&] (const char* name) { return captureDisplay (folder.getChildFile (name)); };
    const auto openMenuAndPick = [&] (int itemsDown)
    {
        // The menu is taller than the room below the pointer on this screen, so it opens over
        // the pointer, whose item would be the keys' start: the pointer leaves it first.
        xdotool ({ "mousemove", juce::String (ground.x), juce::String (ground.y), "click", "3", "sleep", "0.7",
                   "mousemove", away, away, "sleep", "0.2" }, folder);
        juce::StringArray keys { "key", "--delay", "60" };
        for (int i = 0; i < itemsDown; ++i)
            keys.add ("Down");
        keys.add ("Return");
        xdotool (keys, folder);
    };

    // A preset from the menu: once the menu has closed, the editor shows what it shows after
    // the pointer has passed over it (which redraws whatever was left over).
    openMenuAndPick (9);   // "Dark Hall"
    juce::Thread::sleep (400);
    xdotool ({ "mousemove", away, away }, folder);
    const auto afterTheMenu = picture ("menu-closed.png");
    xdotool ({ "mousemove", juce::String (editor.getX() + 5), juce::String (editor.getCentreY()), "sleep", "0.2",
               "mousemove", juce::String (editor.getRight() - 5), juce::String (editor.getCentreY()), "sleep", "0.2",
               "mousemove", away, away }, folder);
    juce::Thread::sleep (400);
    const auto redrawn = picture ("redrawn.png");
    ASSERT_TRUE (afterTheMenu.isValid() && redrawn.isValid()) << "import (Debian: imagemagick)";
    EXPECT_EQ (differencesBetween (afterTheMenu, redrawn, editor).count, 0) << "the menu's picture stayed on the editor";

    // A damaged preset file chosen in the file chooser: the refusal shows over the editor, and
    // around it nothing is left of the chooser.
    openMenuAndPick (14);   // "Load preset file..."
    juce::Thread::sleep (1500);
    const auto chooser = appWindowsOnScreen (folder, "Load preset file");
    ASSERT_EQ (chooser.size(), 1u) << "the file chooser appeared";
    const auto fileBox = chooser[0].getRelativePoint (0.5f, 1.0f).translated (10, -63);
    xdotool ({ "mousemove", juce::String (fileBox.x), juce::String (fileBox.y), "click", "1", "sleep", "0.3", "key", "ctrl+a" }, folder);
    xdotool ({ "type", "--delay", "20", damaged.getFullPathName() }, folder);
    xdotool ({ "key", "--delay", "500", "Return", "Return" }, folder);   // into its folder, then open it
    juce::Thread::sleep (1500);
    xdotool ({ "mousemove", away, away }, folder);

    EXPECT_TRUE (appWindowsOnScreen (folder, "Load preset file").empty()) << "the chooser closed";
    const auto windows = appWindowsOnScreen (folder);
    ASSERT_EQ (windows.size(), 2u) << "the refusal's message over the app's window";
    const auto message = windows.front();
    const auto withTheMessage = picture ("message.png");
    ASSERT_TRUE (withTheMessage.isValid());

    // Redrawn in pieces around the message, the scaled background may come out a step apart
    // along the odd column (a few hundred pixels); a chooser left over would be all of them.
    juce::RectangleList<int> aroundTheMessage (editor.getIntersection (chooser[0]));
    aroundTheMessage.subtract (message);
    int leftOver = 0, all = 0;

    for (const auto& area : aroundTheMessage)
    {
        leftOver += differencesBetween (redrawn, withTheMessage, area).count;
        all += area.getWidth() * area.getHeight();
    }

    ASSERT_GT (all, 20'000) << "the chooser covered the editor";
    EXPECT_LT (leftOver, all / 100) << "pixels of the chooser stayed on the editor, around the message at " << message.toString();
}
} // namespace
