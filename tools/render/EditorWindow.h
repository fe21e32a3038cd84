#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace lumenfold::render
{
/** Shows the plug-in's editor in a window of its own, at the top left of the screen, and
    returns when the user closes the window; what was turned in it stays set. Runs the message
    loop; call on the message thread. */
bool editInWindow (juce::AudioPluginInstance& plugin, juce::String& error);
} // namespace lumenfold::render
