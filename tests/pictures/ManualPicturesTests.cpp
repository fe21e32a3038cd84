/*  The manual's pictures are drawn from the engine by lumenfold-pictures and committed in
    docs/pictures. They must show what the engine does now: drawn again, every picture comes
    out pixel for pixel as committed, and nothing is left over on either side. A change to the
    sound (or to the drawing) fails here until the pictures are drawn again. */

#include "ProgramRun.h"
#include "ScratchFolder.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

namespace
{
using namespace lumenfold::test;

juce::StringArray pngNamesIn (const juce::File& folder)
{
    juce::StringArray names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.png"))
        names.add (file.getFileName());

    names.sort (false);
    return names;
}

/** How many pixels differ, and by how much at most in any channel. */
std::pair<int, int> differences (const juce::Image& a, const juce::Image& b)
{
    int count = 0, largest = 0;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const auto channel = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                             std::abs (p.getBlue() - q.getBlue()) });

            if (channel > 0)
            {
                ++count;
                largest = std::max (largest, channel);
            }
        }
    }

    return { count, largest };
}

TEST (ManualPictures, AreWhatTheEngineDrawsNow)
{
    const juce::File committed (LUMENFOLD_PICTURES_DIR);
    ScratchFolder scratch ("lumenfold-pictures");

    const auto run = runProgram (LUMENFOLD_PICTURES_TOOL, { scratch.get().getFullPathName() }, scratch.get());
    ASSERT_EQ (run.exitCode, 0) << run.err;

    const auto drawn = pngNamesIn (scratch.get());
    ASSERT_GE (drawn.size(), 16) << "four figures and one per factory preset";
    EXPECT_EQ (pngNamesIn (committed), drawn) << "docs/pictures holds other pictures than the tool draws";

    for (const auto& name : drawn)
    {
        const auto now = juce::ImageFileFormat::loadFrom (scratch.get().getChildFile (name));
        const auto before = juce::ImageFileFormat::loadFrom (committed.getChildFile (name));
        ASSERT_TRUE (now.isValid() && before.isValid()) << name;
        ASSERT_EQ (now.getBounds(), before.getBounds()) << name;

        const auto [count, largest] = differences (now, before);
        EXPECT_EQ (count, 0) << name << ": " << count << " pixels differ (by up to " << largest
                             << "); draw the pictures again: build/tools/lumenfold-pictures docs/pictures";
    }
}
} // namespace
