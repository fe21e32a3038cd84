#include "ShadowStage.h"
#include "ToneBandPass.h"

namespace lumenfold
{
ShadowStage::ShadowStage (const EngineParameters& parameters)
{
    reverbParameters.roomSize = parameters.decay;
    reverbParameters.damping = 1.0f;
    reverbParameters.wetLevel = 1.0f;
    reverbParameters.dryLevel = 0.0f;
    reverbParameters.width = 1.0f;
    reverbParameters.freezeMode = 0.0f;
    reverb.setParameters (reverbParameters);
}

void ShadowStage::prepare (double newSampleRate, int maximumBlockSize, const EngineParameters& parameters)
{
    sampleRate = newSampleRate;
    signal.allocate (maximumBlockSize);
    setParameters (parameters);
    toneFilter.reset();
    reverb.setSampleRate (sampleRate);
}

void ShadowStage::setParameters (const EngineParameters& parameters) noexcept
{
    toneFilter.setCoefficients (toneBandPass (sampleRate, parameters.reverbTone, toneLowest, toneRange));
    reverbParameters.roomSize = parameters.decay;
    reverb.setParameters (reverbParameters);
    gain = parameters.reverbAmount * 2.0f;
}

void ShadowStage::reset() noexcept
{
    reverb.reset();
    toneFilter.reset();
}

void ShadowStage::process (const float* left, const float* right, int numSamples) noexcept
{
    signal.copyFrom (left, right, numSamples);
    runReverbAndTone (numSamples);
}

void ShadowStage::processSilence (bool stereo, int numSamples) noexcept
{
    signal.clear (stereo, numSamples);
    runReverbAndTone (numSamples);
}

void ShadowStage::runReverbAndTone (int numSamples) noexcept
{
    auto* left = signal.left();
    auto* right = signal.right();

    if (right != nullptr)
        reverb.processStereo (left, right, numSamples);
    else
        reverb.processMono (left, numSamples);

    toneFilter.process (left, right, numSamples);
}
} // namespace lumenfold
