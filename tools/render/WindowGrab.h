#pragma once

#include <juce_graphics/juce_graphics.h>

namespace lumenfold::render
{
/** A top-level window's pixels as they are on the screen, child windows (a plug-in's view)
    included; invalid while the window is not shown. Takes the peer's native handle. */
juce::Image grabWindow (void* nativeWindow);

/** Keeps errors about windows that are going away (a plug-in view as its editor closes) from
    ending the program; a no-op where the windowing system reports no such errors. */
void tolerateWindowErrors();
} // namespace lumenfold::render
