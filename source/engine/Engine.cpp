#include "Engine.h"
#include "dsp/Finite.h"
#include "dsp/Silence.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace lumenfold
{
namespace
{
bool isSilent (const float* left, const float* right, int numSamples) noexcept
{
    return allZeroBits (left, (size_t) numSamples) && (right == nullptr || allZeroBits (right, (size_t) numSamples));
}

// Far above any level audio reaches (about +360 dBFS), and far enough below the largest float
// that no stage can overflow from input up to it. Blocks with louder or non-finite samples, in
// or out, are the only ones whose stages are checked: normal audio pays two scans and nothing else.
constexpr float saneLevel = 0x1p60f;

bool isWithinSaneLevel (const float* left, const float* right, int numSamples) noexcept
{
    return bothWithin (left, right, (size_t) numSamples, saneLevel);
}

void zeroNonFiniteSamples (float* left, float* right, int numSamples) noexcept
{
    zeroNonFinite (left, (size_t) numSamples);

    if (right != nullptr)
        zeroNonFinite (right, (size_t) numSamples);
}
} // namespace

Engine::Engine (const EngineParameters& initialParameters)
    : parameters (acceptedSettings (initialParameters, {})), echo (parameters), shadow (parameters)
{
}

void Engine::prepare (double newSampleRate, int newMaximumBlockSize, int newNumChannels)
{
    sampleRate = newSampleRate;
    maximumBlockSize = std::max (newMaximumBlockSize, 1);
    numChannels = std::clamp (newNumChannels, 1, 2);
    rest = Rest::busy;
    processedSincePreparation = false;

    bands.prepare (sampleRate, parameters);
    shine.prepare (sampleRate, maximumBlockSize, parameters);
    echo.prepare (sampleRate, maximumBlockSize, parameters);
    shadow.prepare (sampleRate, maximumBlockSize, parameters);
    delayedOutput.prepare (sampleRate);
    clearMemory();   // whatever was prepared before, this starts from silence
}

void Engine::setParameters (const EngineParameters& newParameters, Change how) noexcept
{
    parameters = acceptedSettings (newParameters, parameters);

    if (! isPrepared())
        return;

    // A project opens with its settings: nothing glides into the first block.
    if (! processedSincePreparation)
        how = Change::jump;

    bands.setParameters (parameters, how);
    shine.setParameters (parameters, how);
    echo.setParameters (parameters, how);
    shadow.setParameters (parameters, how);
    rest = Rest::busy;   // the reverb may be gliding to its new room size
}

void Engine::setQuality (Quality newQuality, Change how) noexcept
{
    quality = newQuality;
    followQuality (how);
}

void Engine::setRenderingOffline (bool offline) noexcept
{
    if (offline == renderingOffline)
        return;

    renderingOffline = offline;
    followQuality (Change::glide);
}

void Engine::followQuality (Change how) noexcept
{
    if (! isPrepared())
        return;

    if (! processedSincePreparation)
        how = Change::jump;

    // The oversampled shine comes late: it fades in only once everything else is delayed
    // alike, and out before the delay goes.
    if (quality != Quality::standard)
    {
        delayedOutput.setDelayed (true, how);
        shine.setOversampled (isOversampled (quality, renderingOffline), how, delayedOutput.samplesToGo());
    }
    else
    {
        shine.setOversampled (false, how);
        delayedOutput.setDelayed (false, how, shine.samplesToGo());
    }

    rest = Rest::busy;
}

void Engine::reset() noexcept
{
    clearMemory();
    echo.reset();   // and the sweep starts again
}

void Engine::clearMemory() noexcept
{
    bands.reset();
    shine.reset();
    echo.clearState();
    shadow.reset();

    bands.finishGlides();
    shine.finishGlides();
    echo.finishGlides();
    shadow.finishGlides();
    delayedOutput.setDelayed (quality != Quality::standard, Change::jump);
    shine.setOversampled (isOversampled (quality, renderingOffline), Change::jump);
    streamPhase = 0;
    rest = Rest::busy;
}

void Engine::process (float* left, float* right, int numSamples) noexcept
{
    if (! isPrepared())
        return;

    juce::ScopedNoDenormals noDenormals;
    processedSincePreparation = processedSincePreparation || numSamples > 0;

    if (numChannels < 2)
        right = nullptr;

    // A careless host or a misbehaving plug-in before this one may hand over NaNs, infinities or
    // absurd levels. What is not finite is taken as silence; should a stage overflow all the same,
    // it is emptied before the block ends, so nothing it holds can poison later blocks.
    // Silence, the cheapest thing to recognise, is sane; and a block a resting engine leaves as it
    // came is silence still. A quiet track so costs one look at its input.
    auto inputIsSilent = isSilent (left, right, numSamples);
    const auto inputIsSuspect = ! inputIsSilent && ! isWithinSaneLevel (left, right, numSamples);

    if (inputIsSuspect)
    {
        zeroNonFiniteSamples (left, right, numSamples);
        inputIsSilent = isSilent (left, right, numSamples);
    }

    const auto rendered = render (left, right, numSamples, inputIsSilent);

    if (inputIsSuspect || (rendered && ! isWithinSaneLevel (left, right, numSamples)))
        recoverFromOverflow (left, right, numSamples);
}

void Engine::recoverFromOverflow (float* left, float* right, int numSamples) noexcept
{
    if (! bands.isFinite())
        bands.reset();

    if (! shine.isFinite())
        shine.reset();

    if (! echo.isFinite())
        echo.clearState();

    if (! shadow.isFinite())
        shadow.reset();

    if (! delayedOutput.isFinite())
        delayedOutput.reset();

    zeroNonFiniteSamples (left, right, numSamples);
    rest = Rest::busy;
}

bool Engine::render (float* left, float* right, int numSamples, bool inputIsSilent) noexcept
{
    if (inputIsSilent && rest != Rest::busy)
    {
        const auto ringing = rest == Rest::shadowRinging;
        processSilence (left, right, numSamples);
        return ringing;
    }

    // A block longer than the prepared size is worked through in sections of that size; every
    // stage carries its state across sections, so the result is the same as for one long block.
    // Sections end at the stream's snapping points too.
    for (int offset = 0; offset < numSamples;)
    {
        const auto sectionLength = std::min ({ maximumBlockSize, numSamples - offset, snapInterval - streamPhase });
        processSection (left + offset, right != nullptr ? right + offset : nullptr, sectionLength, inputIsSilent);
        offset += sectionLength;

        if (streamPhase == 0)
            snapToZero();
    }

    // Only a silent block can have left the states at zero; they are looked at only then.
    // While a setting glides, the stages keep running, so that they end their glides where
    // they would have with sound.
    if (! inputIsSilent || numSamples == 0 || isGliding() || ! stagesBeforeTheShadowAreAtRest())
        rest = Rest::busy;
    else
        rest = shadow.isAtRest() && delayedOutput.isAtRest() ? Rest::all : Rest::shadowRinging;

    return true;
}

void Engine::processSection (float* left, float* right, int numSamples, bool inputIsSilent) noexcept
{
    // The block becomes the banded signal: the dry part and every parallel stage's input.
    bands.process (left, right, numSamples, streamPhase);

    auto& shinePart = shine.getPart();
    auto& echoPart = echo.getPart();
    shinePart.copyFrom (left, right, numSamples);
    echoPart.copyFrom (left, right, numSamples);

    acrossTheControlGrid (numSamples, [&] { return shinePart.needsControlGrid() || echoPart.needsControlGrid(); },
                          [&] (int offset) { shinePart.followControlGrid (offset); echoPart.followControlGrid (offset); },
                          [&] (int offset, int length) { TonedPart::filterTogether (shinePart, echoPart, offset, length); });

    shine.shape (numSamples);
    echo.runLines (numSamples, inputIsSilent);
    shadow.process (left, right, numSamples, inputIsSilent);

    acrossTheControlGrid (numSamples, [this] { return shadow.needsControlGrid(); },
                          [this] (int offset) { shadow.followControlGrid (offset); },
                          [this] (int offset, int length) { shadow.filter (offset, length); });

    shine.addTo (left, right, numSamples);
    shadow.addTo (left, right, numSamples);
    echo.addTo (left, right, numSamples);
    delayedOutput.process (left, right, numSamples);
    shine.addOversampledTo (left, right, numSamples);
    moveOn (numSamples);
}

template <typename NeedsGrid, typename FollowGrid, typename Run>
void Engine::acrossTheControlGrid (int numSamples, NeedsGrid&& needsGrid, FollowGrid&& followGrid, Run&& run) noexcept
{
    // A filter whose setting glides follows the gliding value at every point of the control
    // grid, and runs from one point to the next with the design of the point before; once its
    // design stands at the new value, it runs the rest of the section in one go.
    for (int offset = 0; offset < numSamples;)
    {
        const auto gridPhase = (streamPhase + offset) % Glides::controlInterval;

        if (gridPhase == 0)
            followGrid (offset);

        const auto length = needsGrid() ? std::min (numSamples - offset, Glides::controlInterval - gridPhase)
                                        : numSamples - offset;
        run (offset, length);
        offset += length;
    }
}

void Engine::moveOn (int numSamples) noexcept
{
    bands.advanceGlides (numSamples);
    shine.advanceGlides (numSamples);
    echo.advanceGlides (numSamples);
    shadow.advanceGlides (numSamples);
    delayedOutput.advance (numSamples);
    moveStreamOn (numSamples);
}

void Engine::moveStreamOn (int numSamples) noexcept
{
    streamPhase = (int) (((long long) streamPhase + numSamples) % snapInterval);
}

bool Engine::isGliding() const noexcept
{
    return bands.needsControlGrid() || shine.isGliding() || echo.isGliding() || shadow.isGliding() || delayedOutput.isMoving();
}


void Engine::processSilence (float* left, float* right, int numSamples) noexcept
{
    // Silence into stages whose states are all zero gives silence out and leaves the states at
    // zero: all that moves on is the stream (the echo sweep, the shine's pattern), and the
    // reverb if it still rings. Nothing glides here: a glide keeps the stages running.
    echo.skipSilence (numSamples);
    shine.skip (numSamples);

    if (rest != Rest::shadowRinging)
    {
        moveStreamOn (numSamples);
        return;
    }

    for (int offset = 0; offset < numSamples;)
    {
        const auto stretch = std::min ({ maximumBlockSize, numSamples - offset, snapInterval - streamPhase });
        auto* stretchRight = right != nullptr ? right + offset : nullptr;
        shadow.processSilence (right != nullptr, stretch);
        shadow.addTo (left + offset, stretchRight, stretch);
        delayedOutput.process (left + offset, stretchRight, stretch);
        moveStreamOn (stretch);
        offset += stretch;

        if (streamPhase == 0)
            shadow.snapToZero();
    }

    // The reverb's buffers are looked at only once its output has fallen silent too.
    if (isSilent (left, right, numSamples) && shadow.isAtRest() && delayedOutput.isAtRest())
        rest = Rest::all;
}

void Engine::snapToZero() noexcept
{
    // Like the framework's filters, which snap their states to zero once per block; here at
    // every snapInterval-th sample of the stream.
    bands.snapToZero();
    shine.snapToZero();
    echo.snapToZero();
    shadow.snapToZero();
}

bool Engine::stagesBeforeTheShadowAreAtRest() const noexcept
{
    return bands.isAtRest() && shine.isAtRest() && echo.isAtRest();
}

double Engine::tailLengthSeconds (const EngineParameters& settings, double rate) noexcept
{
    constexpr double loudestEcho = loudestBanded * EchoStage::maximumGain;
    constexpr double margin = 0.1;

    const auto accepted = acceptedSettings (settings, {});
    const auto decay = (double) accepted.decay;
    const auto time = accepted.time;

    const auto echoPeriod = (EchoStage::delaySamplesFor (time) + 2) / rate;
    const auto feedback = decay * EchoStage::feedbackScale;
    const auto echoes = feedback > 0.0 ? std::ceil (std::log (tailEndLevel / loudestEcho) / std::log (feedback)) : 1.0;

    // Only a layer that sounds rings on; the margin covers the bands and the shine, whose
    // filters ring for a few milliseconds.
    const auto echoTail = accepted.delayAmount > 0.0f ? echoes * echoPeriod : 0.0;
    const auto reverbTail = accepted.reverbAmount > 0.0f ? ShadowStage::ringSeconds (accepted.decay) : 0.0;
    return std::max (echoTail, reverbTail) + margin;
}
} // namespace lumenfold
