/*
 * Turns a band-passed section of sound into hard-clipped shine, at the stream's rate, oversampled,
 * or both during a fade. For each section the part is filled and filtered first, then shape()
 * runs, then addTo() and addOversampledTo() mix in the two results, and advanceGlides() comes
 * last, since every level, share and pull-back is read as an offset from where the glides stand.
 * The two phases carry the pull-back pattern from one section to the next, so each sample must be
 * either shaped or skipped.
 */
#include "ShineStage.h"

#include "dsp/TanhAsFloat.h"

#include <algorithm>
#include <cmath>

namespace lumenfold
{
void ShineStage::prepare (double sampleRate, int maximumBlockSize, const EngineParameters& parameters)
{
    part.prepare (sampleRate, maximumBlockSize);
    pullBack.setLength (Glides::lengthAt (sampleRate));
    oversampledShare.setLength (Glides::lengthAt (sampleRate));

    // Sized here so that shaping allocates nothing; a section may not be longer than
    // maximumBlockSize.
    for (auto& channel : oversampled)
        channel.assign ((size_t) maximumBlockSize, 0.0f);

    setParameters (parameters, Change::jump);
    reset();
}

void ShineStage::setParameters (const EngineParameters& parameters, Change how) noexcept
{
    part.setTone (parameters.glitterTone, how);
    part.setGain ((float) ((double) parameters.glitter * 0.7), how);
    // Runs from 1 with glitter at 0 down to 0.95 with glitter at 1.
    pullBack.change (1.0f - (float) ((double) parameters.glitter * 0.05), how);
}

void ShineStage::setOversampled (bool on, Change how, int waitSamples) noexcept
{
    if (how == Change::jump)
    {
        oversampledLeft.reset();
        oversampledRight.reset();
        oversampledShare.jumpTo (on);
        return;
    }

    // A repeated request leaves a running fade and its wait alone.
    if (on == oversampledShare.isHeadingForAll())
        return;

    // Curves that start from nothing are whole only once they have run for as long as they remember.
    if (on && ! oversamplingRuns())
    {
        // Must come before fadeTo(), after which oversamplingRuns() would already be true. Turning
        // back on in the middle of a fade out skips this, as the shapers are still running with
        // their history intact.
        oversampledLeft.reset();
        oversampledRight.reset();
        waitSamples = std::max (waitSamples, OversampledShaper<16>::memorySamples);   // the same at 8x
    }

    oversampledShare.fadeTo (on, waitSamples);
}

void ShineStage::shape (int numSamples) noexcept
{
    const auto runsOversampled = oversamplingRuns();

    // Goes first: it reads the unshaped samples and the current phases, and the pass at the
    // stream's rate overwrites both.
    if (runsOversampled)
        shapeOversampled (numSamples);

    if (runsOversampled && oversampledShare.isAllFor (numSamples))
        skip (numSamples);
    else
        shapeAtTheStreamsRate (numSamples);
}

void ShineStage::shapeOversampled (int numSamples) noexcept
{
    // The same samples pulled back as at the stream's rate: the pattern is part of the sound.
    const auto pulledBack = [this, numSamples] (const float* in, float* out, int phase, int pulledPhase, int period)
    {
        std::copy (in, in + numSamples, out);

        // Index of the first pulled-back sample in this section. With phase 3 on the left, (1 - 3
        // + 5) % 5 = 3, and sample 3 does stand at phase (3 + 3) % 5 = 1.
        for (int i = (pulledPhase - phase + period) % period; i < numSamples; i += period)
            out[i] *= pullBack.valueAt (i);
    };

    pulledBack (part.left(), oversampled[0].data(), leftPhase, 1, 5);
    oversampledLeft.process (oversampled[0].data(), oversampled[0].data(), numSamples);

    if (part.right() != nullptr)
    {
        pulledBack (part.right(), oversampled[1].data(), rightPhase, 3, 6);
        oversampledRight.process (oversampled[1].data(), oversampled[1].data(), numSamples);
    }
}

void ShineStage::shapeAtTheStreamsRate (int numSamples) noexcept
{
    // Every fifth sample of the stream on the left (1, 6, 11, ...) and every sixth on the
    // right (3, 9, 15, ...) is pulled back slightly before it is shaped.
    auto* left = part.left();
    auto phase = leftPhase;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto k = phase == 1 ? pullBack.valueAt (i) : 1.0f;
        left[i] = tanhAsFloat ((double) left[i] * (double) k * 20.0);
        phase = phase == 4 ? 0 : phase + 1;
    }

