#include "ShadowStage.h"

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

void ShadowStage::prepare (double sampleRate, int maximumBlockSize, const EngineParameters& parameters)
{
    part.prepare (sampleRate, maximumBlockSize);
    setParameters (parameters);
    reverb.setSampleRate (sampleRate);
}

void ShadowStage::setParameters (const EngineParameters& parameters) noexcept
{
    part.setTone (parameters.reverbTone);
    part.setGain (parameters.reverbAmount * 2.0f);
    reverbParameters.roomSize = parameters.decay;
    reverb.setParameters (reverbParameters);
}

void ShadowStage::reset() noexcept
{
    reverb.reset();
    part.reset();
}

void ShadowStage::process (const float* left, const float* right, int numSamples) noexcept
{
    part.copyFrom (left, right, numSamples);
    runReverbAndTone (numSamples);
}

void ShadowStage::processSilence (bool stereo, int numSamples) noexcept
{
    part.clear (stereo, numSamples);
    runReverbAndTone (numSamples);
}

void ShadowStage::runReverbAndTone (int numSamples) noexcept
{
    auto* left = part.left();
    auto* right = part.right();

    if (right != nullptr)
        reverb.processStereo (left, right, numSamples);
    else
        reverb.processMono (left, numSamples);

    part.filter (numSamples);
}
} // namespace lumenfold
