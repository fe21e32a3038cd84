#pragma once

#include "ChangeMessageRelay.h"
#include "dsp/Biquad.h"
#include "dsp/DelayModulation.h"
#include "dsp/FeedbackDelayLine.h"
#include "dsp/StereoReverb.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

class OrvanelAudioProcessor : public juce::AudioProcessor,
                              public juce::AudioProcessorValueTreeState::Listener,
                              public juce::ChangeBroadcaster
{
public:
    OrvanelAudioProcessor();
    ~OrvanelAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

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

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Records that the engine must follow the parameters and notifies the change listeners
        (from the message thread, whichever thread the change came from). The engine itself is
        updated on the audio thread, at the start of the next block. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Fills out[0 .. divisions) with frequencies spaced geometrically from start towards
        max (end, start + 200), stopping one step short of it. */
    void generateLogFrequencies (float start, float end, int divisions, float* out);

    /** Recomputes the coefficients of both band cascades from bandFrequencies and amount. */
    void updateBandFilters();

    juce::AudioProcessorValueTreeState valueTreeState;

    //==============================================================================
    // Read-only views of the engine, for tests and diagnostics.
    using BandChain = std::array<lumenfold::BiquadCoefficients, 16>;

    int getDelaySamples() const noexcept                             { return delaySamples; }
    int getModCounter() const noexcept                               { return modCounter; }
    const std::array<float, 16>& getBandFrequencies() const noexcept { return bandFrequencies; }
    const BandChain& getBandChainLeft() const noexcept               { return bandChainLeft; }
    const BandChain& getBandChainRight() const noexcept              { return bandChainRight; }
    const lumenfold::ToneFilter& getGlitterToneFilter() const noexcept { return glitterToneFilter; }
    const lumenfold::ToneFilter& getDelayToneFilter() const noexcept   { return delayToneFilter; }
    const lumenfold::ToneFilter& getReverbToneFilter() const noexcept  { return reverbToneFilter; }
    const juce::Reverb::Parameters& getReverbParameters() const noexcept { return reverbParams; }

    /** The delay length, in samples, that a value of time gives. */
    static int delaySamplesFor (float time) noexcept;

private:
    struct ParameterValues
    {
        std::atomic<float>* amount;
        std::atomic<float>* tone;
        std::atomic<float>* glitter;
        std::atomic<float>* glitterTone;
        std::atomic<float>* time;
        std::atomic<float>* delayAmount;
        std::atomic<float>* delayTone;
        std::atomic<float>* reverbAmount;
        std::atomic<float>* reverbTone;
        std::atomic<float>* decay;
    };

    struct BlockGains
    {
        float glitterEmphasis, glitter, feedback, delay, reverb;
    };

    ParameterValues cacheParameterValues();
    void keepUnnamedParameters (juce::ValueTree& restored) const;
    void readValuesSafely (juce::ValueTree& restored) const;
    static juce::ValueTree withoutRepeatedProperties (const juce::ValueTree& tree);

    void applyParameterReaction();
    void setDelayLength (int newDelaySamples) noexcept;
    void updateToneFilters() noexcept;
    float centreBelowNyquist (float frequency) const noexcept;

    void processSection (juce::AudioBuffer<float>& buffer, int numChannels, int offset, int numSamples,
                         const BlockGains& gains) noexcept;
    void shapeGlitter (float* left, float* right, int blockPosition, int numSamples, float emphasis) noexcept;
    void runDelayLines (float* left, float* right, int numSamples, float feedback) noexcept;
    void runReverb (float* left, float* right, int numSamples) noexcept;

    bool stagesBeforeTheReverbAreAtRest() const noexcept;
    void processReverbAlone (juce::AudioBuffer<float>& buffer, int numChannels, int offset, int numSamples,
                             float reverbGain) noexcept;

    const ParameterValues parameters;

    //==============================================================================
    int delaySamples = 0;
    int modCounter = 0;
    std::array<float, 16> bandFrequencies { 350, 400, 450, 500, 550, 600, 700, 800,
                                            900, 1000, 1200, 1400, 1600, 1800, 2000, 3000 };
    static constexpr int numBands = 16;
    static constexpr float bandRangeStart = 200.0f;
    static constexpr float bandRangeEnd = 8000.0f;
    static constexpr float bandQ = 5.0f;
    static constexpr float bandGainBase = 10.0f;
    static constexpr int delayTimeScale = 5000;
    juce::dsp::ProcessSpec processSpec { 0.0, 0, 0 };

    // The two cascades' coefficients; bandCascade runs the left one on channel 0 and the right
    // one on channel 1, side by side.
    BandChain bandChainRight {}, bandChainLeft {};
    lumenfold::StereoBandCascade bandCascade;

    lumenfold::ToneFilter delayToneFilter;
    static constexpr float delayToneMin = 400.0f;
    static constexpr float delayToneRange = 10000.0f;
    lumenfold::FeedbackDelayLine delayLineLeft, delayLineRight;
    lumenfold::DelayModulation delayModulation;
    static constexpr float feedbackScale = 0.9f;
    lumenfold::ToneFilter reverbToneFilter;
    static constexpr float reverbToneMin = 200.0f;
    static constexpr float reverbToneRange = 8000.0f;
    lumenfold::StereoReverb reverb;
    juce::Reverb::Parameters reverbParams;
    lumenfold::ToneFilter glitterToneFilter;
    static constexpr float glitterToneMin = 80.0f;
    static constexpr float glitterToneRange = 9000.0f;

    // Working buffers, sized once for the prepared block size.
    juce::AudioBuffer<float> glitterBuffer, delayBuffer, reverbBuffer;
    int maximumBlockSize = 0;

    // How much of the engine has come to rest, every state exactly zero, after silence (audio
    // thread only). Silence into such stages gives silence out, so they are skipped. The
    // reverb, like the framework's, does not come to rest once it has heard sound: its combs
    // keep circulating values near 2^-27 (its anti-denormal step rounds them to that grid),
    // about -170 dBFS.
    enum class Rest { busy, reverbRinging, all };
    Rest rest = Rest::busy;

    std::atomic<bool> reactionPending { false };
    std::atomic<double> preparedSampleRate { 0.0 };
    lumenfold::ChangeMessageRelay changeMessages { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanelAudioProcessor)
};
