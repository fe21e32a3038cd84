#pragma once

/*  Windows on the virtual display a test runs on, found and worked with xdotool as a user's
    mouse and keyboard would. */

#include <juce_core/juce_core.h>

#include <map>

namespace lumenfold::test
{
/** Position and size (X, Y, WIDTH, HEIGHT) of the visible window with that name, once it has
    appeared (empty after a minute without). */
std::map<juce::String, int> visibleWindowGeometry (const juce::String& name, const juce::File& folder);

/** Runs xdotool with the arguments; a failure fails the test. */
void xdotool (const juce::StringArray& arguments, const juce::File& folder);
} // namespace lumenfold::test
