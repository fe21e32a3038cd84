#include "AudioFiles.h"
#include "WavLayout.h"
#include "presets/PresetFiles.h"

#include <optional>
#include <tuple>

#include <cmath>
#include <cstdint>
#include <cstring>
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
constexpr double int24Steps = 8388608.0;

/** What the float writer puts in front of the samples, in bytes counted by its RIFF size. */
constexpr std::uint64_t floatWavHeaderInRiffSize = 4 + (8 + 18) + (8 + 4) + 8;

juce::String quoted (const juce::File& file) { return "'" + file.getFullPathName() + "'"; }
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

//==============================================================================
bool InputAudio::open (const juce::File& file, juce::String& error, juce::String& warning)
{
    const auto name = quoted (file);

    if (! file.exists())
        return (error = "no input file " + name, false);

    if (file.isDirectory())
        return (error = name + " is a folder, not an audio file", false);

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        return (error = "cannot read " + name + ": " + stream->getStatus().getErrorMessage(), false);

    // The header is read by its own rules first: the framework's reader believes whatever
    // length it claims and reads silence past the end of the file.
    const auto layout = readWavLayout (*stream, stream->getTotalLength(), error);

    if (! layout.has_value())
        return (error = name + " " + error, false);

    if (layout->channels > 2)
        return (error = name + " has " + juce::String (layout->channels) + " channels; lumenfold takes mono or stereo", false);

    if (layout->sampleRate < 8000.0 || layout->sampleRate > 768000.0)
        return (error = name + " has an unusable sample rate of " + juce::String (layout->sampleRate) + " Hz", false);

    stream->setPosition (0);
    juce::WavAudioFormat wav;
    reader.reset (wav.createReaderFor (stream.release(), true));

    if (reader == nullptr || (int) reader->numChannels != layout->channels || reader->bitsPerSample != (unsigned int) layout->bitsPerSample)
        return (error = name + " is not a WAV file this program can read (8/16/24/32-bit PCM or 32-bit float)", false);

    if (layout->framesPresent < layout->claimedFrames)
        warning = juce::String ("lumenfold-render: warning: ") + name + " claims " + juce::String (layout->claimedFrames)
                + " frames but holds " + juce::String (layout->framesPresent) + " (" + juce::String ((double) layout->framesPresent / layout->sampleRate, 2)
                + " s): rendering what it holds";

    channels = layout->channels;
    sampleRate = layout->sampleRate;
    length = layout->framesPresent;
    return true;
}

void InputAudio::hold (juce::AudioBuffer<float> samples, double rate)
{
    held = std::move (samples);
    reader.reset();
    channels = held.getNumChannels();
    length = held.getNumSamples();
    sampleRate = rate;
}

bool InputAudio::read (juce::AudioBuffer<float>& block, std::int64_t start, int numSamples)
{
    if (reader != nullptr)
        return reader->read (&block, 0, numSamples, start, true, true);

    for (int c = 0; c < channels; ++c)
        block.copyFrom (c, 0, held, c, (int) start, numSamples);

    return true;
}

//==============================================================================
bool WavWriter::open (const juce::File& file, double sampleRate, int numChannels, SampleFormat formatToUse, std::int64_t frames)
{
    format = formatToUse;
    channels = numChannels;
    auto stream = file.createOutputStream();

    if (stream == nullptr || problemWithWavLength (frames, channels, format).isNotEmpty())
        return false;

    if (format == SampleFormat::int24)
    {
        juce::WavAudioFormat wav;
        int24Writer.reset (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) channels, 24, {}, 0));

        if (int24Writer == nullptr)
            return false;

        stream.release();   // the writer owns it now
        return true;
    }

    // A float WAV as the standard has it for anything but PCM: an 18-byte format chunk (its
    // extension size zero) and a fact chunk with the number of frames. The framework writes a
    // 16-byte format chunk, which readers warn about.
    floatStream = std::move (stream);
    auto& out = *floatStream;
    const auto dataBytes = (juce::uint32) ((std::uint64_t) frames * (std::uint64_t) channels * 4);
    const auto rate = (juce::uint32) juce::roundToInt (sampleRate);
    auto chunk = [&out] (const char* id, juce::uint32 size) { return out.write (id, 4) && out.writeInt ((int) size); };

    return chunk ("RIFF", (juce::uint32) floatWavHeaderInRiffSize + dataBytes) && out.write ("WAVE", 4)
        && chunk ("fmt ", 18) && out.writeShort (3) && out.writeShort ((short) channels)
        && out.writeInt ((int) rate) && out.writeInt ((int) (rate * (juce::uint32) channels * 4))
        && out.writeShort ((short) (channels * 4)) && out.writeShort (32) && out.writeShort (0)
        && chunk ("fact", 4) && out.writeInt ((int) (juce::uint32) frames)
        && chunk ("data", dataBytes);
}

bool WavWriter::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    failed = failed || ! (format == SampleFormat::float32 ? writeFloat (block, numSamples) : writeInt24 (block, numSamples));
    return ! failed;
}

