#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "Parameters.h"

namespace
{
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : lumenfold::parameterSpecs)
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { spec.id, lumenfold::parameterVersionHint },
            spec.name, 0.0f, 1.0f, spec.defaultValue));

    return layout;
}
} // namespace

OrvanelAudioProcessor::OrvanelAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "Parameters", createParameterLayout())
{
    for (const auto& spec : lumenfold::parameterSpecs)
        valueTreeState.addParameterListener (spec.id, this);
}

OrvanelAudioProcessor::~OrvanelAudioProcessor()
{
    for (const auto& spec : lumenfold::parameterSpecs)
        valueTreeState.removeParameterListener (spec.id, this);
}

const juce::String OrvanelAudioProcessor::getName() const { return "lumenfold"; }

void OrvanelAudioProcessor::prepareToPlay (double, int) {}

void OrvanelAudioProcessor::releaseResources() {}

void OrvanelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());
}

double OrvanelAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool OrvanelAudioProcessor::acceptsMidi() const { return false; }
bool OrvanelAudioProcessor::producesMidi() const { return false; }
bool OrvanelAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* OrvanelAudioProcessor::createEditor()
{
    return new OrvanelAudioProcessorEditor (*this);
}

bool OrvanelAudioProcessor::hasEditor() const { return true; }

int OrvanelAudioProcessor::getNumPrograms() { return 1; }
int OrvanelAudioProcessor::getCurrentProgram() { return 0; }
void OrvanelAudioProcessor::setCurrentProgram (int) {}
const juce::String OrvanelAudioProcessor::getProgramName (int) { return {}; }
void OrvanelAudioProcessor::changeProgramName (int, const juce::String&) {}

void OrvanelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = valueTreeState.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void OrvanelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (valueTreeState.state.getType().toString()))
        return;

    auto restored = juce::ValueTree::fromXml (*xml);
    keepUnnamedParameters (restored);
    valueTreeState.replaceState (restored);
}

void OrvanelAudioProcessor::keepUnnamedParameters (juce::ValueTree& restored) const
{
    // A parameter the restored state does not name keeps its current value. The framework
    // would add an empty child for it and so reset it to its default; adding the child here,
    // with the current value, leaves the parameter where it is.
    for (const auto& spec : lumenfold::parameterSpecs)
    {
        if (restored.getChildWithProperty ("id", spec.id).isValid())
            continue;

        juce::ValueTree child ("PARAM");
        child.setProperty ("id", spec.id, nullptr);
        child.setProperty ("value", valueTreeState.getRawParameterValue (spec.id)->load(), nullptr);
        restored.appendChild (child, nullptr);
    }
}

bool OrvanelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void OrvanelAudioProcessor::parameterChanged (const juce::String&, float)
{
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new OrvanelAudioProcessor();
}
