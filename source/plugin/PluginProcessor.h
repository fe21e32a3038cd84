#pragma once

/*  The plug-in shell: what hosts see of lumenfold (the parameters, their saved state, the bus
    layouts) and the hand-over of parameter values to the engine. It uses the engine
    (engine/) and the reading of saved states from outside (state/); the editor (editor/) uses
    it, never the other way round: the editor's part makes the editor (createPluginEditor()). */

#include "BypassCrossfade.h"
#include "ChangeMessageRelay.h"
#include "PluginParameters.h"
#include "QualityChoice.h"
#include "ScheduledChanges.h"
#include "SettingsHandOver.h"
#include "engine/Engine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>

class OrvanelAudioProcessor;

/** The plug-in's editor for a processor. Defined by the editor's part, so that the shell needs
    none of the editor's classes. */
juce::AudioProcessorEditor* createPluginEditor (OrvanelAudioProcessor& processor);

/** The plug-in as hosts see it: the parameters and their saved state, the bus layouts, and the
    hand-over of parameter values to the engine, which does the sound. */
class OrvanelAudioProcessor : public juce::AudioProcessor,
                              public juce::AudioProcessorValueTreeState::Listener,
                              public juce::ChangeBroadcaster,
                              public juce::VST3ClientExtensions
{
public:
    OrvanelAudioProcessor();
    ~OrvanelAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    /** A host's reset (a stop, a jump on the timeline): echoes and reverb from before are
        dropped, by the audio thread at the start of its next block. */
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    /** The host's bypass: the dry input, crossfaded to and from the effect, which runs on
        beside it. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    /** The parameters, and the quality when it is not Standard: a project reopens with it. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The state a preset keeps: the parameters only, so that a preset never changes the quality. */
    void getPresetState (juce::MemoryBlock& destData);

    /** How the shine's curve is worked out. A change fades on the audio thread and tells the
        host the latency it brings. */
    void setQuality (lumenfold::Quality newQuality);
    lumenfold::Quality getQuality() const noexcept { return quality.load(); }

    /** Restores a saved state, or refuses it whole and changes nothing: the reason in plain
        words, or an empty string when the state was restored. */
    juce::String restoreState (const void* data, std::size_t size);

    /** The values a restore of this state would give the ten parameters (those it does not
        name keep theirs), without restoring it; or why it would be refused, with the values
        left as they are. */
    juce::String readValuesOfState (const void* data, std::size_t size, lumenfold::EngineParameters& values) const;

    /** Every parameter's value now. */
    lumenfold::EngineParameters currentValues() const noexcept { return parameters.current(); }

    /** Sets all ten parameters as one edit the host records: every gesture begins, every value
        is set, every gesture ends. The values are taken as a restored state's are. */
    void setValuesAsOneEdit (const lumenfold::EngineParameters& values) { parameters.setAsOneEdit (values); }

    /** The values as the parameters would hold them once set (on their grid of 0.01). */
    lumenfold::EngineParameters valuesAsHeld (const lumenfold::EngineParameters& values) const noexcept
    {
        return parameters.asHeld (values);
    }

    /** Whether the parameters hold these values, as setting them would leave them. */
    bool holdsValues (const lumenfold::EngineParameters& values) const noexcept
    {
        return currentValues() == valuesAsHeld (values);
    }

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** The VST3 layer's way to the changes it schedules inside a block (ScheduledChanges). */
    int32_t queryIAudioProcessor (const Steinberg::TUID iid, void** obj) override;

    /** Records that the engine must follow the parameters and notifies the change listeners
        (from the message thread, whichever thread the change came from: a change from another
        thread goes out with deliverPendingChangeMessage()). The engine itself is updated on the
        audio thread, at the start of the next block. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** On the message thread: the change message for parameter changes made on other threads
        since the last call, if any. The editor calls it as its knobs follow the parameters. */
    void deliverPendingChangeMessage() { changeMessages.deliverPending(); }

private:
    explicit OrvanelAudioProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout);

    void process (juce::AudioBuffer<float>& buffer, bool bypassed);
    /** The block in pieces, each change the VST3 layer scheduled inside it met at its offset
        (one piece when there are none). */
    void processInPieces (float* const* channels, int numChannels, int numSamples, bool bypassedAtTheEnd,
                           std::optional<lumenfold::SettingsHandOver::NewValues> changed);
    void processEffect (float* const* channels, int numChannels, int numSamples);
    void writeState (juce::MemoryBlock& destData, bool namingTheQuality);

    /** A state from outside as the parameters' value tree would take it, or nothing (and why). */
    std::optional<juce::ValueTree> readRestorableState (const void* data, std::size_t size, juce::String& refusal) const;
    void keepUnnamedParameters (juce::ValueTree& restored) const;
    void readValuesSafely (juce::ValueTree& restored) const;
    void giveEveryParameterItsValue (juce::ValueTree& restored) const;

    /** The values a tree from readRestorableState() gives the parameters, as the value tree
        state takes them; the one reading of a restored state, for a host's restore and the
        menu's presets alike. */
    lumenfold::EngineParameters valuesOf (const juce::ValueTree& restored) const;
    static juce::ValueTree withoutRepeatedProperties (const juce::ValueTree& tree);

    // Made with the layout, before the layout goes to the value tree state.
    lumenfold::PluginParameters parameters;

public:
    juce::AudioProcessorValueTreeState valueTreeState;

private:
    lumenfold::Engine engine { parameters.current() };
    lumenfold::BypassCrossfade bypass;
    lumenfold::SettingsHandOver settings;
    lumenfold::ScheduledChanges scheduled;
    std::atomic<bool> memoryToClear { false };
    std::atomic<lumenfold::Quality> quality { lumenfold::Quality::standard };
    std::atomic<double> preparedSampleRate { 0.0 };
    lumenfold::ChangeMessageRelay changeMessages { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanelAudioProcessor)
};
