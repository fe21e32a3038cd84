/*
 * Checks the embedded resources and the drawing of the two look-and-feel classes without opening
 * an editor. The resource tests hold the compiled-in data against the files on disk, then decode
 * the pictures and load the font. The drawing tests paint a knob or a label into an off-screen
 * image and read its pixels back. Knob samples are taken clear of blended edges, because the
 * colours are compared exactly.
 */
#include "editor/CustomLookAndFeel.h"
#include "editor/PluginEditor.h"
#include "ProcessorHelpers.h"
#include "BinaryData.h"

#include <gtest/gtest.h>

namespace
{
using namespace lumenfold::test;

constexpr float pi = juce::MathConstants<float>::pi;
const juce::Colour nearBlack { 0xff121212 };
const juce::Colour offWhite { 0xfffdfbf8 };

juce::File resourceFile (const char* name)
{
    // The macro must name the directory that holds the resource files, which are looked up by file
    // name (bg-c.png), not by BinaryData identifier (bgc_png).
    return juce::File (LUMENFOLD_RESOURCES_DIR).getChildFile (name);
}

/** Draws one knob of a square area at a value with the editor's full-turn range. */
template <typename LookAndFeel>
juce::Image drawKnob (LookAndFeel& lookAndFeel, int side, double value)
{
    juce::Slider slider;
    // With a range of 0 to 1 the value equals its proportion of the range, so the same number can
    // be passed below as the slider position.
    slider.setRange (0.0, 1.0);
    slider.setValue (value, juce::dontSendNotification);

    // The image starts fully transparent, so an alpha of 0 read back later means that nothing was
    // drawn at that point.
    juce::Image image (juce::Image::ARGB, side, side, true);
    juce::Graphics g (image);
    // The turn runs clockwise from pi (six o'clock) to 3 pi (six o'clock again). A value of 0.5
    // therefore ends at 2 pi, twelve o'clock, after sweeping the left half.
    lookAndFeel.drawRotarySlider (g, 0, 0, side, side, (float) value, pi, 3.0f * pi, slider);
    return image;
}

/** The colour at a distance from the centre of a square image, in a direction clockwise from
    twelve o'clock. */
juce::Colour colourAt (const juce::Image& image, float distance, float angle)
{
    const auto centre = (float) image.getWidth() * 0.5f;
    // A pixel's centre lies half a unit past its index, hence the 0.5. For side 120, distance 44
    // and angle 0.7, x is 60 + 28.3 - 0.5 = 87.8, so column 88 is read. The cosine is subtracted
    // because y grows downwards.
    return image.getPixelAt (juce::roundToInt (centre + distance * std::sin (angle) - 0.5f),
                             juce::roundToInt (centre - distance * std::cos (angle) - 0.5f));
}

//==============================================================================
TEST (Resources, CountsAreTheFileSizesAndThePicturesDecode)
{
    const std::tuple<const char*, const char*, int> resources[] {
        { "font.ttf", BinaryData::font_ttf, BinaryData::font_ttfSize },
        { "bg-og.png", BinaryData::bgog_png, BinaryData::bgog_pngSize },
        { "bg-raw.png", BinaryData::bgraw_png, BinaryData::bgraw_pngSize },
        { "bg-c.png", BinaryData::bgc_png, BinaryData::bgc_pngSize },
        { "bg-fun.png", BinaryData::bgfun_png, BinaryData::bgfun_pngSize },
    };

    for (const auto& [name, data, size] : resources)
    {
        juce::MemoryBlock onDisk;
        // A file that cannot be read ends the test here, since there would be nothing to compare
        // the embedded bytes with.
        ASSERT_TRUE (resourceFile (name).loadFileAsData (onDisk)) << name;
        EXPECT_EQ ((size_t) size, onDisk.getSize()) << name;
        EXPECT_EQ (std::memcmp (data, onDisk.getData(), onDisk.getSize()), 0) << name;
    }

    for (auto [data, size, hasAlpha] : { std::tuple { BinaryData::bgog_png, BinaryData::bgog_pngSize, false },
                                         { BinaryData::bgraw_png, BinaryData::bgraw_pngSize, true },
                                         { BinaryData::bgc_png, BinaryData::bgc_pngSize, true },
                                         { BinaryData::bgfun_png, BinaryData::bgfun_pngSize, false } })
    {
        const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        // Data that does not decode gives an invalid image, so the test stops before asking for
        // its size.
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), 800);
        EXPECT_EQ (image.getHeight(), 800);
        EXPECT_EQ (image.hasAlphaChannel(), hasAlpha);
    }
}

TEST (Resources, BackgroundFitsItsDescription)
{
    const auto image = juce::ImageFileFormat::loadFrom (BinaryData::bgog_png, (size_t) BinaryData::bgog_pngSize);
    ASSERT_TRUE (image.isValid());

    // The ground in a corner, the split over the full height, the dark half-disc and its
    // largest dot under the centre knob.
    EXPECT_EQ (image.getPixelAt (2, 2).getARGB() | 0xff000000, offWhite.getARGB());
    // The rows run from the first to the last of the 800, and the exact match leaves no room for a
    // blended edge pixel in these columns.
    for (int y : { 0, 200, 420, 799 })
        for (int x : { 394, 396, 398 })
            EXPECT_EQ (image.getPixelAt (x, y), nearBlack) << x << "," << y;

    EXPECT_EQ (image.getPixelAt (560, 420), nearBlack);
    // Brightness is the largest colour channel, so this rules out the near-black ground (18 / 255,
    // about 0.07) without fixing the dot's exact shade.
    EXPECT_EQ (image.getPixelAt (450, 422).getBrightness() > 0.9f, true);
    EXPECT_EQ (image.getPixelAt (450, 380), nearBlack);   // beyond the dot's 30-unit radius
}

