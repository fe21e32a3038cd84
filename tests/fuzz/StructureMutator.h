#pragma once

/*  A libFuzzer mutator that works on the XML structure of a saved state (the framework's binary
    XML form: a magic number, the text's length, the text, then anything, such as the VST3
    trailer): it nests part of the text thousands of levels deep, repeats an element many times
    or cuts one out, and writes the new length into the header (mostly). Byte-level mutations
    alone never reach deep nesting or large states. Half the time it leaves the work to
    libFuzzer's own mutations. */

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>

extern "C" size_t LLVMFuzzerMutate (uint8_t* data, size_t size, size_t maxSize);

namespace lumenfold::fuzz
{
inline size_t mutateStructure (uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    std::minstd_rand random (seed);
    auto below = [&random] (size_t n) { return n == 0 ? (size_t) 0 : (size_t) random() % n; };

    if (size < 9 || below (2) == 0)
        return LLVMFuzzerMutate (data, size, maxSize);

    // The text runs from after the header to its zero byte; the rest is kept as it is.
    const auto* end = static_cast<const uint8_t*> (std::memchr (data + 8, 0, size - 8));
    const auto textEnd = end != nullptr ? (size_t) (end - data) : size;
    std::string text (data + 8, data + textEnd);
    const std::string rest (data + textEnd, data + size);

    // Somewhere between two elements: at a '<', or at the end.
    auto tagStart = [&]
    {
        for (size_t tries = 0; tries < 8; ++tries)
            if (const auto at = text.find ('<', below (text.size() + 1)); at != std::string::npos)
                return at;

        return text.size();
    };

    static const size_t depths[] = { 2, 31, 32, 33, 100, 1000, 10'000, 100'000 };

    switch (below (3))
    {
        case 0:   // nest: open levels here, close them further on (or never)
        {
            const auto levels = depths[below (std::size (depths))];
            const auto from = tagStart();
            const auto to = std::max (from, tagStart());
            std::string open, close;

            for (size_t i = 0; i < levels; ++i)
            {
                open += "<n>";
                close += "</n>";
            }

            text.insert (to, below (4) == 0 ? std::string() : close);
            text.insert (from, open);
            break;
        }

        case 1:   // repeat one element many times
        {
            const auto from = tagStart();
            const auto close = text.find ('>', from);

            if (close == std::string::npos)
                break;

            const auto element = text.substr (from, close + 1 - from);
            const auto times = depths[below (std::size (depths))];
            std::string copies;

            for (size_t i = 0; i < times && copies.size() + element.size() < maxSize; ++i)
                copies += element;

            text.insert (from, copies);
            break;
        }

        default:   // cut out one element, or everything from a tag on
        {
            const auto from = tagStart();
            const auto close = below (2) == 0 ? text.find ('>', from) : std::string::npos;
            text.erase (from, close == std::string::npos ? std::string::npos : close + 1 - from);
            break;
        }
    }

    if (8 + text.size() + rest.size() > maxSize)
        return LLVMFuzzerMutate (data, size, maxSize);

    // Mostly a header that matches, sometimes the old length.
    if (below (5) != 0)
    {
        const auto length = (uint32_t) text.size();
        for (int i = 0; i < 4; ++i)
            data[4 + i] = (uint8_t) (length >> (8 * i));
    }

    std::memcpy (data + 8, text.data(), text.size());
    std::memcpy (data + 8 + text.size(), rest.data(), rest.size());
    return 8 + text.size() + rest.size();
}
} // namespace lumenfold::fuzz
