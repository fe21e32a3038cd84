#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  The two looks of the editor: knobs as a flat disc split into a swept and an unswept wedge
    with a ring around it, and labels in the typeface carried inside the plug-in. The title's
    look differs from the knobs' only in the ring and the text height. */

namespace lumenfold
{
/** What sets the two looks apart. */
struct SplitDiscStyle
{
    bool ringFollowsWidth;   // ring radius: width / 15 + disc radius, or disc radius + 2
    float ringThickness;
    float labelHeight;
};

juce::Typeface::Ptr createEmbeddedTypeface();

juce::Colour valueColour (bool inverted);
juce::Colour remainderColour (bool inverted);

void drawSplitDisc (juce::Graphics& g, int x, int y, int width, int height, float rotaryStartAngle,
                    float rotaryEndAngle, juce::Slider& slider, bool inverted, const SplitDiscStyle& style);

void drawLabelInTypeface (juce::LookAndFeel_V4& lookAndFeel, juce::Graphics& g, juce::Label& label,
                          const juce::Typeface::Ptr& typeface, bool inverted, const SplitDiscStyle& style);
} // namespace lumenfold

namespace lumenfold
{
/** One look: a class of its own per style, each derived directly from the framework's look. */
template <bool ringFollowsWidth, int ringThicknessTenths, int labelHeight>
class SplitDiscLookAndFeel : public juce::LookAndFeel_V4
{
public:
    SplitDiscLookAndFeel()
    {
        customTypeface = createEmbeddedTypeface();
        setDefaultSansSerifTypeface (customTypeface);
    }

    ~SplitDiscLookAndFeel() override = default;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override
    {
        drawSplitDisc (g, x, y, width, height, rotaryStartAngle, rotaryEndAngle, slider, inverted, style);
    }

    void drawLabel (juce::Graphics& g, juce::Label& label) override
    {
        drawLabelInTypeface (*this, g, label, customTypeface, inverted, style);
    }

    bool inverted = false;
    juce::Typeface::Ptr customTypeface;

    static constexpr SplitDiscStyle style { ringFollowsWidth, (float) ringThicknessTenths / 10.0f, (float) labelHeight };
};
} // namespace lumenfold

/** Knobs and their captions: ring at width / 15 beyond the disc, 5 thick; text 36 high. */
using CustomLookAndFeel = lumenfold::SplitDiscLookAndFeel<true, 50, 36>;

/** The title: ring 2 beyond the disc, 4 thick; text 84 high. */
using CustomLookAndFeel2 = lumenfold::SplitDiscLookAndFeel<false, 40, 84>;
