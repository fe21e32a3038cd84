#pragma once

#include <pluginterfaces/base/ibstream.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace lumenfold::vst3
{
/** A state a host hands over (a project, a preset), read whole from the host's stream and
    checked before the framework sees any of it: the bytes to pass on, or nothing when the state
    is refused. Refused are a stream that cannot be read to its end (a read error is not taken
    for the end), one larger than a lumenfold state with its trailer can be, one with a damaged
    trailer (see hasDamagedPrivateDataTrailer()) or with bytes that are neither the plug-in's
    part nor the trailer (a cut state), and one whose own part the plug-in would not restore
    (see readSavedState()). */
std::optional<std::vector<std::uint8_t>> readStateFromHost (Steinberg::IBStream& stream);
} // namespace lumenfold::vst3
