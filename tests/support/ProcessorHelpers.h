#pragma once

#include "plugin/PluginProcessor.h"
#include "Signals.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>
#include <string>
#include <vector>
#include <utility>

namespace lumenfold::test
{
/** Sets a parameter the way a host or a knob does, with the host notified. */
inline void setParameter (OrvanelAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline void setParameters (OrvanelAudioProcessor& processor,
                           std::initializer_list<std::pair<const char*, float>> values)
{
    for (const auto& [id, value] : values)
        setParameter (processor, id, value);
}

/** Runs a whole signal through the processor in blocks of the given size. */
inline void processInBlocks (OrvanelAudioProcessor& processor, juce::AudioBuffer<float>& signal, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        const auto length = std::min (blockSize, signal.getNumSamples() - start);
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
        processor.processBlock (block, midi);
    }
}

/** What the host hears from the plug-in while this listens: each parameter change, and the
    gestures around them. */
struct HostEars final : juce::AudioProcessorListener
{
    explicit HostEars (juce::AudioProcessor& processorToHear) : processor (processorToHear) { processor.addListener (this); }
    ~HostEars() override { processor.removeListener (this); }

    HostEars (const HostEars&) = delete;
    HostEars& operator= (const HostEars&) = delete;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { gestures.push_back ("begin " + std::to_string (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override   { gestures.push_back ("end " + std::to_string (index)); }

    juce::AudioProcessor& processor;
    std::vector<int> changed;
    std::vector<std::string> gestures;
};

inline float valueOf (OrvanelAudioProcessor& processor, const char* id)
{
    return processor.valueTreeState.getRawParameterValue (id)->load();
}
} // namespace lumenfold::test
