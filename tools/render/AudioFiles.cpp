#include "AudioFiles.h"

#include <sys/stat.h>

namespace lumenfold::render
{
namespace
{
template <typename WriteInto>
bool writeThroughTemporary (const juce::File& file, juce::String& error, WriteInto&& writeInto)
{
    if (const auto problem = problemWritingTo (file); problem.isNotEmpty())
    {
        error = problem;
        return false;
    }

    // The temporary file sits in the target's folder, so the final move is a rename.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    if (! writeInto (temporary.getFile()) || ! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot write '" + file.getFullPathName() + "'";
        return false;
    }

    return true;
}
} // namespace

bool readWavFile (const juce::File& file, LoadedAudio& audio, juce::String& error)
{
    const auto name = "'" + file.getFullPathName() + "'";

    if (! file.exists())
        return (error = "no input file " + name, false);

    if (file.isDirectory())
        return (error = name + " is a folder, not an audio file", false);

    auto stream = file.createInputStream();

    if (stream == nullptr)
        return (error = "cannot read " + name, false);

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));

    if (reader == nullptr)
        return (error = name + " is not a WAV file this program can read (16/24/32-bit PCM or float)", false);

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return (error = name + " has " + juce::String (reader->numChannels)
                        + " channels; lumenfold takes mono or stereo", false);

    if (reader->sampleRate < 8000.0 || reader->sampleRate > 768000.0)
        return (error = name + " has an unusable sample rate of " + juce::String (reader->sampleRate) + " Hz", false);

    if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
        return (error = name + " is too long", false);

    const auto length = (int) reader->lengthInSamples;
    audio.samples.setSize ((int) reader->numChannels, length);
    audio.sampleRate = reader->sampleRate;

    if (! reader->read (&audio.samples, 0, length, 0, true, true))
        return (error = "cannot read the samples of " + name, false);

    return true;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                   SampleFormat format, juce::String& error)
{
    return writeThroughTemporary (file, error, [&] (const juce::File& temporary)
    {
        auto stream = temporary.createOutputStream();

        if (stream == nullptr)
            return false;

        juce::WavAudioFormat wav;
        const auto bits = format == SampleFormat::float32 ? 32 : 24;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), bits, {}, 0));

        if (writer == nullptr)
            return false;

        stream.release();   // the writer owns it now
        return writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()) && writer->flush();
    });
}

bool writeFileSafely (const juce::File& file, const void* data, size_t size, juce::String& error)
{
    return writeThroughTemporary (file, error, [&] (const juce::File& temporary)
    {
        return temporary.replaceWithData (data, size);
    });
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    struct stat first {}, second {};
    return stat (a.getFullPathName().toRawUTF8(), &first) == 0 && stat (b.getFullPathName().toRawUTF8(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

juce::String problemWritingTo (const juce::File& file)
{
    if (file.isDirectory())
        return "'" + file.getFullPathName() + "' is a folder";

    if (! file.getParentDirectory().isDirectory())
        return "no folder '" + file.getParentDirectory().getFullPathName() + "' to write into";

    return {};
}
} // namespace lumenfold::render
