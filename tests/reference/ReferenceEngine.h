#pragma once

/*  A deliberately plain rendering of the effect: the framework's DSP objects used as they
    come, fresh working buffers every block, every step in the order and the precision of the
    signal chain as it was first designed (a counter that keeps rising, the delay line's own
    interpolation, the framework's reverb), every parameter change reacted to at once and every
    value looked up by its identifier. It shares no DSP code
    with the plug-in and exists only to check the plug-in's engine against it.
*/

#include "plugin/Parameters.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace lumenfold::test
{
class ReferenceEngine
{
public:
    explicit ReferenceEngine (const EngineParameters& initialParameters = {});

    /** Takes new values and reacts to them at once, as to a change of any parameter. */
    void setParameters (const EngineParameters& newParameters);

    void prepareToPlay (double sampleRate, int samplesPerBlock, int numChannels);
    void processBlock (juce::AudioBuffer<float>& buffer);

    int getDelaySamples() const noexcept { return delaySamples; }
    int getModCounter() const noexcept   { return modCounter; }

private:
    using FilterBand = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;
    using BandChain = juce::dsp::ProcessorChain<FilterBand, FilterBand, FilterBand, FilterBand,
                                                FilterBand, FilterBand, FilterBand, FilterBand,
                                                FilterBand, FilterBand, FilterBand, FilterBand,
                                                FilterBand, FilterBand, FilterBand, FilterBand>;
    using ToneFilter = juce::dsp::ProcessorChain<FilterBand>;
    using DelayLine = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

    float value (const char* id) const { return parameters.*(findParameter (id)->setting); }
    void generateLogFrequencies (float start, float end, int divisions, float* out);
    void updateBandFilters();
    void setMaximumDelay (DelayLine& line, int maximumDelay);

    EngineParameters parameters;
    double sampleRate = 0.0;

    int delaySamples = 0;
    int modCounter = 0;
    float bandFrequencies[16] { 350, 400, 450, 500, 550, 600, 700, 800, 900, 1000, 1200, 1400, 1600, 1800, 2000, 3000 };
    int numBands = 16;
    float bandRangeStart = 200, bandRangeEnd = 8000, bandQ = 5, bandGainBase = 10;
    int delayTimeScale = 5000;
    juce::dsp::ProcessSpec processSpec { 0.0, 0, 0 };
    BandChain bandChainRight, bandChainLeft;
    ToneFilter delayToneFilter;
    float delayToneMin = 400, delayToneRange = 10000;
    DelayLine delayLineLeft, delayLineRight;
    float feedbackScale = 0.9f;
    ToneFilter reverbToneFilter;
    float reverbToneMin = 200, reverbToneRange = 8000;
    juce::Reverb reverb;
    juce::Reverb::Parameters reverbParams;
    ToneFilter glitterToneFilter;
    float glitterToneMin = 80, glitterToneRange = 9000;
};
} // namespace lumenfold::test
