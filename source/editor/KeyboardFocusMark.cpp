/*
 * Tracks whether the keyboard or the mouse was used last in the editor, and draws the focus ring
 * that goes with it. A key turns the mark on and a press turns it off through show(), which
 * repaints the focused component.
 */
#include "KeyboardFocusMark.h"

#include "CustomLookAndFeel.h"

namespace lumenfold
{
void KeyboardFocusMark::listenTo (juce::Component& editorToWatch, juce::Array<juce::Component*> focusable)
{
    editor = &editorToWatch;
    editor->addKeyListener (this);
    editor->addMouseListener (this, true);

    for (auto* component : focusable)
    {
        // A key that a component handles itself does not travel on to the editor, so listening
        // there alone would miss it.
        component->addKeyListener (this);
        listenedTo.add (component);
    }
}

void KeyboardFocusMark::stopListening()
{
    // The safe pointers turn null when a component is deleted, so those already gone are skipped.
    for (auto& component : listenedTo)
        if (component != nullptr)
            component->removeKeyListener (this);

    if (editor != nullptr)
    {
        editor->removeKeyListener (this);
        editor->removeMouseListener (this);
    }

    listenedTo.clear();
}

bool KeyboardFocusMark::keyPressed (const juce::KeyPress&, juce::Component*)
{
    show (true);
    return false;   // the key still does what it does
}

void KeyboardFocusMark::mouseDown (const juce::MouseEvent&)
{
    show (false);
}

void KeyboardFocusMark::show (bool shouldShow)
{
    if (shown == shouldShow)
        return;

    shown = shouldShow;

    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && editor != nullptr && editor->isParentOf (focused))
        focused->repaint();
}

void KeyboardFocusMark::draw (juce::Graphics& g, juce::Rectangle<float> knobBounds)
{
    // Beyond the knob's own ring (at 0.37 of its width from the centre), inside its bounds.
    const auto side = juce::jmin (knobBounds.getWidth(), knobBounds.getHeight());
    // At a side of 100 the dark ring is 4 thick on a radius of 47, reaching out to 49, and the
    // light one is 2 thick on 45. Below a side of 75 the minimum thicknesses take over.
    const auto dark = juce::jmax (3.0f, side * 0.04f), light = juce::jmax (1.5f, side * 0.02f);
    const auto radius = side * 0.5f - dark * 0.5f - 1.0f;
    const auto centre = knobBounds.getCentre();

    g.setColour (valueColour (false));
    g.drawEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre), dark);
    g.setColour (valueColour (true));
    g.drawEllipse (juce::Rectangle<float> (2.0f * (radius - dark * 0.5f), 2.0f * (radius - dark * 0.5f)).withCentre (centre), light);
}
} // namespace lumenfold
