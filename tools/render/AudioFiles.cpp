#include "AudioFiles.h"

#include <optional>
#include <tuple>

#include <cmath>
#include <vector>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <sys/stat.h>
#endif

namespace lumenfold::render
{
namespace
{
/** 24-bit samples rounded to the nearest step, the exact inverse of how a 24-bit file is read
    (step 2^-23), so a file that goes through unchanged comes back bit for bit. The framework's
    own float-to-integer path truncates. The writer takes integers scaled to 32 bits. */
bool writeRoundedInt24 (juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& samples)
{
    constexpr int chunk = 4096;
    constexpr double steps = 8388608.0;
    const auto channels = samples.getNumChannels();
    std::vector<std::vector<int>> converted ((size_t) channels, std::vector<int> (chunk));
    std::vector<const int*> pointers ((size_t) channels + 1, nullptr);

    for (int start = 0; start < samples.getNumSamples(); start += chunk)
    {
        const auto length = std::min (chunk, samples.getNumSamples() - start);

        for (int c = 0; c < channels; ++c)
        {
            const auto* source = samples.getReadPointer (c, start);

            for (int n = 0; n < length; ++n)
            {
                const auto value = std::isnan (source[n]) ? 0.0 : juce::jlimit (-steps, steps - 1.0, (double) source[n] * steps);
                converted[(size_t) c][(size_t) n] = juce::roundToInt (value) * 256;
            }

            pointers[(size_t) c] = converted[(size_t) c].data();
        }

        if (! writer.write (pointers.data(), length))
            return false;
    }

    return true;
}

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

        if (format == SampleFormat::float32)
            return writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples()) && writer->flush();

        return writeRoundedInt24 (*writer, samples) && writer->flush();
    });
}

bool writeFileSafely (const juce::File& file, const void* data, size_t size, juce::String& error)
{
    return writeThroughTemporary (file, error, [&] (const juce::File& temporary)
    {
        return temporary.replaceWithData (data, size);
    });
}

#if JUCE_WINDOWS
namespace
{
/** The volume and file index that identify a file whatever link or path reaches it. */
std::optional<std::tuple<DWORD, DWORD, DWORD>> fileIdentity (const juce::File& file)
{
    auto* handle = CreateFileW (file.getFullPathName().toWideCharPointer(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;

    BY_HANDLE_FILE_INFORMATION information {};
    const auto known = GetFileInformationByHandle (handle, &information);
    CloseHandle (handle);

    if (! known)
        return std::nullopt;

    return std::make_tuple (information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow);
}
} // namespace

bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    const auto first = fileIdentity (a);
    return first.has_value() && first == fileIdentity (b);
}
#else
bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    struct stat first {}, second {};
    return stat (a.getFullPathName().toRawUTF8(), &first) == 0 && stat (b.getFullPathName().toRawUTF8(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
#endif

juce::String problemWritingTo (const juce::File& file)
{
    if (file.isDirectory())
        return "'" + file.getFullPathName() + "' is a folder";

    if (! file.getParentDirectory().isDirectory())
        return "no folder '" + file.getParentDirectory().getFullPathName() + "' to write into";

    return {};
}
} // namespace lumenfold::render
