#include "XmlNesting.h"

#include <initializer_list>

namespace lumenfold
{
namespace
{
/** One walk through a text, step by step as the framework's reader goes. */
class NestingWalk
{
public:
    NestingWalk (const std::uint8_t* t, std::size_t n, int l) noexcept : text (t), length (n), limit (l) {}

    /** The deepest nesting, as XmlNesting::measure() gives it. */
    int run() noexcept { return walk(); }

private:
    static constexpr int unreadable = XmlNesting::unreadable;

    const std::uint8_t* text;
    std::size_t length;
    int limit;
    std::size_t at = 0;
    int depth = 0, deepest = 0;

    enum class Step { goOn, stop, refuse };

    std::uint8_t peek (std::size_t ahead = 0) const noexcept
    {
        return at + ahead < length ? text[at + ahead] : 0;
    }

    bool startsWith (const char* word) const noexcept
    {
        for (std::size_t k = 0; word[k] != 0; ++k)
            if (peek (k) != (std::uint8_t) word[k])
                return false;

        return true;
    }

    /** Moves past `word` if it occurs from here on; false (staying put) if it does not. */
    bool skipPast (const char* word) noexcept
    {
        for (auto from = at; from < length; ++from)
        {
            at = from;

            if (startsWith (word))
            {
                for (std::size_t k = 0; word[k] != 0; ++k)
                    ++at;

                return true;
            }
        }

        at = length;
        return false;
    }

    static bool isWhitespace (std::uint8_t c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

    static bool isIdentifierChar (std::uint8_t c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == ':' || c == '.';
    }

    /** The reader's whitespace skipping, which also steps over comments and processing
        instructions. A character outside ASCII might be whitespace to the reader. */
    Step skipWhitespace() noexcept
    {
        for (;;)
        {
            while (at < length && isWhitespace (text[at]))
                ++at;

            if (at >= length)
                return Step::stop;

            if (text[at] >= 0x80)
                return Step::refuse;

            if (startsWith ("<!--"))
            {
                at += 4;

                if (! skipPast ("-->"))
                    return Step::stop;

                continue;
            }

            if (startsWith ("<?"))
            {
                at += 2;

                if (! skipPast ("?>"))
                    return Step::stop;

                continue;
            }

            return Step::goOn;
        }
    }

    /** An entity, from its '&': only the forms the reader takes without looking further. */
    bool skipEntity() noexcept
    {
        ++at;

        auto named = [this] (const char* name)
        {
            for (std::size_t k = 0; name[k] != 0; ++k)
            {
                auto c = peek (k);
                if (c >= 'A' && c <= 'Z')
                    c = (std::uint8_t) (c - 'A' + 'a');

                if (c != (std::uint8_t) name[k])
                    return false;
            }

            return true;
        };

        for (const char* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (named (name))
            {
                while (*name++ != 0)
                    ++at;

                return true;
            }
        }

        if (peek() != '#')
            return false;

        ++at;
        const bool hex = peek() == 'x' || peek() == 'X';
        at += hex ? 1 : 0;
        const int maxDigits = hex ? 8 : 12;
        int digits = 0;

        for (;; ++at, ++digits)
        {
            const auto c = peek();
            const bool digit = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));

            if (! digit)
                break;
        }

        if (digits == 0 || digits > maxDigits || peek() != ';')
            return false;

        ++at;
        return true;
    }

    /** One character of text or of a quoted value, or an entity whole; false for an entity the
        reader could read past its end. */
    bool stepOverCharacter() noexcept
    {
        if (text[at] == '&')
            return skipEntity();

        ++at;
        return true;
    }

    /** A quoted attribute value, from its opening quote. */
    Step skipQuoted() noexcept
    {
        const auto quote = text[at++];

        while (at < length)
        {
            const auto c = text[at];

            if (c == quote)
            {
                ++at;
                return Step::goOn;
            }

            if (! stepOverCharacter())
                return Step::refuse;
        }

        return Step::stop;
    }

    enum class Element { closed, opened, unnamed };

