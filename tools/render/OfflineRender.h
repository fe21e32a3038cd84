#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace lumenfold::render
{
/** Runs a whole buffer through a prepared plug-in in blocks, as a DAW's offline bounce does:
    the input, then silence for the tail. The result has the input's length plus the tail.
    beforeBlock, if given, is told where each block starts, before the plug-in runs it. */
juce::AudioBuffer<float> renderThrough (juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& input,
                                        int blockSize, int tailSamples,
                                        const std::function<void (double)>& progress,
                                        const std::function<void (int)>& beforeBlock = {});
} // namespace lumenfold::render
