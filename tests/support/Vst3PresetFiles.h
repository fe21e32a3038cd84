#pragma once

/*  .vstpreset files made by hand, so that tests can give the plug-in any component state, or a
    damaged chunk list, the way a shared preset file would. The layout: "VST3", a version, the
    class ID as 32 ASCII characters, the offset of the chunk list; the chunks' data; then the
    list: "List", a count, and per chunk its ID, offset and size (all little-endian). */

#include <cstdint>
#include <string>
#include <vector>

namespace lumenfold::test
{
struct PresetChunk
{
    std::string id;   // four characters: "Comp" is the component's state
    std::vector<uint8_t> data;
};

inline void appendLittleEndian (std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back ((uint8_t) (value >> (8 * i)));
}

/** A preset file with the class ID of `realPreset` (a preset the plug-in wrote) and these chunks. */
inline std::vector<uint8_t> vstPreset (const std::vector<uint8_t>& realPreset, const std::vector<PresetChunk>& chunks)
{
    constexpr size_t headerSize = 4 + 4 + 32 + 8;
    std::vector<uint8_t> file (realPreset.begin(), realPreset.begin() + (std::ptrdiff_t) headerSize - 8);

    uint64_t listOffset = headerSize;
    for (const auto& chunk : chunks)
        listOffset += chunk.data.size();

    appendLittleEndian (file, listOffset, 8);
    std::vector<uint8_t> list { 'L', 'i', 's', 't' };
    appendLittleEndian (list, chunks.size(), 4);

    for (const auto& chunk : chunks)
    {
        list.insert (list.end(), chunk.id.begin(), chunk.id.end());
        appendLittleEndian (list, file.size(), 8);
        appendLittleEndian (list, chunk.data.size(), 8);
        file.insert (file.end(), chunk.data.begin(), chunk.data.end());
    }

    file.insert (file.end(), list.begin(), list.end());
    return file;
}

/** Where the first chunk list entry's offset and size lie in a preset file. */
inline size_t firstChunkEntry (const std::vector<uint8_t>& preset)
{
    uint64_t listOffset = 0;
    for (int i = 0; i < 8; ++i)
        listOffset |= (uint64_t) preset[40 + (size_t) i] << (8 * i);

    return (size_t) listOffset + 4 + 4 + 4;   // "List", the count, the first entry's ID
}
} // namespace lumenfold::test
