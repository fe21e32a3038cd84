/*
 * Packs a plug-in state into the bytes of a .vstpreset container and gets it back out of one.
 * Writing lays down a fixed header, the chunks, then a list giving each chunk's offset and length;
 * reading starts at the header, follows its list offset and looks through the entries for the
 * component's chunk. Writing appends private data to the state and reading cuts it off again.
 * Numbers are little-endian, and a refused file yields an empty state with a reason.
 */
#include "PresetFile.h"
#include "PresetFiles.h"

#include "../vst3/StateTrailerGuard.h"

#include <cstring>

namespace lumenfold::presets
{
namespace
{
// The audio component's class ID, as the file names the class whose state it holds.
constexpr char classId[] = "ABCDEF019182FAEB4D616E7549636563";
constexpr int classIdSize = sizeof (classId) - 1;
// Tag, version, 32 class ID characters (without the terminating zero) and the list's offset: 48
// bytes, so the offset itself stands at byte 40.
constexpr int headerSize = 4 + 4 + classIdSize + 8;
constexpr juce::int32 formatVersion = 1;
constexpr juce::uint32 largestChunkCount = 16;

struct Chunk
{
    const char* id;
    juce::MemoryBlock data;
};

// Checks no bounds: the caller must have made sure that eight bytes lie at the offset.
juce::uint64 readUInt64 (const juce::MemoryBlock& bytes, size_t offset)
{
    return (juce::uint64) juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (bytes.getData()) + offset);
}

juce::uint32 readUInt32 (const juce::MemoryBlock& bytes, size_t offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + offset);
}

bool holdsText (const juce::MemoryBlock& bytes, size_t offset, const char* text, size_t length)
{
    return offset + length <= bytes.getSize() && std::memcmp (static_cast<const char*> (bytes.getData()) + offset, text, length) == 0;
}
} // namespace

juce::MemoryBlock presetFileHolding (const juce::MemoryBlock& pluginState)
{
    auto componentState = pluginState;
    const auto trailer = vst3::unbypassedPrivateDataTrailer();
    componentState.append (trailer.data(), trailer.size());
    const Chunk chunks[] { { "Comp", componentState }, { "Cont", {} } };

    juce::MemoryOutputStream file;
    file << "VST3";
    file.writeInt (formatVersion);
    file << classId;

    // The header names the list's place before any chunk is written, so the sizes are summed
    // first: a 600-byte component chunk and the empty one put the list at 648.
    auto listOffset = (juce::int64) headerSize;
    for (const auto& chunk : chunks)
        listOffset += (juce::int64) chunk.data.getSize();

    file.writeInt64 (listOffset);

    for (const auto& chunk : chunks)
        file << chunk.data;

    file << "List";
    file.writeInt ((int) std::size (chunks));

    auto offset = (juce::int64) headerSize;
    for (const auto& chunk : chunks)
    {
        file.write (chunk.id, 4);
        file.writeInt64 (offset);
        file.writeInt64 ((juce::int64) chunk.data.getSize());
        offset += (juce::int64) chunk.data.getSize();
    }

    return file.getMemoryBlock();
}

PresetFileReading readPresetFile (const juce::File& file)
{
    juce::String refusal;
    const auto bytes = readRegularFile (file, (size_t) largestPresetFile, refusal);

    return bytes.has_value() ? readPresetFile (*bytes) : PresetFileReading { {}, refusal };
}

PresetFileReading readPresetFile (const juce::MemoryBlock& bytes)
{
    const PresetFileReading notAPreset { {}, "it is not a .vstpreset file, or it is damaged" };
    const auto size = (juce::uint64) bytes.getSize();

    if (size > (juce::uint64) largestPresetFile)
        return { {}, "it is too large for a preset (" + juce::String ((juce::int64) size) + " bytes)" };

    if (size < (juce::uint64) headerSize || ! holdsText (bytes, 0, "VST3", 4))
        return notAPreset;

    if (! holdsText (bytes, 8, classId, (size_t) classIdSize))
        return { {}, "it is a preset of another plug-in" };

    const auto listOffset = readUInt64 (bytes, headerSize - 8);

    // Subtracting only after the first comparison keeps a huge offset from wrapping round; the 8
    // bytes are the list's tag and its count.
    if (listOffset > size || size - listOffset < 8 || ! holdsText (bytes, (size_t) listOffset, "List", 4))
        return notAPreset;

    const auto count = readUInt32 (bytes, (size_t) listOffset + 4);
    constexpr juce::uint64 entrySize = 4 + 8 + 8;

    // Dividing the room left avoids overflow: 48 bytes behind the count hold two 20-byte entries,
    // so a count of 3 is refused. The loop's reads rely on this.
    if (count > largestChunkCount || (size - listOffset - 8) / entrySize < count)
        return notAPreset;

    for (juce::uint32 i = 0; i < count; ++i)
    {
        const auto entry = (size_t) (listOffset + 8 + i * entrySize);
        const auto offset = readUInt64 (bytes, entry + 4);
        const auto length = readUInt64 (bytes, entry + 12);

        // Written as a subtraction because offset + length could wrap past 64 bits and seem to
        // fit.
        if (offset > size || length > size - offset)
            return notAPreset;

        if (! holdsText (bytes, entry, "Comp", 4))
            continue;

        const auto* start = static_cast<const std::uint8_t*> (bytes.getData()) + offset;
        const std::vector<std::uint8_t> componentState (start, start + length);

        if (vst3::hasDamagedPrivateDataTrailer (componentState))
            return notAPreset;

        return { juce::MemoryBlock (start, vst3::pluginStateSize (componentState)), {} };
    }

    return { {}, "it holds no state of the plug-in" };
}
} // namespace lumenfold::presets