TEST (Resources, TypefaceComesFromTheEmbeddedFont)
{
    const auto typeface = lumenfold::createEmbeddedTypeface();
    ASSERT_NE (typeface, nullptr);
    // The family name tells the embedded font from a system fallback, which could also return a
    // usable typeface.
    EXPECT_EQ (typeface->getName(), "EB Garamond");
    EXPECT_GT (juce::Font (typeface).getStringWidthFloat ("lumenfold"), 0.0f);
}

//==============================================================================
struct KnobCase { double value; const char* description; };

TEST (KnobDrawing, SplitDiscFollowsTheValue)
{
    CustomLookAndFeel lookAndFeel;

    for (bool inverted : { false, true })
    {
        // Inverting swaps the two colours and leaves the geometry alone, so the same sample points
        // serve both passes.
        lookAndFeel.inverted = inverted;
        const auto value = inverted ? offWhite : nearBlack;
        const auto remainder = inverted ? nearBlack : offWhite;

        // Side 120: disc radius 36. Points well inside it, left and right of the centre line.
        const auto empty = drawKnob (lookAndFeel, 120, 0.0);
        const auto half = drawKnob (lookAndFeel, 120, 0.5);
        const auto full = drawKnob (lookAndFeel, 120, 1.0);

        // The angles avoid 0 and pi, where the halves meet. The closest sample, distance 6 at
        // angle 0.3, is still 6 * sin (0.3) = 1.8 pixels from the centre line.
        for (float angle : { 0.3f, 1.2f, 2.0f, 2.8f, -0.3f, -1.2f, -2.0f, -2.8f })
        {
            for (float distance : { 6.0f, 20.0f, 32.0f })
            {
                // Angles count clockwise from the top, so a negative sine means left of the
                // centre, the half that is swept first.
                const auto leftHalf = std::sin (angle) < 0.0f;
                EXPECT_EQ (colourAt (empty, distance, angle), remainder) << angle << " " << distance;
                EXPECT_EQ (colourAt (full, distance, angle), value) << angle << " " << distance;
                EXPECT_EQ (colourAt (half, distance, angle), leftHalf ? value : remainder) << angle << " " << distance;
            }
        }
    }
}

TEST (KnobDrawing, RingRadiusAndThickness)
{
    CustomLookAndFeel knobLook;
    CustomLookAndFeel2 titleLook;
    const auto knob = drawKnob (knobLook, 120, 0.5);
    const auto title = drawKnob (titleLook, 120, 0.5);

    for (float angle : { 0.7f, 2.4f, -1.1f, -2.9f })
    {
        // Ring of the knob look: 41.5 to 46.5 from the centre, a gap of 5.5 around the disc.
        EXPECT_EQ (colourAt (knob, 44.0f, angle), nearBlack) << angle;
        // 39 falls in the gap between the disc's edge at 36 and the ring's inner edge at 41.5;
        // 49.5 is past the outer edge at 46.5.
        EXPECT_EQ (colourAt (knob, 39.0f, angle).getAlpha(), 0) << angle;
        EXPECT_EQ (colourAt (knob, 49.5f, angle).getAlpha(), 0) << angle;

        // Ring of the title look: centred 2 outside the disc, 4 thick, so it touches it.
        EXPECT_EQ (colourAt (title, 38.0f, angle), nearBlack) << angle;
        // A ring centred at 36 + 2 = 38 and 4 thick covers 36 to 40, which leaves this sample 1.5
        // outside it.
        EXPECT_EQ (colourAt (title, 41.5f, angle).getAlpha(), 0) << angle;
    }
}

TEST (LabelDrawing, EmbeddedTypefaceAtTheStyleHeightInTheValueColour)
{
    CustomLookAndFeel knobLook;
    CustomLookAndFeel2 titleLook;
    knobLook.inverted = true;

    const std::tuple<juce::LookAndFeel_V4*, float, juce::Colour> cases[] {
        { &knobLook, 36.0f, offWhite }, { &titleLook, 84.0f, nearBlack },
    };

    for (const auto& [lookAndFeel, height, colour] : cases)
    {
        juce::Label label ({}, "shine");
        // Size, weight and colour are set to values that no case expects, so the checks pass only
        // if drawLabel replaces them.
        label.setFont (juce::Font (12.0f, juce::Font::bold));
        label.setColour (juce::Label::textColourId, juce::Colours::red);
        label.setSize (300, 100);

        juce::Image image (juce::Image::ARGB, 300, 100, true);
        juce::Graphics g (image);
        lookAndFeel->drawLabel (g, label);

        // These read the label and not the image: drawLabel is expected to store its font and
        // colour in the label it draws.
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), height);
        EXPECT_EQ (label.getFont().getTypefaceName(), "EB Garamond");
        EXPECT_EQ (label.findColour (juce::Label::textColourId), colour);

        // Only pixels of exactly the text colour count, so the blended edges of the letters are
        // left out and the threshold can stay low.
        int inked = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 300; ++x)
                if (image.getPixelAt (x, y) == colour)
                    ++inked;

        EXPECT_GT (inked, 20) << "no text drawn at height " << height;
    }
}
} // namespace
