#pragma once

#include "PluginProcessor.h"

class OrvanelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::ChangeListener
{
public:
    explicit OrvanelAudioProcessorEditor (OrvanelAudioProcessor& p);
    ~OrvanelAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    OrvanelAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanelAudioProcessorEditor)
};