    /** One element, from its '<': its name, its attributes, and whether its children follow
        (the reader then recurses) or it has no name (the reader then leaves the level it was
        reading, and goes on from after the '<' one level up). */
    Step element (Element& outcome) noexcept
    {
        outcome = Element::closed;
        ++at;

        if (! isIdentifierChar (peek()))
        {
            if (const auto step = skipWhitespace(); step != Step::goOn)
                return step;

            if (! isIdentifierChar (peek()))
            {
                outcome = Element::unnamed;
                return peek() >= 0x80 ? Step::refuse : Step::goOn;
            }
        }

        while (isIdentifierChar (peek()))
            ++at;

        for (;;)
        {
            if (const auto step = skipWhitespace(); step != Step::goOn)
                return step;

            const auto c = peek();

            if (c == '/' && peek (1) == '>')
            {
                at += 2;
                return Step::goOn;
            }

            if (c == '>')
            {
                ++at;
                outcome = Element::opened;
                return Step::goOn;
            }

            if (! isIdentifierChar (c))
                return c >= 0x80 ? Step::refuse : Step::goOn;   // the element ends here

            while (isIdentifierChar (peek()))
                ++at;

            if (const auto step = skipWhitespace(); step != Step::goOn)
                return step;

            if (peek() >= 0x80)
                return Step::refuse;

            // The reader takes the next character whatever it is; the element ends unless it is
            // '=' followed by a quote.
            if (text[at++] != '=')
                return Step::goOn;

            if (const auto step = skipWhitespace(); step != Step::goOn)
                return step;

            if (peek() != '"' && peek() != '\'')
                return peek() >= 0x80 ? Step::refuse : Step::goOn;

            if (const auto step = skipQuoted(); step != Step::goOn)
                return step;
        }
    }

    /** Character data or text up to the next tag, from where the reader's text starts. */
    Step characterData() noexcept
    {
        while (at < length)
        {
            const auto c = text[at];

            if (c == '<')
            {
                if (! startsWith ("<!--"))
                    return Step::goOn;

                at += 4;

                if (! skipPast ("-->"))
                    return Step::stop;

                continue;
            }

            if (! stepOverCharacter())
                return Step::refuse;
        }

        return Step::stop;
    }

    /** Follows the reader into or out of a level after an element; stops once the outer
        element is done. */
    Step follow (Element outcome) noexcept
    {
        if (outcome == Element::opened)
        {
            ++depth;

            if (depth > deepest)
                deepest = depth;

            return depth > limit ? Step::stop : Step::goOn;
        }

        if (outcome == Element::unnamed)
            --depth;

        return depth <= 0 ? Step::stop : Step::goOn;
    }

    /** One turn of the reader's loop over an element's children. */
    Step child() noexcept
    {
        const auto beforeWhitespace = at;
        const auto step = skipWhitespace();

        if (step == Step::stop)
            return step;

        // A character outside ASCII may or may not be whitespace to the reader; either way the
        // next thing it reads is the text up to the next tag.
        if (step == Step::refuse || peek() != '<')
        {
            at = beforeWhitespace;
            return characterData();
        }

        if (peek (1) == '/')
        {
            if (! skipPast (">"))
                return Step::stop;   // a closing tag without an end: every level unwinds

            --depth;
            return depth <= 0 ? Step::stop : Step::goOn;
        }

        if (startsWith ("<![CDATA["))
        {
            at += 9;
            return skipPast ("]]>") ? Step::goOn : Step::stop;
        }

        auto outcome = Element::closed;

        if (const auto elementStep = element (outcome); elementStep != Step::goOn)
            return elementStep;

        return follow (outcome);
    }

    int walk() noexcept
    {
        // The outer element, after the declaration, comments and whitespace.
        auto step = skipWhitespace();

        if (step == Step::goOn && peek() == '<')
        {
            auto outcome = Element::closed;
            step = element (outcome);

            if (step == Step::goOn)
                step = follow (outcome);

            while (step == Step::goOn)
                step = child();
        }

        return step == Step::refuse ? unreadable : deepest;
    }
};
} // namespace

int XmlNesting::measure (const std::uint8_t* text, std::size_t length, int limit) noexcept
{
    NestingWalk walk (text, length, limit);
    return walk.run();
}
} // namespace lumenfold
