/*
 * Writes and reads WAV files through JUCE's audio format classes, with failures handled
 * differently on each side. A failed write is recorded as a fatal gtest failure, while a failed
 * read returns a default Audio with no samples and a rate of 0.
 */
#pragma once

/*  WAV files for tests that run programs on audio: written from buffers, read back with their
    format. */

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

namespace lumenfold::test
{
struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0;
    unsigned int bits = 0;
    bool isFloat = false;
};

inline void writeWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate, int bits)
{
    // JUCE output streams append to an existing file, so an old one has to go first.
    file.deleteFile();
    auto stream = file.createOutputStream();
    // A failed ASSERT returns from this function only; the calling test carries on.
    ASSERT_NE (stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
        stream.release(), rate, (unsigned int) samples.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()));
}

inline Audio readWav (const juce::File& file)
{
    Audio audio;
    auto stream = file.createInputStream();

    if (stream == nullptr)
        return audio;

    // The reader takes over the stream, and true has it deleted if the format is not recognised.
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (stream.release(), true));

    if (reader != nullptr)
    {
        audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true);
        audio.sampleRate = reader->sampleRate;
        audio.bits = reader->bitsPerSample;
        audio.isFloat = reader->usesFloatingPointData;
    }

    return audio;
}
} // namespace lumenfold::test
