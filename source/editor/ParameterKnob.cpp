/*
 * Lets keys and assistive technology turn a knob by changing its parameter directly. Key presses
 * and the values a screen reader sets both end in turnTo(), which holds them to the parameter's
 * range and steps and wraps the change in one gesture. KnobValue is the accessibility side and
 * reads the parameter afresh at each query.
 */
#include "ParameterKnob.h"

namespace lumenfold
{
namespace
{
/** What a screen reader sees of the knob: the parameter's value, range, steps and text. */
class KnobValue : public juce::AccessibilityValueInterface
{
public:
    KnobValue (ParameterKnob& knobToRead, juce::RangedAudioParameter& parameterToRead)
        : knob (knobToRead), parameter (parameterToRead)
    {
    }

    bool isReadOnly() const override        { return false; }
    double getCurrentValue() const override { return parameter.convertFrom0to1 (parameter.getValue()); }
    void setValue (double newValue) override { knob.turnTo (newValue); }

    juce::String getCurrentValueAsString() const override { return parameter.getCurrentValueAsText(); }
    void setValueAsString (const juce::String& text) override
    {
        // The text is parsed to a normalised value, while setValue() expects a real one, hence the
        // conversion.
        setValue (parameter.convertFrom0to1 (parameter.getValueForText (text)));
    }

    AccessibleValueRange getRange() const override
    {
        const auto& range = parameter.getNormalisableRange();
        return { { range.start, range.end }, range.interval };
    }

private:
    ParameterKnob& knob;
    juce::RangedAudioParameter& parameter;
};
} // namespace

ParameterKnob::ParameterKnob (juce::RangedAudioParameter& parameterToTurn) : parameter (parameterToTurn)
{
    setWantsKeyboardFocus (true);
}

void ParameterKnob::turnTo (double value)
{
    const auto& range = parameter.getNormalisableRange();
    const auto legal = range.snapToLegalValue (juce::jlimit (range.start, range.end, (float) value));
    const auto normalised = parameter.convertTo0to1 (legal);

    // No gesture is sent when nothing would change, such as for an arrow key pressed at the end of
    // the range.
    if (normalised == parameter.getValue())
        return;

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

void ParameterKnob::paint (juce::Graphics& g)
{
    // The knob is painted first so that the mark lies on top.
    juce::Slider::paint (g);

    if (focusMark != nullptr && focusMark->isShown() && hasKeyboardFocus (false))
        KeyboardFocusMark::draw (g, getLocalBounds().toFloat());
}

bool ParameterKnob::keyPressed (const juce::KeyPress& key)
{
    // Combinations with a modifier are left unhandled, free for others such as the host's
    // shortcuts.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    const auto& range = parameter.getNormalisableRange();
    // A parameter without an interval moves by a hundredth of its range: from 0 to 10 an arrow key
    // steps 0.1 and Page Up 1.
    const auto step = (double) (range.interval > 0.0f ? range.interval : (range.end - range.start) / 100.0f);
    const auto current = (double) parameter.convertFrom0to1 (parameter.getValue());
    const auto code = key.getKeyCode();

    // The sums may run past either end, as turnTo() limits them.
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)     turnTo (current + step);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey) turnTo (current - step);
    else if (code == juce::KeyPress::pageUpKey)                                turnTo (current + 10.0 * step);
    else if (code == juce::KeyPress::pageDownKey)                              turnTo (current - 10.0 * step);
    else if (code == juce::KeyPress::homeKey)                                  turnTo (range.start);
    else if (code == juce::KeyPress::endKey)                                   turnTo (range.end);
    else return false;

    return true;
}

std::unique_ptr<juce::AccessibilityHandler> ParameterKnob::createAccessibilityHandler()
{
    // Supplies KnobValue in place of the slider's own value interface, so changes made by a screen
    // reader reach turnTo().
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::slider,
                                                         juce::AccessibilityActions{},
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<KnobValue> (*this, parameter) });
}
} // namespace lumenfold
