/*  The editor in a real window: the standalone app runs on the virtual display this test is
    started on, and a screenshot of the display must show the editor's background and its
    centre knob. LUMENFOLD_WRITE_SCREENSHOT=path also saves the editor's part of it. The app
    also starts, from the defaults, when its saved settings have been doctored. */

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "HostileStates.h"
#include "ProgramRun.h"
#include "ScratchFolder.h"

#include <chrono>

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
/** The position and size of the app's window, from xwininfo's list of the display's windows
    (empty until it is shown). */
juce::Rectangle<int> appWindowOnScreen (const juce::File& folder)
{
    const auto tree = lumenfold::test::runProgram ("xwininfo", { "-root", "-tree" }, folder);

    // A line like: 0x200006 "lumenfold": ("lumenfold" "lumenfold")  402x258+439+283  +439+283
    for (const auto& line : juce::StringArray::fromLines (tree.out))
    {
        if (! line.contains ("\"lumenfold\": (\"lumenfold\""))
            continue;

        const auto size = line.fromLastOccurrenceOf (")", false, false).trim().upToFirstOccurrenceOf ("+", false, false);
        const auto position = line.fromLastOccurrenceOf (" +", false, false);
        return { position.upToFirstOccurrenceOf ("+", false, false).getIntValue(), position.fromFirstOccurrenceOf ("+", false, false).getIntValue(),
                 size.upToFirstOccurrenceOf ("x", false, false).getIntValue(), size.fromFirstOccurrenceOf ("x", false, false).getIntValue() };
    }

    return {};
}

TEST (StandaloneWindow, AtHalfSizeTheTitleBarAndTheNoticeStayWhole)
{
    using namespace lumenfold::test;
    ScratchFolder home ("lumenfold-standalone-half");
    const auto sizeSetting = home.get().getChildFile (".config/quillmar/lumenfold/editor.settings");
    ASSERT_TRUE (sizeSetting.getParentDirectory().createDirectory());
    ASSERT_TRUE (sizeSetting.replaceWithText ("size=50\n"));

    BackgroundProgram app ("/bin/sh", { "-c", "HOME=\"$1\" exec \"$2\"", "sh", home.get().getFullPathName(), LUMENFOLD_STANDALONE_APP },
                           home.get());
    juce::Rectangle<int> window;

    for (int attempt = 0; attempt < 40 && window.isEmpty(); ++attempt)
    {
        juce::Thread::sleep (250);
        window = appWindowOnScreen (home.get());
    }

    ASSERT_FALSE (window.isEmpty()) << "the app's window appeared";
    juce::Thread::sleep (1000);
    window = appWindowOnScreen (home.get());   // once it has taken the editor's size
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
} // namespace
