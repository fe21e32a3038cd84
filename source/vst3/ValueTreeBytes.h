#pragma once

#include <cstddef>
#include <cstdint>

namespace lumenfold::vst3
{
/** Whether bytes are a value tree in the framework's binary form that its reader can take
    without harm: every string ends inside the bytes and is UTF-8, every count and size is
    non-negative and no larger than the bytes left, every value has the size its type needs, and
    trees and arrays nest no deeper than a few levels.

    The framework's reader trusts the counts and sizes it finds: a damaged one makes it loop up
    to two billion times, reserve gigabytes, recurse until the stack runs out or read a string's
    last character past its end. What the framework writes itself always passes. */
bool isWellFormedValueTree (const std::uint8_t* data, std::size_t size) noexcept;
} // namespace lumenfold::vst3
