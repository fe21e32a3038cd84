#pragma once

#include <algorithm>
#include <cmath>

namespace lumenfold
{
/** How the engine gets from one setting to the next: a moved knob glides along a straight line
    for glideSeconds, whatever the sample rate and the block size; what is worked out from a
    setting (filter designs, band centres) follows the gliding value at every controlInterval-th
    sample of the stream, counted from preparation. Levels follow it at every sample. */
struct Glides
{
    static constexpr double glideSeconds = 0.02;
    static constexpr int controlInterval = 32;

    static int lengthAt (double sampleRate) noexcept { return std::max (1, (int) std::lround (glideSeconds * sampleRate)); }
};

/** Whether a new setting glides there or is taken at once (preparation, a restored project). */
enum class Change { glide, jump };

/** One setting on its way to a new value. Its value at a sample is worked out from how far into
    the glide that sample lies, never summed up step by step, so the same sample has the same
    value however the stream is cut into blocks. The first sample after the change has moved a
    step already, so a change is heard where it falls; the glide's last sample holds the new
    value exactly, and so does every sample after it. */
class SettingGlide
{
public:
    /** The glide's length in samples; a glide under way is finished. */
    void setLength (int numSamples) noexcept
    {
        length = std::max (numSamples, 1);
        position = length;
    }

    /** Glides from where the setting is now; a target it already holds or is gliding to changes nothing. */
    void glideTo (float newTarget) noexcept
    {
        if (newTarget == target)
            return;

        start = valueAt (-1);
        target = newTarget;
        position = 0;
    }

    void jumpTo (float newTarget) noexcept
    {
        start = target = newTarget;
        position = length;
    }

    void change (float newTarget, Change how) noexcept
    {
        if (how == Change::jump)
            jumpTo (newTarget);
        else
            glideTo (newTarget);
    }

    void finish() noexcept { jumpTo (target); }

    bool isGliding() const noexcept { return position < length; }
    float getTarget() const noexcept { return target; }

    /** The value offset samples from now (-1: the sample before). */
    float valueAt (int offset) const noexcept
    {
        const auto at = position + offset + 1;

        if (at >= length)
            return target;

        return (float) ((double) start + ((double) target - (double) start) * (double) at / (double) length);
    }

    void advance (int numSamples) noexcept { position = (int) std::min ((long long) position + numSamples, (long long) length); }

private:
    float start = 0.0f, target = 0.0f;
    int length = 1, position = 1;
};
} // namespace lumenfold
