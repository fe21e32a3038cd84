#include "AudioFiles.h"

#include <functional>
#include <optional>
#include <tuple>

#include <cmath>
#include <cstdint>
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

/** What the float writer puts in front of the samples, in bytes counted by its RIFF size. */
constexpr std::uint64_t floatWavHeaderInRiffSize = 4 + (8 + 18) + (8 + 4) + 8;

/** A float WAV as the standard has it for anything but PCM: an 18-byte format chunk (its
    extension size zero) and a fact chunk with the number of frames, interleaved little-endian
    32-bit floats. The framework writes a 16-byte format chunk, which readers warn about. Its
    sizes are 32-bit: problemWithWavLength() tells beforehand what does not fit. */
bool writeFloatWav (juce::FileOutputStream& out, const juce::AudioBuffer<float>& samples, double sampleRate)
{
    const auto channels = (juce::uint32) samples.getNumChannels();
    const auto frames = (juce::uint32) samples.getNumSamples();
    const auto dataBytes = frames * channels * 4;
    const auto rate = (juce::uint32) juce::roundToInt (sampleRate);

    auto chunk = [&out] (const char* id, juce::uint32 size) { return out.write (id, 4) && out.writeInt ((int) size); };

    bool written = chunk ("RIFF", (juce::uint32) floatWavHeaderInRiffSize + dataBytes) && out.write ("WAVE", 4)
                && chunk ("fmt ", 18) && out.writeShort (3) && out.writeShort ((short) channels)
                && out.writeInt ((int) rate) && out.writeInt ((int) (rate * channels * 4))
                && out.writeShort ((short) (channels * 4)) && out.writeShort (32) && out.writeShort (0)
                && chunk ("fact", 4) && out.writeInt ((int) frames)
                && chunk ("data", dataBytes);

    for (juce::uint32 n = 0; written && n < frames; ++n)
        for (juce::uint32 c = 0; written && c < channels; ++c)
            written = out.writeFloat (samples.getSample ((int) c, (int) n));

    out.flush();
    return written && out.getStatus().wasOk();
}
} // namespace

juce::String problemWithWavLength (std::int64_t frames, int channels, SampleFormat format)
{
    // The 24-bit writer is the framework's, which turns to RF64 past 4 GiB.
    if (format != SampleFormat::float32 || frames <= 0 || channels <= 0)
        return {};

    constexpr auto riffLimit = (std::uint64_t) 0xffffffffu;
    const auto dataBytes = (std::uint64_t) frames * (std::uint64_t) channels * 4;

    if (dataBytes <= riffLimit - floatWavHeaderInRiffSize)
        return {};

    return juce::String ("the output would be ") + juce::String ((double) dataBytes / (1 << 30), 1)
         + " GiB of float samples, beyond the 4 GiB a WAV file holds; --format int24 writes a larger file, "
           "or render a shorter part";
}

bool readWavFile (const juce::File& file, LoadedAudio& audio, juce::String& error, SampleFormat outputFormat)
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

    // Said before the samples are read: the output is at least as long as the input.
    if (const auto problem = problemWithWavLength (reader->lengthInSamples, (int) reader->numChannels, outputFormat);
        problem.isNotEmpty())
        return (error = problem, false);

    const auto length = (int) reader->lengthInSamples;
    audio.samples.setSize ((int) reader->numChannels, length);
    audio.sampleRate = reader->sampleRate;

    if (! reader->read (&audio.samples, 0, length, 0, true, true))
        return (error = "cannot read the samples of " + name, false);

    return true;
}

bool StagedOutputs::stage (const juce::File& file, juce::String& error, const std::function<bool (const juce::File&)>& writeInto)
{
    if (const auto problem = problemWritingTo (file); problem.isNotEmpty())
    {
        error = problem;
        return false;
    }

    // The temporary file sits in the target's folder, so moving it into place is a rename.
    auto temporary = std::make_unique<juce::TemporaryFile> (file, juce::TemporaryFile::useHiddenFile);

    if (! writeInto (temporary->getFile()))
    {
        error = "cannot write '" + file.getFullPathName() + "'";
        return false;
    }

    staged.push_back (std::move (temporary));
    return true;
}

bool StagedOutputs::stageWav (const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                              SampleFormat format, juce::String& error)
{
    return stage (file, error, [&] (const juce::File& temporary)
    {
        auto stream = temporary.createOutputStream();

        if (stream == nullptr)
            return false;

        if (format == SampleFormat::float32)
            return writeFloatWav (*stream, samples, sampleRate);

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) samples.getNumChannels(), 24, {}, 0));

        if (writer == nullptr)
            return false;

        stream.release();   // the writer owns it now
        return writeRoundedInt24 (*writer, samples) && writer->flush();
    });
}

bool StagedOutputs::stageBytes (const juce::File& file, const void* data, size_t size, juce::String& error)
{
    return stage (file, error, [&] (const juce::File& temporary) { return temporary.replaceWithData (data, size); });
}

bool StagedOutputs::commit (juce::String& error)
{
    for (auto& temporary : staged)
    {
        if (! temporary->overwriteTargetFileWithTemporary())
        {
            error = "cannot write '" + temporary->getTargetFile().getFullPathName() + "'";
            return false;
        }
    }

    staged.clear();
    return true;
}

ClippedSamples clippingOfInt24 (const juce::AudioBuffer<float>& samples)
{
    constexpr double steps = 8388608.0;   // as writeRoundedInt24() limits them
    ClippedSamples clipped;

    for (int c = 0; c < samples.getNumChannels(); ++c)
    {
        for (int n = 0; n < samples.getNumSamples(); ++n)
        {
            const auto x = samples.getSample (c, n);

            if ((double) x * steps > steps - 1.0 || (double) x * steps < -steps)
            {
                ++clipped.count;
                clipped.peak = std::max (clipped.peak, std::abs (x));
            }
        }
    }

    return clipped;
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
