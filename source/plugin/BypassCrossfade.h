#pragma once

#include "engine/dsp/SettingGlide.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <utility>

namespace lumenfold
{
/** The host's bypass, without a click: switching it either way crossfades between the effect
    and the dry input over the engine's glide time. The effect runs on while bypassed, on a copy
    of the input that is then thrown away, so that it comes back with its echoes and filters as
    they would be, not from silence. The copy lives in a buffer allocated once for the prepared
    block size. */
class BypassCrossfade
{
public:
    /** Allocates the copy; never called on the audio thread. Whatever the bypass was, it is
        taken at once by the first block. */
    void prepare (double sampleRate, int maximumBlockSize, int numChannels)
    {
        dry.setSize (std::max (numChannels, 1), std::max (maximumBlockSize, 1), false, false, true);
        effect.setLength (Glides::lengthAt (sampleRate));
        firstBlock = true;
    }

    /** Leaves the effect, the dry input or a crossfade of the two in the channels (one or two);
        processEffect (channels, numSamples) runs the effect in place on the channels given. */
    template <typename ProcessEffect>
    void process (float* const* channels, int numChannels, int numSamples, bool bypassed, ProcessEffect&& processEffect) noexcept
    {
        const auto target = bypassed ? 0.0f : 1.0f;
        effect.change (target, std::exchange (firstBlock, false) ? Change::jump : Change::glide);

        if (target > 0.0f && ! effect.isGliding())
        {
            processEffect (channels, numSamples);
            return;
        }

        numChannels = std::min ({ numChannels, dry.getNumChannels(), 2 });

        for (int offset = 0; offset < numSamples; offset += dry.getNumSamples())
        {
            const auto length = std::min (dry.getNumSamples(), numSamples - offset);
            std::array<float*, 2> section {}, copy {};

            for (int c = 0; c < numChannels; ++c)
            {
                section[(size_t) c] = channels[c] + offset;
                copy[(size_t) c] = dry.getWritePointer (c);
                dry.copyFrom (c, 0, section[(size_t) c], length);
            }

            // The crossfade may end in an earlier section: the rest is then the effect alone,
            // or the dry input with the effect running on the copy.
            if (! effect.isGliding())
            {
                processEffect (effect.getTarget() > 0.0f ? section.data() : copy.data(), length);
                continue;
            }

            processEffect (section.data(), length);

            for (int c = 0; c < numChannels; ++c)
                mix (section[(size_t) c], copy[(size_t) c], length);

            effect.advance (length);
        }
    }

    /** Whether the last block was bypassed (where the crossfade is heading), or before the
        first block, what is given. */
    bool wasBypassed (bool beforeTheFirstBlock) const noexcept { return firstBlock ? beforeTheFirstBlock : effect.getTarget() <= 0.0f; }

private:
    void mix (float* processed, const float* input, int numSamples) const noexcept
    {
        // The effect has taken what is not finite in the input as silence; so does the crossfade.
        for (int i = 0; i < numSamples; ++i)
        {
            const auto share = effect.valueAt (i);
            const auto dryPart = std::isfinite (input[i]) ? input[i] * (1.0f - share) : 0.0f;

            if (share < 1.0f)
                processed[i] = processed[i] * share + dryPart;
        }
    }

    juce::AudioBuffer<float> dry;
    SettingGlide effect;   // 1 with the effect on, 0 bypassed
    bool firstBlock = true;
};
} // namespace lumenfold
