#pragma once

#include "KeyboardFocusMark.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace lumenfold
{
/** A rotary knob for one parameter that a keyboard or a screen reader can turn as well as a
    mouse. The arrow keys step by the parameter's interval, Page Up and Page Down by ten steps,
    Home and End go to the ends; a screen reader reads the knob's title and the parameter's own
    text, and sets values the same way. Each such change is one gesture told to the host, as a
    drag is, so hosts record it in automation and undo as one step. */
class ParameterKnob : public juce::Slider
{
public:
    explicit ParameterKnob (juce::RangedAudioParameter& parameterToTurn);

    bool keyPressed (const juce::KeyPress& key) override;

    /** With the keyboard focus, the knob shows it whenever the mark says the keyboard is in use. */
    void showFocusWith (const KeyboardFocusMark& mark) noexcept { focusMark = &mark; }
    void paint (juce::Graphics& g) override;
    void focusGained (FocusChangeType) override { repaint(); }
    void focusLost (FocusChangeType) override   { repaint(); }

    /** Sets the parameter to a real value (held to its range and steps) as one gesture. */
    void turnTo (double value);

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    juce::RangedAudioParameter& parameter;
    const KeyboardFocusMark* focusMark = nullptr;
};
} // namespace lumenfold
