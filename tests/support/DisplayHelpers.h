#pragma once

/*  Windows on the virtual display a test runs on, found and worked with xdotool as a user's
    mouse and keyboard would. */

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <map>

namespace lumenfold::test
{
/** Position and size (X, Y, WIDTH, HEIGHT) of the visible window with that name, once it has
    appeared (empty after a minute without). */
std::map<juce::String, int> visibleWindowGeometry (const juce::String& name, const juce::File& folder);

/** Runs xdotool with the arguments; a failure fails the test. */
void xdotool (const juce::StringArray& arguments, const juce::File& folder);

/** Moves the pointer there and clicks the button ("1" left, "3" right). */
void click (juce::Point<int> at, const char* button, const juce::File& folder);

/** The window a renderer's --edit shows the editor in ("lumenfold"), as found on the screen:
    the framework's title bar above the editor's square. Empty when it did not appear. */
struct EditorWindowOnScreen
{
    juce::Rectangle<int> bounds;

    static EditorWindowOnScreen find (const juce::File& folder);

    int titleBar() const { return bounds.getHeight() - bounds.getWidth(); }

    /** A point on the editor's ground, clear of every knob and label. */
    juce::Point<int> ground() const
    {
        return { bounds.getX() + bounds.getWidth() / 40, bounds.getY() + titleBar() + bounds.getWidth() / 40 };
    }

    /** The close button, at the title bar's right-hand end. */
    juce::Point<int> closeButton() const
    {
        return { bounds.getRight() - titleBar() / 2 - 2, bounds.getY() + titleBar() / 2 };
    }
};
} // namespace lumenfold::test
