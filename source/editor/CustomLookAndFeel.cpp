/*
 * Draws rotary knobs as a two-colour disc inside a ring, and labels in a given typeface, both
 * taking their colours from one dark and light pair that the inverted flag swaps.
 */
#include "CustomLookAndFeel.h"

#include "BinaryData.h"

namespace lumenfold
{
juce::Typeface::Ptr createEmbeddedTypeface()
{
    return juce::Typeface::createSystemTypefaceFor (BinaryData::font_ttf, (size_t) BinaryData::font_ttfSize);
}

juce::Colour valueColour (bool inverted)     { return juce::Colour (inverted ? 0xfffdfbf8 : 0xff121212); }
juce::Colour remainderColour (bool inverted) { return juce::Colour (inverted ? 0xff121212 : 0xfffdfbf8); }

void drawSplitDisc (juce::Graphics& g, int x, int y, int width, int height, float rotaryStartAngle,
                    float rotaryEndAngle, juce::Slider& slider, bool inverted, const SplitDiscStyle& style)
{
    // The knob's own value decides the sweep: the parameters run from 0 to 1.
    const auto value = (float) slider.getValue();
    const auto centreX = (float) x + (float) width * 0.5f;
    const auto centreY = (float) y + (float) height * 0.5f;
    const auto radius = (float) juce::jmin (width, height) * 0.3f;
    // Linear in the value: between 1.2 pi and 2.8 pi, a value of 0.25 gives 1.6 pi. A value
    // outside 0 to 1 would sweep past the end angles.
    const auto angle = rotaryStartAngle + (rotaryEndAngle - rotaryStartAngle) * value;

    const auto left = centreX - radius, top = centreY - radius, side = 2.0f * radius;

    auto fillWedge = [&] (float from, float to, juce::Colour colour)
    {
        juce::Path wedge;
        wedge.addPieSegment (left, top, side, side, from, to, 0.0f);
        g.setColour (colour);
        g.fillPath (wedge);
    };

    // The swept wedge is filled again last, so it lies on top along the shared edge.
    fillWedge (rotaryStartAngle, angle, valueColour (inverted));
    fillWedge (angle, rotaryEndAngle, remainderColour (inverted));
    fillWedge (rotaryStartAngle, angle, valueColour (inverted));

    // In a 100 by 80 area the disc's radius is 24; the ring's is about 30.7 when it follows the
    // width, otherwise 26.
    const auto ringRadius = style.ringFollowsWidth ? (float) width / 15.0f + radius : radius + 2.0f;
    g.setColour (valueColour (inverted));
    g.drawEllipse (centreX - ringRadius, centreY - ringRadius, 2.0f * ringRadius, 2.0f * ringRadius,
                   style.ringThickness);
}

void drawLabelInTypeface (juce::LookAndFeel_V4& lookAndFeel, juce::Graphics& g, juce::Label& label,
                          const juce::Typeface::Ptr& typeface, bool inverted, const SplitDiscStyle& style)
{
    juce::Font font (typeface);
    font.setHeight (style.labelHeight);

    // The base drawing reads font and colour from the label itself, so both must be set before it
    // runs.
    label.setFont (font);
    label.setColour (juce::Label::textColourId, valueColour (inverted));
    // The qualified name bypasses virtual dispatch, so a drawLabel override can call this function
    // without recursing.
    lookAndFeel.juce::LookAndFeel_V2::drawLabel (g, label);
}
} // namespace lumenfold
