/*
 * Keeps each channel's recent output in a ring and blends the output with that past by a share
 * that can fade between none and all. Processing reads the share but does not move it, so advance
 * has to follow each processed section. While the share rests at none, the lines are neither read
 * nor written.
 */
#include "DelayedOutput.h"

#include <algorithm>
#include <cmath>

namespace lumenfold
{
void DelayedOutput::setDelayed (bool delayed, Change how, int waitSamples) noexcept
{
    if (how == Change::jump)
    {
        reset();
        share.jumpTo (delayed);
        return;
    }

    // Repeating a request leaves a fade already under way alone.
    if (delayed == share.isHeadingForAll())
        return;

    // A line that starts from nothing holds the output's past only once it has filled.
    if (delayed && ! isRunning())
    {
        // The lines were not fed while nothing ran, so their content is stale; a fade-out caught
        // midway still feeds them and skips this.
        reset();
        waitSamples = std::max (waitSamples, delaySamples);
    }

    share.fadeTo (delayed, waitSamples);
}

void DelayedOutput::process (float* left, float* right, int numSamples) noexcept
{
    if (! isRunning())
        return;

    const auto start = linePosition;
    const auto fading = ! share.isAllFor (numSamples);

    for (int channel = 0; channel < (right != nullptr ? 2 : 1); ++channel)
    {
        auto* samples = channel == 0 ? left : right;
        // Both channels must start from the same cell, as they share one position.
        linePosition = start;

        if (! fading)
        {
            delay (samples, lines[(size_t) channel], numSamples);
            continue;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            auto& oldest = lines[(size_t) channel][(size_t) linePosition];
            const auto now = samples[i], delayed = oldest;
            oldest = now;
            linePosition = linePosition + 1 == delaySamples ? 0 : linePosition + 1;

            // A share of 0.25 between now = 0.8 and delayed = 0.4 gives 0.7.
            const auto delayedShare = share.valueAt (i);
            samples[i] = now + delayedShare * (delayed - now);
        }
    }
}

void DelayedOutput::delay (float* samples, std::array<float, delaySamples>& line, int numSamples) noexcept
{
    // The line holds the last delaySamples of the output, oldest at linePosition: it is swapped
    // with the section in runs that end where the line wraps.
    for (int done = 0; done < numSamples;)
    {
        // With 10 cells left before the wrap and 25 samples to go, this run takes 10 and the next
        // starts at cell 0.
        const auto run = std::min (numSamples - done, delaySamples - linePosition);
        std::swap_ranges (samples + done, samples + done + run, line.begin() + linePosition);
        done += run;
        linePosition = (linePosition + run) % delaySamples;
    }
}

void DelayedOutput::reset() noexcept
{
    for (auto& line : lines)
        line.fill (0.0f);

    linePosition = 0;
}

bool DelayedOutput::isAtRest() const noexcept
{
    // NaN compares unequal to zero, so it also counts as not at rest.
    for (const auto& line : lines)
        if (std::any_of (line.begin(), line.end(), [] (float x) { return x != 0.0f; }))
            return false;

    return true;
}

bool DelayedOutput::isFinite() const noexcept
{
    for (const auto& line : lines)
        if (! std::all_of (line.begin(), line.end(), [] (float x) { return std::isfinite (x); }))
            return false;

    return true;
}
} // namespace lumenfold
