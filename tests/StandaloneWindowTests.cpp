/*  The editor in a real window: the standalone app runs on the virtual display this test is
    started on, and a screenshot of the display must show the editor's background and its
    centre knob. LUMENFOLD_WRITE_SCREENSHOT=path also saves the editor's part of it. */

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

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
} // namespace
