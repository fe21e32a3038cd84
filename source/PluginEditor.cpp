/*
 * Sets the editor's size and flat background, and listens to the processor for exactly as long as
 * the editor lives.
 */
#include "PluginEditor.h"

OrvanelAudioProcessorEditor::OrvanelAudioProcessorEditor (OrvanelAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processorRef (p)
{
    setScaleFactor (0.5f);
    processorRef.addChangeListener (this);
    // In unscaled units: at the 0.5 scale factor the editor shows as 400 by 400.
    setSize (800, 800);
}

OrvanelAudioProcessorEditor::~OrvanelAudioProcessorEditor()
{
    processorRef.removeChangeListener (this);
}

void OrvanelAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xfffdfbf8));
}

void OrvanelAudioProcessorEditor::resized() {}

void OrvanelAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*) {}