bool WavWriter::writeInt24 (const juce::AudioBuffer<float>& block, int numSamples)
{
    // Rounded to the nearest step, the exact inverse of how a 24-bit file is read (step 2^-23),
    // so a file that goes through unchanged comes back bit for bit. The framework's own
    // float-to-integer path truncates. The writer takes integers scaled to 32 bits.
    converted.resize ((size_t) channels);
    pointers.assign ((size_t) channels + 1, nullptr);   // the writer reads up to a null

    for (int c = 0; c < channels; ++c)
    {
        auto& into = converted[(size_t) c];
        into.resize ((size_t) numSamples);
        const auto* source = block.getReadPointer (c);

        for (int n = 0; n < numSamples; ++n)
        {
            const auto scaled = (double) source[n] * int24Steps;

            if (scaled > int24Steps - 1.0 || scaled < -int24Steps)
            {
                ++clipped.count;
                clipped.peak = std::max (clipped.peak, std::abs (source[n]));
            }

            const auto value = std::isnan (source[n]) ? 0.0 : juce::jlimit (-int24Steps, int24Steps - 1.0, scaled);
            into[(size_t) n] = juce::roundToInt (value) * 256;
        }

        pointers[(size_t) c] = into.data();
    }

    return int24Writer->write (pointers.data(), numSamples);
}

bool WavWriter::writeFloat (const juce::AudioBuffer<float>& block, int numSamples)
{
    // Interleaved little-endian 32-bit floats.
    interleaved.resize ((size_t) numSamples * (size_t) channels);

    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < numSamples; ++n)
            interleaved[(size_t) n * (size_t) channels + (size_t) c] = block.getSample (c, n);

   #if JUCE_BIG_ENDIAN
    for (auto& sample : interleaved)
        sample = juce::ByteOrder::swap (sample);
   #endif

    return floatStream->write (interleaved.data(), interleaved.size() * sizeof (float));
}

bool WavWriter::close()
{
    if (int24Writer != nullptr)
        failed = failed || ! int24Writer->flush();

    if (floatStream != nullptr)
    {
        floatStream->flush();
        failed = failed || ! floatStream->getStatus().wasOk();
    }

    int24Writer.reset();
    floatStream.reset();
    return ! failed;
}

//==============================================================================
juce::File StagedOutputs::stage (const juce::File& target, juce::String& error)
{
    if (const auto problem = problemWritingTo (target); problem.isNotEmpty())
    {
        error = problem;
        return {};
    }

    // The temporary file sits in the target's folder, so moving it into place is a rename.
    staged.push_back (std::make_unique<juce::TemporaryFile> (target, juce::TemporaryFile::useHiddenFile));
    return staged.back()->getFile();
}

bool StagedOutputs::stageBytes (const juce::File& file, const void* data, size_t size, juce::String& error)
{
    const auto temporary = stage (file, error);

    if (temporary == juce::File())
        return false;

    if (! temporary.replaceWithData (data, size))
        return (error = "cannot write " + quoted (file), false);

    return true;
}

bool StagedOutputs::commit (juce::String& error)
{
    // Each replaces what stood there in one rename: never a moment without the old file or the new.
    for (auto& temporary : staged)
    {
        if (const auto problem = presets::replaceInOneStep (temporary->getFile(), temporary->getTargetFile());
            problem.isNotEmpty())
        {
            error = "cannot write " + quoted (temporary->getTargetFile()) + ": " + problem;
            return false;
        }
    }

    staged.clear();
    return true;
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
    // Equal paths count as the same file even when nothing exists there yet.
    if (a == b)
        return true;

    const auto first = fileIdentity (a);
    // Two empty optionals compare equal, so without has_value() two missing files would pass as
    // the same one.
    return first.has_value() && first == fileIdentity (b);
}
#else
bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;

    struct stat first {}, second {};
    // stat() follows symbolic links. An inode number is unique only within its device, so both
    // must match; a missing file gives false.
    return stat (a.getFullPathName().toRawUTF8(), &first) == 0 && stat (b.getFullPathName().toRawUTF8(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
#endif

juce::String problemWritingTo (const juce::File& file)
{
    if (file.isDirectory())
        return quoted (file) + " is a folder";

    if (! file.getParentDirectory().isDirectory())
        return "no folder '" + file.getParentDirectory().getFullPathName() + "' to write into";

    return {};
}

juce::String problemWithOutput (const juce::File& file)
{
    if (! file.getFileName().endsWithIgnoreCase (".wav") || file.getFileName().length() <= 4)
        return "the output " + quoted (file) + " must be a WAV file, with a name ending in .wav";

    if (! file.existsAsFile())
        return {};

    // What is replaced must be a WAV file already: a name ending in .wav guarantees nothing.
    char tags[12] {};
    juce::FileInputStream in (file);

    if (in.openedOk() && in.read (tags, 12) == 12 && (std::memcmp (tags, "RIFF", 4) == 0 || std::memcmp (tags, "RF64", 4) == 0)
        && std::memcmp (tags + 8, "WAVE", 4) == 0)
        return {};

    return "refusing to replace " + quoted (file) + ", which is not a WAV file";
}
} // namespace lumenfold::render
