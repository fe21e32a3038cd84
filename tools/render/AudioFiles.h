#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace lumenfold::render
{
struct LoadedAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

/** Reads a mono or stereo WAV file; on failure says why in error. */
bool readWavFile (const juce::File& file, LoadedAudio& audio, juce::String& error);

/** Writes through a temporary file beside the target, moved into place only when complete. */
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                   SampleFormat format, juce::String& error);

/** The same, for any bytes (states, pictures). */
bool writeFileSafely (const juce::File& file, const void* data, size_t size, juce::String& error);

/** True when both names lead to the same file on disk (links included). */
bool isSameFile (const juce::File& a, const juce::File& b);

/** Why a file cannot be created: its folder is missing or it is a folder. Empty when fine. */
juce::String problemWritingTo (const juce::File& file);
} // namespace lumenfold::render
