#pragma once

#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
#include <memory>
#include <vector>

namespace lumenfold::render
{
/** Why a WAV file of this many frames cannot be written in this format, or empty when it can:
    the float writer's RIFF sizes are 32-bit, so its files end at 4 GiB. */
juce::String problemWithWavLength (std::int64_t frames, int channels, SampleFormat format);

/** The audio a run renders: a WAV file, read block by block as the render goes, or samples in
    memory (the demo phrase). */
class InputAudio
{
public:
    /** Opens a mono or stereo WAV file; on failure says why in error. What a header claims
        beyond the end of the file is left out, and warning then says so. */
    bool open (const juce::File& file, juce::String& error, juce::String& warning);

    void hold (juce::AudioBuffer<float> samples, double rate);

    int getNumChannels() const noexcept { return channels; }
    double getSampleRate() const noexcept { return sampleRate; }
    std::int64_t getLength() const noexcept { return length; }

    /** The samples from start on into the first numSamples of the block (start + numSamples
        no further than the length); false when the file cannot be read. */
    bool read (juce::AudioBuffer<float>& block, std::int64_t start, int numSamples);

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> held;
    double sampleRate = 0.0;
    int channels = 0;
    std::int64_t length = 0;
};

/** The samples a 24-bit file cannot hold (beyond full scale), and the largest of them. */
struct ClippedSamples
{
    int count = 0;
    float peak = 0.0f;
};

/** A WAV file written block by block: 24-bit PCM rounded to the nearest step, or 32-bit float
    with the standard's header, which needs the length first (frames). */
class WavWriter
{
public:
    bool open (const juce::File& file, double sampleRate, int numChannels, SampleFormat format, std::int64_t frames);

    /** The first numSamples of the block. */
    bool write (const juce::AudioBuffer<float>& block, int numSamples);

    /** Writes what is still buffered; false if anything of the file could not be written. */
    bool close();

    /** What went beyond full scale in a 24-bit file. */
    const ClippedSamples& clipping() const noexcept { return clipped; }

private:
    bool writeInt24 (const juce::AudioBuffer<float>& block, int numSamples);
    bool writeFloat (const juce::AudioBuffer<float>& block, int numSamples);

    SampleFormat format = SampleFormat::int24;
    int channels = 0;
    std::unique_ptr<juce::FileOutputStream> floatStream;
    std::unique_ptr<juce::AudioFormatWriter> int24Writer;
    std::vector<std::vector<int>> converted;
    std::vector<const int*> pointers;
    std::vector<float> interleaved;
    ClippedSamples clipped;
    bool failed = false;
};

/** A run's output files, each written in full to a temporary file beside its target, and all
    moved into place together at the end: a run that fails part way leaves none of them (the
    temporary files go with this object). */
class StagedOutputs
{
public:
    /** The temporary file to write the target's contents into, or an invalid file (and why). */
    juce::File stage (const juce::File& target, juce::String& error);

    /** Any bytes (states, pictures). */
    bool stageBytes (const juce::File& file, const void* data, size_t size, juce::String& error);

    /** Each file replaces what stood at its target in one step. */
    bool commit (juce::String& error);

private:
    std::vector<std::unique_ptr<juce::TemporaryFile>> staged;
};


/** True when both names lead to the same file on disk (links included). */
bool isSameFile (const juce::File& a, const juce::File& b);

/** Why a file cannot be created: its folder is missing or it is a folder. Empty when fine. */
juce::String problemWritingTo (const juce::File& file);

/** Why a render cannot be written to this file: its name does not end in .wav, or it would
    replace a file that is not a WAV file. Empty when fine. */
juce::String problemWithOutput (const juce::File& file);
} // namespace lumenfold::render
