#pragma once

#include <cstddef>
#include <cstdint>

namespace lumenfold
{
/** How deep the framework's XML reader would nest when it reads a text, worked out without
    recursion and without reading more than once through the text.

    The framework's reader calls itself once per level of nesting, so a text nested deeply enough
    runs it out of stack. This follows the reader's own steps (its whitespace and comment
    skipping, tags, attributes and their quotes, closing tags, character data and text) with a
    counter where the reader recurses, and gives up (returns `unreadable`) wherever the two
    could part ways: a character outside ASCII inside a tag, or an entity other than the five
    named ones and complete character references (the reader's handling of those can skip
    quotes and tags). The count is never below the reader's own depth; the deepest it reaches
    is the answer, and the walk stops as soon as it passes `limit`. */
struct XmlNesting
{
    static constexpr int unreadable = -1;

    /** The deepest nesting found, up to limit + 1 (the walk stops there), or `unreadable`. */
    static int measure (const std::uint8_t* text, std::size_t length, int limit) noexcept;
};
} // namespace lumenfold
