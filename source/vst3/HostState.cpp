#include "HostState.h"
#include "StateTrailerGuard.h"
#include "state/SavedStateReader.h"

#include <juce_core/juce_core.h>

#include <algorithm>

using namespace Steinberg;

namespace lumenfold::vst3
{
namespace
{
/** The framework's trailer holds one small value tree (the host bypass); this is far more room
    than it ever takes. */
constexpr std::size_t trailerRoom = 64 * 1024;

bool readWholeStream (IBStream& stream, std::vector<std::uint8_t>& bytes)
{
    constexpr int32 chunk = 65536;
    constexpr std::size_t largest = SavedStateLimits::maxBytes + trailerRoom;

    if (stream.seek (0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
        return false;

    for (;;)
    {
        const auto start = bytes.size();
        bytes.resize (start + (std::size_t) chunk);
        int32 got = 0;

        // Bytes count whatever status comes with them: some hosts' streams, the SDK's file
        // stream among them, answer the last, short read as a failure. Only a read that
        // delivers nothing ends the stream; one that ends early is caught by the checks of
        // what was read.
        stream.read (bytes.data() + start, chunk, &got);
        bytes.resize (start + (std::size_t) std::clamp (got, 0, chunk));

        if (bytes.size() > largest)
            return false;

        if (got <= 0)
            return true;
    }
}
} // namespace

std::optional<std::vector<std::uint8_t>> readStateFromHost (IBStream& stream)
{
    std::vector<std::uint8_t> bytes;

    if (! readWholeStream (stream, bytes))
        return std::nullopt;

    if (hasDamagedPrivateDataTrailer (bytes))
        return std::nullopt;

    // The framework writes the plug-in's part (a header, the text and a zero byte) and its
    // trailer back to back; a state in which anything else lies between or after them has been
    // cut or damaged, even where the plug-in's part would still read.
    const auto pluginPart = pluginStateSize (bytes);

    if (pluginPart < 8 || pluginPart != 9 + (std::size_t) juce::ByteOrder::littleEndianInt (bytes.data() + 4))
        return std::nullopt;

    if (readSavedState (bytes.data(), pluginPart).xml == nullptr)
        return std::nullopt;

    return bytes;
}
} // namespace lumenfold::vst3
