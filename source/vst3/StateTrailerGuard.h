#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumenfold::vst3
{
/** The framework's VST3 component appends its own private data (the host bypass) to the
    plug-in's state: [plug-in state][8 zero bytes][private data][64-bit size]["JUCEPrivateData"].
    When it finds the identifier at the end it trusts the size before it, so a damaged size makes
    it read outside the state; and it trusts the counts and sizes inside the private data, so
    damaged private data can make it loop for minutes, reserve gigabytes or overflow the stack.

    Whether the identifier ends the state although the trailer's parts cannot all lie in it, or
    its private data is not a value tree the framework's reader takes without harm. */
bool hasDamagedPrivateDataTrailer (const std::vector<std::uint8_t>& state) noexcept;

/** How many bytes at the start of a state without a damaged trailer the framework hands to the
    plug-in's own restore: those before the trailer, or all of them when there is none. */
std::size_t pluginStateSize (const std::vector<std::uint8_t>& state) noexcept;

/** The trailer the framework's component appends to the plug-in's state when the host has not
    bypassed it (a host saving a preset of lumenfold writes it so). */
std::vector<std::uint8_t> unbypassedPrivateDataTrailer();
} // namespace lumenfold::vst3
