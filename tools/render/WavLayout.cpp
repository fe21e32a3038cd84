/*
 * Finds where the samples of a RIFF or RF64 file start and works out how many whole frames are
 * really there. readWavLayout checks the opening tags, takes the 64-bit data size from an RF64
 * file's ds64 chunk, then steps from chunk to chunk until it has seen both the format and the
 * data, in either order. Its reads go through HeaderReader, which gives an empty result rather
 * than pass the stated file size. The samples themselves are not read.
 */
#include "WavLayout.h"

#include <cstring>

namespace lumenfold::render
{
namespace
{
/** Reads a header's fields from a stream that may end anywhere: each read first checks that
    its bytes are in the file, so nothing of what a header claims is read past its end. */
class HeaderReader
{
public:
    HeaderReader (juce::InputStream& inputToUse, std::int64_t fileSizeToUse) : in (inputToUse), fileSize (fileSizeToUse) {}

    bool has (std::int64_t position, std::int64_t bytes) const { return position >= 0 && bytes >= 0 && position + bytes <= fileSize; }

    bool read (std::int64_t position, void* into, int bytes)
    {
        // The order matters: the range is checked before the stream is moved, and the returned
        // count catches a stream that delivers less than asked.
        return has (position, bytes) && in.setPosition (position) && in.read (into, bytes) == bytes;
    }

    std::optional<std::uint32_t> u32 (std::int64_t position)
    {
        // Shifting the bytes together gives the little-endian value on any host: 44 AC 00 00 in
        // hex is 68 + 172 * 256 = 44100. The casts come first because a top byte of 0x80 or more
        // would not fit an int when shifted by 24.
        unsigned char b[4];
        return read (position, b, 4) ? std::optional<std::uint32_t> ((std::uint32_t) b[0] | (std::uint32_t) b[1] << 8
                                                                         | (std::uint32_t) b[2] << 16 | (std::uint32_t) b[3] << 24)
                                     : std::nullopt;
    }

    std::optional<std::uint16_t> u16 (std::int64_t position)
    {
        unsigned char b[2];
        return read (position, b, 2) ? std::optional<std::uint16_t> ((std::uint16_t) (b[0] | b[1] << 8)) : std::nullopt;
    }

    std::optional<std::uint64_t> u64 (std::int64_t position)
    {
        const auto low = u32 (position), high = u32 (position + 4);
        return low && high ? std::optional<std::uint64_t> ((std::uint64_t) *high << 32 | *low) : std::nullopt;
    }

