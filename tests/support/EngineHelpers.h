#pragma once

#include "plugin/Parameters.h"
#include "Signals.h"
#include "engine/Engine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>
#include <utility>

namespace lumenfold::test
{
using Settings = std::initializer_list<std::pair<const char*, float>>;

/** The starting values with these changed, by parameter identifier. */
inline EngineParameters withValues (Settings values, EngineParameters parameters = {})
{
    for (const auto& [id, value] : values)
        parameters.*(findParameter (id)->setting) = value;

    return parameters;
}

/** Changes settings while the engine runs, as a host's automation does. */
inline void change (Engine& engine, Settings values, lumenfold::Change how = lumenfold::Change::glide)
{
    engine.setParameters (withValues (values, engine.getParameters()), how);
}

/** Only the dry, banded signal: the three parallel stages silent. */
inline const Settings silentStages { { "glitter", 0.0f }, { "delayAmount", 0.0f }, { "reverbAmount", 0.0f } };

/** One block, one or two channels, in place. */
inline void processBlock (Engine& engine, juce::AudioBuffer<float>& block)
{
    engine.process (block.getWritePointer (0), block.getNumChannels() > 1 ? block.getWritePointer (1) : nullptr,
                    block.getNumSamples());
}

/** Runs a whole signal through the engine in blocks of the given size. */
inline void processInBlocks (Engine& engine, juce::AudioBuffer<float>& signal, int blockSize)
{
    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, signal.getNumSamples() - start);
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        processBlock (engine, block);
    }
}
} // namespace lumenfold::test
