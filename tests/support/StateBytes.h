/*
 * Builds saved-state bytes from text: paramElement() makes the values, stateXml() puts them under
 * a root tag and wrapXml() adds the binary header.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumenfold::test
{
/** The framework's binary XML wrapping, written out by hand so tests can craft any variant. */
inline std::vector<uint8_t> wrapXml (const std::string& xml,
                                     uint32_t magic = 0x21324356,
                                     int64_t declaredLength = -1)
{
    // Any negative length means the real one; others are written as given, even if untrue.
    const auto length = (uint32_t) (declaredLength < 0 ? (int64_t) xml.size() : declaredLength);
    std::vector<uint8_t> bytes;

    for (auto word : { magic, length })
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back ((uint8_t) (word >> shift));

    // The closing zero is not counted: five characters declare 5 but take 8 + 5 + 1 = 14 bytes.
    bytes.insert (bytes.end(), xml.begin(), xml.end());
    bytes.push_back (0);
    return bytes;
}

inline uint32_t readLittleEndian32 (const uint8_t* p)
{
    // Widening before the shift keeps a high top byte from overflowing int.
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

inline std::string paramElement (const std::string& id, const std::string& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

inline std::string stateXml (const std::string& children, const std::string& rootTag = "Parameters")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + rootTag + ">" + children + "</" + rootTag + ">";
}
} // namespace lumenfold::test