    bool isTag (std::int64_t position, const char* tag)
    {
        // There is no terminating null, so exactly four bytes are compared, and "fmt " needs its
        // trailing space.
        char read4[4];
        return read (position, read4, 4) && std::memcmp (read4, tag, 4) == 0;
    }

private:
    juce::InputStream& in;
    const std::int64_t fileSize;
};

constexpr std::uint16_t pcm = 1, ieeeFloat = 3, extensible = 0xfffe;

// No WAV file needs more; a file of nothing but empty chunks would otherwise be walked for long.
constexpr int mostChunks = 4096;
} // namespace

std::optional<WavLayout> readWavLayout (juce::InputStream& in, std::int64_t fileSize, juce::String& error)
{
    HeaderReader header (in, fileSize);
    const auto cutShort = [&] { error = "is cut short inside its header"; return std::nullopt; };

    const auto isRf64 = header.isTag (0, "RF64");

    // The comma expression sets the error and returns nothing in one statement. The messages start
    // with a verb, so that a file's name can go in front.
    if (! (header.isTag (0, "RIFF") || isRf64) || ! header.isTag (8, "WAVE"))
        return (error = "is not a WAV file this program can read (8/16/24/32-bit PCM or 32-bit float)", std::nullopt);

    // RF64 keeps the 64-bit size of the samples in a ds64 chunk right after the WAVE tag.
    std::optional<std::uint64_t> rf64DataBytes;
    std::int64_t position = 12;

    if (isRf64)
    {
        // The chunk's tag is at 12, its size at 16 and its body at 20; the data size is the body's
        // second 64-bit field, hence 28.
        const auto size = header.u32 (16);

        if (! header.isTag (12, "ds64") || ! size || *size < 28 || ! (rf64DataBytes = header.u64 (28)))
            return cutShort();

        // Chunks are padded to an even length, and the stated size leaves the padding byte out, so
        // an odd size adds one.
        position = 20 + (std::int64_t) *size + (*size & 1);
    }

    std::optional<WavLayout> layout;
    std::optional<std::int64_t> dataStart;
    std::uint64_t dataBytes = 0;

    for (int chunk = 0; chunk < mostChunks && (! layout || ! dataStart); ++chunk)
    {
        const auto size = header.u32 (position + 4);

        if (! header.has (position, 8) || ! size)
            break;

        const auto body = position + 8;

        if (header.isTag (position, "fmt "))
        {
            const auto tag = header.u16 (body), channels = header.u16 (body + 2), alignment = header.u16 (body + 12),
                       bits = header.u16 (body + 14);
            const auto rate = header.u32 (body + 4);

            // The size is checked as well as the fields, because the reads are bounded by the file
            // and not by the chunk.
            if (*size < 16 || ! tag || ! channels || ! rate || ! alignment || ! bits)
                return cutShort();

            auto format = *tag;

            if (format == extensible)
            {
                // In the extensible form the real format code is the first two bytes of the
                // sub-format identifier, 24 bytes into the body.
                const auto subFormat = header.u16 (body + 24);

                if (*size < 40 || ! subFormat)
                    return cutShort();

                format = *subFormat;
            }

            if (format != pcm && format != ieeeFloat)
                return (error = "holds samples in a form this program cannot read (8/16/24/32-bit PCM or 32-bit float)", std::nullopt);

            const auto isFloat = format == ieeeFloat;

            if (isFloat ? *bits != 32 : (*bits != 8 && *bits != 16 && *bits != 24 && *bits != 32))
                return (error = "says its samples have " + juce::String (*bits) + " bits, which no WAV file this program "
                                "reads has (8, 16, 24 or 32, or 32-bit float)", std::nullopt);

            // Two channels of 24 bits must give 2 * 3 = 6 bytes. Refusing zero channels also keeps
            // the frame size above zero for the divisions at the end.
            if (*channels == 0 || *alignment != *channels * (*bits / 8))
                return (error = "says its frames are " + juce::String (*alignment) + " bytes long, which " + juce::String (*channels)
                                + " channels of " + juce::String (*bits) + "-bit samples cannot be", std::nullopt);

            layout = WavLayout { *channels, *bits, *alignment, isFloat, (double) *rate };
        }
        else if (header.isTag (position, "data") && ! dataStart)
        {
            dataStart = body;
            // In RF64 a 32-bit size of all ones means that the real one is in ds64; in a RIFF file
            // it is taken literally.
            dataBytes = isRf64 && *size == 0xffffffffu ? *rf64DataBytes : *size;
        }

        // A chunk claiming to run past the file ends the walk: the samples may be its last part.
        position = body + (std::int64_t) *size + (*size & 1);
    }

    if (! layout || ! dataStart)
        return cutShort();

    layout->dataStart = *dataStart;
    // The subtraction cannot go below zero, as the walk accepted the data chunk only with its
    // 8-byte header inside the file. With 4-byte frames, a claim of 4000 bytes and 1002 present,
    // this gives 1000 claimed frames and 250 present; the odd 2 bytes are dropped.
    const auto bytesPresent = std::min ((std::uint64_t) (fileSize - *dataStart), dataBytes);
    layout->claimedFrames = (std::int64_t) (dataBytes / (std::uint64_t) layout->bytesPerFrame);
    layout->framesPresent = (std::int64_t) (bytesPresent / (std::uint64_t) layout->bytesPerFrame);
    return layout;
}
} // namespace lumenfold::render
