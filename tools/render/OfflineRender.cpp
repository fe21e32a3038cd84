#include "OfflineRender.h"

namespace lumenfold::render
{
juce::AudioBuffer<float> renderThrough (juce::AudioProcessor& plugin, const juce::AudioBuffer<float>& input,
                                        int blockSize, int tailSamples,
                                        const std::function<void (double)>& progress,
                                        const std::function<void (int)>& beforeBlock)
{
    const auto channels = input.getNumChannels();
    const auto latency = juce::jmax (0, plugin.getLatencySamples());
    const auto outputLength = input.getNumSamples() + tailSamples;
    const auto totalToProcess = outputLength + latency;

    juce::AudioBuffer<float> output (channels, outputLength);
    juce::AudioBuffer<float> block (juce::jmax (channels, plugin.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;

    // The plug-in's latency is rendered past the end and dropped at the start, so the output
    // lines up with the input.
    for (int position = 0; position < totalToProcess; position += blockSize)
    {
        const auto length = juce::jmin (blockSize, totalToProcess - position);
        block.setSize (block.getNumChannels(), length, false, false, true);
        block.clear();

        const auto fromInput = juce::jlimit (0, length, input.getNumSamples() - position);

        for (int c = 0; c < channels && fromInput > 0; ++c)
            block.copyFrom (c, 0, input, c, position, fromInput);

        if (beforeBlock)
            beforeBlock (position);

        plugin.processBlock (block, midi);
        midi.clear();

        const auto firstKept = juce::jmax (0, latency - position);
        const auto destination = position + firstKept - latency;

        for (int c = 0; c < channels && firstKept < length; ++c)
            output.copyFrom (c, destination, block, c, firstKept, length - firstKept);

        if (progress)
            progress ((double) (position + length) / (double) totalToProcess);
    }

    return output;
}
} // namespace lumenfold::render
