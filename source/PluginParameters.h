#pragma once

#include "Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace lumenfold
{
/** The ten host parameters, each added to the layout as it is made and kept as a typed
    reference, so their values are read without looking anything up. */
class PluginParameters
{
public:
    explicit PluginParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
    {
        for (size_t i = 0; i < parameterTable.size(); ++i)
        {
            const auto& definition = parameterTable[i];
            auto parameter = std::make_unique<juce::AudioParameterFloat> (
                juce::ParameterID { definition.id, parameterVersionHint }, definition.name,
                0.0f, 1.0f, definition.defaultValue());
            parameters[i] = parameter.get();
            layout.add (std::move (parameter));
        }
    }

    /** Every value as it stands now; safe on any thread. */
    EngineParameters current() const noexcept
    {
        EngineParameters values;

        for (size_t i = 0; i < parameterTable.size(); ++i)
            values.*(parameterTable[i].setting) = parameters[i]->get();

        return values;
    }

private:
    std::array<juce::AudioParameterFloat*, parameterTable.size()> parameters {};
};
} // namespace lumenfold
