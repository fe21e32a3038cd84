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

class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel();
    ~CustomLookAndFeel() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    bool inverted = false;
    juce::Typeface::Ptr customTypeface;

    static constexpr lumenfold::SplitDiscStyle style { true, 5.0f, 36.0f };
};

class CustomLookAndFeel2 : public juce::LookAndFeel_V4
{
public:
    CustomLookAndFeel2();
    ~CustomLookAndFeel2() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
    void drawLabel (juce::Graphics& g, juce::Label& label) override;

    bool inverted = false;
    juce::Typeface::Ptr customTypeface;

    static constexpr lumenfold::SplitDiscStyle style { false, 4.0f, 84.0f };
};