    leftPhase = phase;
    auto* right = part.right();
    phase = rightPhase;

    if (right != nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto k = phase == 3 ? pullBack.valueAt (i) : 1.0f;
            const auto t = (float) ((double) right[i] * (double) k);
            // With u = -75t, 2 / (e^u + 1) - 1 equals tanh (37.5t), the curve oversampledRight is
            // given. If t is so far below zero that the exponential overflows to infinity, the
            // result is still -1.
            const auto u = t * 15.0f * -5.0f;
            const auto v = std::exp (u);
            right[i] = (float) (2.0 / ((double) v + 1.0) - 1.0);
            phase = phase == 5 ? 0 : phase + 1;
        }
    }

    // A single channel's stream moves the right-hand pattern on all the same.
    rightPhase = (int) (((long long) rightPhase + numSamples) % 6);
}

void ShineStage::addTo (float* left, float* right, int numSamples) noexcept
{
    if (! oversamplingRuns())
    {
        part.addTo (left, right, numSamples);
        return;
    }

    // shape() skipped the stream's rate under this same test, so the part still holds unshaped
    // samples that must not reach the output. Both calls therefore need the same numSamples, with
    // no glide advanced between them.
    if (oversampledShare.isAllFor (numSamples))
        return;

    // Weighted by what the oversampled share leaves: at a share of 0.25, this adds 0.75 of the
    // gain and addOversampledTo() 0.25.
    const auto add = [&] (const float* shaped, float* out)
    {
        for (int i = 0; i < numSamples; ++i)
            out[i] += shaped[i] * (part.gainAt (i) * (1.0f - oversampledShare.valueAt (i)));
    };

    add (part.left(), left);

    if (part.right() != nullptr)
        add (part.right(), right);
}

void ShineStage::addOversampledTo (float* left, float* right, int numSamples) noexcept
{
    // While oversampling is off, shape() leaves these buffers unfilled, so they hold an older
    // section.
    if (! oversamplingRuns() || oversampledShare.isNothingFor (numSamples))
        return;

    const auto whole = oversampledShare.isAllFor (numSamples);
    const auto steadyGain = part.gainAt (-1) == part.gainAt (numSamples - 1);   // it glides one way only
    const auto add = [&] (const float* shaped, float* out)
    {
        if (whole && steadyGain)
        {
            juce::FloatVectorOperations::addWithMultiply (out, shaped, part.gainAt (0), numSamples);
            return;
        }

        for (int i = 0; i < numSamples; ++i)
            out[i] += shaped[i] * (whole ? part.gainAt (i) : part.gainAt (i) * oversampledShare.valueAt (i));
    };

    add (oversampled[0].data(), left);

    if (part.right() != nullptr)
        add (oversampled[1].data(), right);
}

bool ShineStage::isAtRest() const noexcept
{
    // Shapers that are not running may keep old states without counting here, because
    // setOversampled() clears them before they start again.
    return part.isAtRest() && (! oversamplingRuns() || (oversampledLeft.isAtRest() && oversampledRight.isAtRest()));
}

bool ShineStage::isFinite() const noexcept
{
    return part.isFinite() && oversampledLeft.isFinite() && oversampledRight.isFinite();
}

void ShineStage::skip (int numSamples) noexcept
{
    // Summed in 64 bits so that a long skip cannot overflow. From phase 3, 512 samples lead to 515
    // % 5 = 0.
    leftPhase = (int) (((long long) leftPhase + numSamples) % 5);
    rightPhase = (int) (((long long) rightPhase + numSamples) % 6);
}

void ShineStage::advanceGlides (int numSamples) noexcept
{
    part.advanceGlides (numSamples);
    pullBack.advance (numSamples);
    oversampledShare.advance (numSamples);
}

void ShineStage::finishGlides() noexcept
{
    part.finishGlides();
    pullBack.finish();
    // Ends on whichever curve the fade was heading for, dropping any wait left.
    oversampledShare.jumpTo (oversampledShare.isHeadingForAll());
}

void ShineStage::reset() noexcept
{
    part.reset();
    oversampledLeft.reset();
    oversampledRight.reset();
    // From phase 0 the first samples pulled back are 1 on the left and 3 on the right. Glides and
    // the oversampled share stay where they are.
    leftPhase = rightPhase = 0;
}
} // namespace lumenfold
