#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>

namespace lumenfold::render
{
/** Where a WAV file's samples lie and how, as its header says and as far as the file bears it
    out: a header can claim far more samples than the file holds. */
struct WavLayout
{
    int channels = 0, bitsPerSample = 0, bytesPerFrame = 0;
    bool isFloat = false;
    double sampleRate = 0.0;
    std::int64_t dataStart = 0;
    std::int64_t claimedFrames = 0;   // what the header says
    std::int64_t framesPresent = 0;   // what the file holds of them
};

/** Reads the header of a RIFF or RF64 WAV file of fileSize bytes, never beyond the file's end.
    Nothing, with why in error, for a file that is no WAV file, one cut short inside its header,
    or one whose layout no WAV file can have (a bit depth other than 8, 16, 24 or 32 for integer
    samples and 32 for float ones, a block alignment that is not the channels' bytes). */
std::optional<WavLayout> readWavLayout (juce::InputStream& in, std::int64_t fileSize, juce::String& error);
} // namespace lumenfold::render
