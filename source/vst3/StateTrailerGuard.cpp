#include "StateTrailerGuard.h"
#include "ValueTreeBytes.h"

#include <juce_core/juce_core.h>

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
bool hasDamagedPrivateDataTrailer (const std::uint8_t* data, std::size_t size) noexcept
{
    if (data == nullptr || size < identifierSize + sizeFieldSize)
        return false;

    if (std::memcmp (data + size - identifierSize, identifier, identifierSize) != 0)
        return false;

    // Read as the framework reads it: little-endian on every platform.
    const auto privateDataSize = (std::uint64_t) juce::ByteOrder::littleEndianInt64 (data + size - identifierSize - sizeFieldSize);

    // The zero marker, the private data, the size and the identifier must all lie in the state.
    const auto room = size - identifierSize - sizeFieldSize;

    if (room < zeroMarkerSize || privateDataSize > room - zeroMarkerSize)
        return true;

    // The framework reads private data only when there is some.
    const auto* privateData = data + room - privateDataSize;
    return privateDataSize > 0 && ! isWellFormedValueTree (privateData, (std::size_t) privateDataSize);
}
} // namespace

void neutraliseDamagedPrivateDataTrailer (std::vector<std::uint8_t>& state)
{
    if (hasDamagedPrivateDataTrailer (state.data(), state.size()))
        state.push_back (0);
}
} // namespace lumenfold::vst3
