#include "ShadowStage.h"
#include "dsp/Finite.h"
#include "dsp/Silence.h"

#include <cmath>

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
    part.prepare (sampleRate, maximumBlockSize);
    setParameters (parameters, Change::jump);
    reverb.setSampleRate (sampleRate);
    heardSound();
}

void ShadowStage::setParameters (const EngineParameters& parameters, Change how) noexcept
{
    part.setTone (parameters.reverbTone, how);
    part.setGain (parameters.reverbAmount * maximumGain, how);
    reverbParameters.roomSize = parameters.decay;
    reverb.setParameters (reverbParameters);
    ringSamples = (int64_t) std::ceil (ringSeconds (parameters.decay) * sampleRate);
}

double ShadowStage::ringSeconds (float decay) noexcept
{
    constexpr double loudest = loudestBanded * maximumGain;

    // The longest comb (1640 samples at 44.1 kHz, scaled with the rate) loses 0.28 * room size + 0.7
    // of its level per round trip at low frequencies.
    constexpr double longestCombSeconds = 1640.0 / 44100.0;
    const auto roundTripGain = (double) decay * 0.28 + 0.7;
    return std::ceil (std::log (tailEndLevel / loudest) / std::log (roundTripGain)) * longestCombSeconds;
}

void ShadowStage::reset() noexcept
{
    reverb.reset();
    part.reset();
    heardSound();
}

void ShadowStage::process (const float* left, const float* right, int numSamples, bool inputIsSilent) noexcept
{
    part.copyFrom (left, right, numSamples);
    runReverb (numSamples, inputIsSilent);
}

void ShadowStage::processSilence (bool stereo, int numSamples) noexcept
{
    part.clear (stereo, numSamples);
    runReverb (numSamples, true);
    part.filter (0, numSamples);
}

void ShadowStage::runReverb (int numSamples, bool inputIsSilent) noexcept
{
    auto* left = part.left();
    auto* right = part.right();

    if (right != nullptr)
        reverb.processStereo (left, right, numSamples);
    else
        reverb.processMono (left, numSamples);

    if (inputIsSilent)
        followTheRing (numSamples);
    else
        heardSound();
}

void ShadowStage::heardSound() noexcept
{
    silentSamples = quietSamples = 0;
    ringLetGo = false;
}

void ShadowStage::followTheRing (int numSamples) noexcept
{
    // The reverb's anti-denormal step rounds its values to a grid near 2^-27, so once it has heard
    // sound it never empties by itself: it settles into a low cycle of its own (at its output up
    // to about -90 dB at full decay, much less at short ones) and keeps it for ever, at full cost.
    // By the end of the ring's time what it still plays is that cycle, not the tail, which has
    // fallen below -90 dBFS even from the loudest expected input. It is then let go of (cleared),
    // unless input far louder than that still rings above inaudibleRing, on the way out or inside.
    if (ringLetGo)
        return;

    const auto quiet = bothWithin (part.left(), part.right(), (size_t) numSamples, inaudibleRing);

    silentSamples += numSamples;
    quietSamples = quiet ? quietSamples + numSamples : 0;

    if (silentSamples < ringSamples || quietSamples < reverb.getLongestRound())
        return;

    if (reverb.isEveryStateWithin (inaudibleRing))
    {
        reverb.reset();
        ringLetGo = true;
    }
    else
    {
        quietSamples = 0;   // looked at again a round later
    }
}
} // namespace lumenfold
