#include "StateTrailerGuard.h"
#include "ValueTreeBytes.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>

namespace lumenfold::vst3
{
namespace
{
constexpr char identifier[] = "JUCEPrivateData";
constexpr std::size_t identifierSize = sizeof (identifier) - 1;
constexpr std::size_t sizeFieldSize = sizeof (std::uint64_t);
constexpr std::size_t zeroMarkerSize = sizeof (std::uint64_t);

/** Whether a trailer's identifier ends the bytes although its parts cannot all lie in them, or
    its private data is not a value tree the framework's reader takes without harm. */
bool endsWithTheIdentifier (const std::uint8_t* data, std::size_t size) noexcept
{
    return data != nullptr && size >= identifierSize + sizeFieldSize
        && std::memcmp (data + size - identifierSize, identifier, identifierSize) == 0;
}

// Read as the framework reads it: little-endian on every platform.
std::uint64_t privateDataSizeOf (const std::uint8_t* data, std::size_t size) noexcept
{
    return (std::uint64_t) juce::ByteOrder::littleEndianInt64 (data + size - identifierSize - sizeFieldSize);
}

bool damagedTrailer (const std::uint8_t* data, std::size_t size) noexcept
{
    if (! endsWithTheIdentifier (data, size))
        return false;

    const auto privateDataSize = privateDataSizeOf (data, size);

    // The zero marker, the private data, the size and the identifier must all lie in the state.
    const auto room = size - identifierSize - sizeFieldSize;

    if (room < zeroMarkerSize || privateDataSize > room - zeroMarkerSize)
        return true;

    // The framework reads private data only when there is some.
    const auto* privateData = data + room - privateDataSize;
    return privateDataSize > 0 && ! isWellFormedValueTree (privateData, (std::size_t) privateDataSize);
}
} // namespace

bool hasDamagedPrivateDataTrailer (const std::vector<std::uint8_t>& state) noexcept
{
    return damagedTrailer (state.data(), state.size());
}

std::size_t pluginStateSize (const std::vector<std::uint8_t>& state) noexcept
{
    if (! endsWithTheIdentifier (state.data(), state.size()))
        return state.size();

    const auto privateDataSize = privateDataSizeOf (state.data(), state.size());
    return state.size() - identifierSize - sizeFieldSize - (std::size_t) privateDataSize - zeroMarkerSize;
}

std::vector<std::uint8_t> unbypassedPrivateDataTrailer()
{
    juce::MemoryOutputStream trailer;
    trailer.writeInt64 (0);   // the zero marker

    juce::ValueTree privateData (identifier);
    privateData.setProperty ("Bypass", false, nullptr);
    privateData.writeToStream (trailer);

    trailer.writeInt64 ((juce::int64) (trailer.getDataSize() - zeroMarkerSize));
    trailer.write (identifier, identifierSize);

    const auto* bytes = static_cast<const std::uint8_t*> (trailer.getData());
    return { bytes, bytes + trailer.getDataSize() };
}
} // namespace lumenfold::vst3
