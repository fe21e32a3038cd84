/*
 * Pulls input from the caller's reader, runs it through the plug-in in place and hands the result
 * to the caller's writer. A single position, counted in samples from the start of the input,
 * decides for each block how much to read, what to tell the callback and how much of the result to
 * keep. A failed read or write ends the loop at once with false.
 */
#include "OfflineRender.h"

namespace lumenfold::render
{
bool renderThrough (juce::AudioProcessor& plugin, const RenderStreams& streams, int blockSize, std::int64_t tailSamples,
                    const std::function<void (double)>& progress,
                    const std::function<void (std::int64_t)>& beforeBlock)
{
    const auto channels = streams.numChannels;
    const auto latency = (std::int64_t) juce::jmax (0, plugin.getLatencySamples());
    const auto outputLength = streams.inputLength + tailSamples;
    const auto totalToProcess = outputLength + latency;

    juce::AudioBuffer<float> block (juce::jmax (channels, plugin.getTotalNumOutputChannels()), blockSize);
    juce::AudioBuffer<float> kept (channels, blockSize);
    juce::MidiBuffer midi;

    // The plug-in's latency is rendered past the end and dropped at the start, so the output
    // lines up with the input.
    for (std::int64_t position = 0; position < totalToProcess; position += blockSize)
    {
        const auto length = (int) std::min ((std::int64_t) blockSize, totalToProcess - position);
        block.setSize (block.getNumChannels(), length, false, false, true);
        block.clear();

        // An input of 1000 samples in blocks of 512 gives 512, 488, then 0; the cleared rest of
        // the block is the tail's silence.
        const auto fromInput = (int) juce::jlimit ((std::int64_t) 0, (std::int64_t) length, streams.inputLength - position);

        if (fromInput > 0 && ! streams.readInput (block, position, fromInput))
            return false;

        if (beforeBlock)
            beforeBlock (position);

        plugin.processBlock (block, midi);
        midi.clear();

        // With a latency of 700 and blocks of 512, the first block keeps nothing, the second keeps
        // from sample 188 on, and later ones are kept whole.
        const auto firstKept = (int) juce::jlimit ((std::int64_t) 0, (std::int64_t) length, latency - position);

        if (firstKept < length)
        {
            for (int c = 0; c < channels; ++c)
                kept.copyFrom (c, 0, block, c, firstKept, length - firstKept);

            if (! streams.writeOutput (kept, length - firstKept))
                return false;
        }

        if (progress)
            progress ((double) (position + length) / (double) totalToProcess);
    }

    return true;
}
} // namespace lumenfold::render
