#pragma once

#include "engine/dsp/SettingGlide.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>
#include <utility>

namespace lumenfold
{
/** The host's bypass, without a click: switching it either way crossfades between the effect
    and the dry input over the engine's glide time. While the crossfade runs, the effect is
    worked out on the block and the dry input kept beside it, in a buffer allocated once for
    the prepared block size. */
class BypassCrossfade
{
public:
    /** Allocates the dry copy; never called on the audio thread. Whatever the bypass was, it
        is taken at once by the first block. */
    void prepare (double sampleRate, int maximumBlockSize, int numChannels)
    {
        dry.setSize (std::max (numChannels, 1), std::max (maximumBlockSize, 1), false, false, true);
        effect.setLength (Glides::lengthAt (sampleRate));
        firstBlock = true;
    }

    /** Hands the channels to processEffect (channels, numSamples), bypassed or not, and leaves
        the effect, the dry input, or a crossfade of the two in them. wentQuiet() is called once
        the effect has faded out completely, so that its owner may let it rest. */
    template <typename ProcessEffect, typename WentQuiet>
    void process (float* const* channels, int numChannels, int numSamples, bool bypassed,
                  ProcessEffect&& processEffect, WentQuiet&& wentQuiet) noexcept
    {
        const auto target = bypassed ? 0.0f : 1.0f;
        effect.change (target, std::exchange (firstBlock, false) ? Change::jump : Change::glide);

        if (! effect.isGliding())
        {
            if (target > 0.0f)
                processEffect (channels, numSamples);

            return;
        }

        numChannels = std::min (numChannels, dry.getNumChannels());

        for (int offset = 0; offset < numSamples; offset += dry.getNumSamples())
        {
            const auto length = std::min (dry.getNumSamples(), numSamples - offset);
            std::array<float*, 2> section {};

            for (int c = 0; c < std::min (numChannels, 2); ++c)
            {
                section[(size_t) c] = channels[c] + offset;
                dry.copyFrom (c, 0, section[(size_t) c], length);
            }

            processEffect (section.data(), length);

            for (int c = 0; c < std::min (numChannels, 2); ++c)
                mix (section[(size_t) c], dry.getReadPointer (c), length);

            effect.advance (length);
        }

        if (! effect.isGliding() && target == 0.0f)
            wentQuiet();
    }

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
