#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <vector>

namespace lumenfold::render
{
struct LoadedAudio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

/** Why a WAV file of this many frames cannot be written in this format, or empty when it can:
    the float writer's RIFF sizes are 32-bit, so its files end at 4 GiB. */
juce::String problemWithWavLength (std::int64_t frames, int channels, SampleFormat format);

/** Reads a mono or stereo WAV file; on failure says why in error. An input too long for an
    output in outputFormat is refused before its samples are read. */
bool readWavFile (const juce::File& file, LoadedAudio& audio, juce::String& error, SampleFormat outputFormat);

/** A run's output files, each written in full to a temporary file beside its target, and all
    moved into place together at the end: a run that fails part way leaves none of them (the
    temporary files go with this object). */
class StagedOutputs
{
public:
    /** A WAV file: 24-bit PCM rounded to the nearest step, or 32-bit float. */
    bool stageWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                   SampleFormat format, juce::String& error);

    /** Any bytes (states, pictures). */
    bool stageBytes (const juce::File& file, const void* data, size_t size, juce::String& error);

    bool commit (juce::String& error);

private:
    bool stage (const juce::File& file, juce::String& error, const std::function<bool (const juce::File&)>& writeInto);

    std::vector<std::unique_ptr<juce::TemporaryFile>> staged;
};

/** The samples a 24-bit file cannot hold (beyond full scale), and the largest of them. */
struct ClippedSamples
{
    int count = 0;
    float peak = 0.0f;
};

ClippedSamples clippingOfInt24 (const juce::AudioBuffer<float>& samples);

/** True when both names lead to the same file on disk (links included). */
bool isSameFile (const juce::File& a, const juce::File& b);

/** Why a file cannot be created: its folder is missing or it is a folder. Empty when fine. */
juce::String problemWritingTo (const juce::File& file);
} // namespace lumenfold::render
