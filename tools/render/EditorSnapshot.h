#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace lumenfold::render
{
/** Opens the plug-in's editor through the host's editor path (the plug-in's own view, embedded
    in a host window), waits until it has drawn itself and returns what the
    display shows of it. Runs the message loop; call on the message thread. */
juce::Image snapshotEditor (juce::AudioPluginInstance& plugin, juce::String& error);
} // namespace lumenfold::render
