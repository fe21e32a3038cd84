#include "ReferenceEngine.h"

#include <cmath>
#include <iostream>
#include <utility>

namespace lumenfold::test
{
namespace
{
template <typename Chain, typename Function, size_t... Index>
void forEachBand (Chain& chain, Function&& function, std::index_sequence<Index...>)
{
    (function (chain.template get<(int) Index>(), Index), ...);
}

template <typename Chain, typename Function>
void forEachBand (Chain& chain, Function&& function)
{
    forEachBand (chain, std::forward<Function> (function), std::make_index_sequence<16>());
}

void processWholeBuffer (juce::dsp::ProcessorChain<juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>,
                                                                                   juce::dsp::IIR::Coefficients<float>>>& filter,
                         juce::AudioBuffer<float>& buffer)
{
    juce::dsp::AudioBlock<float> block (buffer);
    filter.process (juce::dsp::ProcessContextReplacing<float> (block));
}
} // namespace

ReferenceEngine::ReferenceEngine (const EngineParameters& initialParameters)
    : parameters (initialParameters)
{
    delaySamples = (int) ((float) delayTimeScale * value ("time") + 100.0f);
    setMaximumDelay (delayLineLeft, delaySamples);
    setMaximumDelay (delayLineRight, delaySamples);

    reverbParams.roomSize = value ("decay");
    reverbParams.damping = 1.0f;
    reverbParams.wetLevel = 1.0f;
    reverbParams.dryLevel = 0.0f;
    reverbParams.width = 1.0f;
    reverbParams.freezeMode = 0.0f;
    reverb.setParameters (reverbParams);
}

void ReferenceEngine::setMaximumDelay (DelayLine& line, int maximumDelay)
{
    // The framework version at hand keeps one cell fewer than the maximum delay plus two that
    // the echo timing is built on; asking for one more restores that buffer length.
    line.setMaximumDelayInSamples (maximumDelay + 1);
}

void ReferenceEngine::generateLogFrequencies (float start, float end, int divisions, float* out)
{
    if (start <= 0 || end <= 0 || divisions <= 0)
    {
        std::cerr << "Invalid input: start, end, and divisions should be positive non-zero values." << std::endl;
        return;
    }

    float ls = std::log (start);
    float le = std::log (std::max (start + 200.0f, end));
    float step = (le - ls) / (float) divisions;

    for (int i = 0; i < divisions; ++i)
        out[i] = std::exp ((float) i * step + ls);
}

void ReferenceEngine::updateBandFilters()
{
    if (processSpec.sampleRate <= 0)
        return;

    auto setBand = [this] (BandChain& chain, size_t band, float gain)
    {
        auto coefficients = juce::dsp::IIR::Coefficients<float>::makePeakFilter (sampleRate, bandFrequencies[band], bandQ, gain);

        forEachBand (chain, [&] (FilterBand& filterBand, size_t index)
        {
            if (index == band)
                *filterBand.state = *coefficients;
        });
    };

    for (size_t b = 0; b < 16; ++b)
    {
        float a = value ("amount");
        float up = std::pow (bandGainBase, a);
        float down = std::pow (bandGainBase, a * -1.0f);
        float rightGain = b % 2 == 0 ? up : down;
        float leftGain = b % 2 == 0 ? down : up;

        setBand (bandChainRight, b, rightGain);
        setBand (bandChainLeft, b, leftGain);
    }
}

void ReferenceEngine::prepareToPlay (double newSampleRate, int samplesPerBlock, int numChannels)
{
    sampleRate = newSampleRate;
    processSpec = { newSampleRate, (juce::uint32) samplesPerBlock, (juce::uint32) numChannels };

    const auto t = value ("tone");
    generateLogFrequencies (t * 2000 + bandRangeStart, t * 4000 + bandRangeEnd, numBands, bandFrequencies);
    updateBandFilters();
    bandChainRight.prepare (processSpec);
    bandChainLeft.prepare (processSpec);

    delayLineLeft.prepare (processSpec);
    delayLineRight.prepare (processSpec);

    *delayToneFilter.get<0>().state = *juce::dsp::IIR::Coefficients<float>::makeBandPass (
        sampleRate, value ("delayTone") * delayToneRange + delayToneMin, 3.0f);
    delayToneFilter.prepare (processSpec);

    *reverbToneFilter.get<0>().state = *juce::dsp::IIR::Coefficients<float>::makeBandPass (
        sampleRate, value ("reverbTone") * reverbToneRange + reverbToneMin, 3.0f);
    reverbToneFilter.prepare (processSpec);

    reverb.setSampleRate (sampleRate);

    *glitterToneFilter.get<0>().state = *juce::dsp::IIR::Coefficients<float>::makeBandPass (
        sampleRate, value ("glitterTone") * glitterToneRange + glitterToneMin, 3.0f);
    glitterToneFilter.prepare (processSpec);
}

void ReferenceEngine::setParameters (const EngineParameters& newParameters)
{
    parameters = newParameters;

    float t = value ("tone");
    float s = value ("time");

    generateLogFrequencies (t * 2000 + bandRangeStart, t * 4000 + bandRangeEnd, numBands, bandFrequencies);
    updateBandFilters();

    // Resizing the lines empties them, so they are resized only when the length changes.
    if (const auto newDelaySamples = (int) ((float) delayTimeScale * s + 100.0f); newDelaySamples != delaySamples)
    {
        delaySamples = newDelaySamples;
        setMaximumDelay (delayLineLeft, delaySamples);
        setMaximumDelay (delayLineRight, delaySamples);
    }

    *delayToneFilter.get<0>().state = *juce::dsp::IIR::Coefficients<float>::makeBandPass (
        sampleRate, value ("delayTone") * delayToneRange + delayToneMin, 3.0f);
    *reverbToneFilter.get<0>().state = *juce::dsp::IIR::Coefficients<float>::makeBandPass (
        sampleRate, value ("reverbTone") * reverbToneRange + reverbToneMin, 3.0f);
    *glitterToneFilter.get<0>().state = *juce::dsp::IIR::Coefficients<float>::makeBandPass (
        sampleRate, value ("glitterTone") * glitterToneRange + glitterToneMin, 3.0f);

    reverbParams.roomSize = value ("decay");
    reverb.setParameters (reverbParams);
}

void ReferenceEngine::processBlock (juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    // Band stage
    juce::AudioBuffer<float> leftCopy (channels, n), rightCopy (channels, n);
    leftCopy.copyFrom (0, 0, buffer, 0, 0, n);
    leftCopy.copyFrom (1, 0, buffer, 1, 0, n);
    rightCopy.copyFrom (0, 0, buffer, 0, 0, n);
    rightCopy.copyFrom (1, 0, buffer, 1, 0, n);
    {
        juce::dsp::AudioBlock<float> leftBlock (leftCopy), rightBlock (rightCopy);
        bandChainLeft.process (juce::dsp::ProcessContextReplacing<float> (leftBlock));
        bandChainRight.process (juce::dsp::ProcessContextReplacing<float> (rightBlock));
    }
    buffer.copyFrom (0, 0, leftCopy, 0, 0, n);
    buffer.copyFrom (1, 0, rightCopy, 1, 0, n);

    // Glitter stage
    float g = value ("glitter");
    juce::AudioBuffer<float> glitterBuffer (channels, n);
    for (int c = 0; c < channels; ++c)
        glitterBuffer.copyFrom (c, 0, buffer, c, 0, n);
    processWholeBuffer (glitterToneFilter, glitterBuffer);

    float e = (float) ((double) g * 0.05);
    float ke = 1.0f - e;

    for (int c = 0; c < channels; ++c)
    {
        auto* s = glitterBuffer.getWritePointer (c);

        for (int j = 0; j < n; ++j)
        {
            if (c == 0)
            {
                float k = j % 5 == 1 ? ke : 1.0f;
                s[j] = (float) std::tanh ((double) s[j] * (double) k * 20.0);
            }
            else
            {
                float k = j % 6 == 3 ? ke : 1.0f;
                float t = (float) ((double) s[j] * (double) k);
                float u = t * 15.0f * -5.0f;
                float v = std::exp (u);
                s[j] = (float) (2.0 / ((double) v + 1.0) - 1.0);
            }
        }
    }

    float g2 = value ("glitter");
    glitterBuffer.applyGain ((float) ((double) g2 * 0.7));

    // Delay stage
    juce::AudioBuffer<float> delayBuffer (channels, n);
    for (int c = 0; c < channels; ++c)
        delayBuffer.copyFrom (c, 0, buffer, c, 0, n);
    processWholeBuffer (delayToneFilter, delayBuffer);

    float d = value ("decay");
    float fb = d * feedbackScale;
    auto* L = delayBuffer.getWritePointer (0);
    auto* R = delayBuffer.getWritePointer (1);

    for (int j = 0; j < n; ++j)
    {
        float y1 = delayLineLeft.popSample (0);
        delayLineLeft.pushSample (0, y1 * fb + L[j]);
        float y2 = delayLineRight.popSample (1);
        delayLineRight.pushSample (1, y2 * fb + R[j]);

        int P = delaySamples;
        int c = modCounter;
        int r = c % P;
        float a = (float) r / (float) P * 2.0f;
        L[j] = (float) std::sin ((double) a * juce::MathConstants<double>::pi) * y1;
        float b = (float) r / (float) P * 2.0f * -0.5f;
        R[j] = (float) std::sin ((double) b * juce::MathConstants<double>::pi) * y2;
        modCounter = c + 1 == P ? 0 : c + 1;
    }

    float m = value ("delayAmount");
    delayBuffer.applyGain (m * 6.0f);

    // Reverb stage
    juce::AudioBuffer<float> reverbBuffer (channels, n);
    for (int c = 0; c < channels; ++c)
        reverbBuffer.copyFrom (c, 0, buffer, c, 0, n);
    reverb.processStereo (reverbBuffer.getWritePointer (0), reverbBuffer.getWritePointer (1), n);
    processWholeBuffer (reverbToneFilter, reverbBuffer);
    float w = value ("reverbAmount");
    reverbBuffer.applyGain (w * 2.0f);

    // Mix
    buffer.addFrom (0, 0, glitterBuffer, 0, 0, n);
    buffer.addFrom (1, 0, glitterBuffer, 1, 0, n);
    buffer.addFrom (0, 0, reverbBuffer, 0, 0, n);
    buffer.addFrom (1, 0, reverbBuffer, 1, 0, n);
    buffer.addFrom (0, 0, delayBuffer, 0, 0, n);
    buffer.addFrom (1, 0, delayBuffer, 1, 0, n);
}
} // namespace lumenfold::test
