#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace lumenfold
{
/** Whether the knob with the keyboard focus shows it, as browsers show a focus ring: once the
    keyboard has been used in the editor, and until the mouse is pressed in it again, so that
    the editor looks as it always has to whoever only uses the mouse. Listens to the editor's
    keys and presses; the knob with the focus is redrawn whenever that changes. */
class KeyboardFocusMark : public juce::KeyListener,
                          public juce::MouseListener
{
public:
    /** Listens to keys that reach the editor or any of the given components, and to presses
        anywhere in the editor. */
    void listenTo (juce::Component& editor, juce::Array<juce::Component*> focusable);
    void stopListening();

    bool isShown() const noexcept { return shown; }

    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** Draws the mark around a knob's bounds: a dark ring with a light one inside it, seen on the
        light ground and the dark alike. */
    static void draw (juce::Graphics& g, juce::Rectangle<float> knobBounds);

private:
    void show (bool shouldShow);

    juce::Component::SafePointer<juce::Component> editor;
    juce::Array<juce::Component::SafePointer<juce::Component>> listenedTo;
    bool shown = false;
};
} // namespace lumenfold
