#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>

namespace lumenfold::render
{
/** Where a render takes its input from and puts its output, a block at a time, so that its
    memory stays the same whatever the length. */
struct RenderStreams
{
    int numChannels = 0;
    std::int64_t inputLength = 0;

    /** The input from a sample on into the first numSamples of the block. */
    std::function<bool (juce::AudioBuffer<float>& block, std::int64_t start, int numSamples)> readInput;

    /** The next numSamples of the output, the first of the block. */
    std::function<bool (const juce::AudioBuffer<float>& block, int numSamples)> writeOutput;
};

/** Runs the input through a prepared plug-in in blocks, as a DAW's offline bounce does: the
    input, then silence for the tail; the output has the input's length plus the tail, lined
    up with the input whatever latency the plug-in reports. beforeBlock, if given, is told
    where each block starts, before the plug-in runs it. False when reading or writing failed. */
bool renderThrough (juce::AudioProcessor& plugin, const RenderStreams& streams, int blockSize, std::int64_t tailSamples,
                    const std::function<void (double)>& progress,
                    const std::function<void (std::int64_t)>& beforeBlock = {});
} // namespace lumenfold::render
