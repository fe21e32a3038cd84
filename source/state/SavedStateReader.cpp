#include "SavedStateReader.h"
#include "SavedStateText.h"
#include "XmlNesting.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <vector>

namespace lumenfold
{
namespace
{
constexpr std::uint32_t xmlMagic = 0x21324356;   // "VC2!", the framework's marker

SavedStateReading refused (const juce::String& why) { return { nullptr, why }; }

juce::String tooLarge (std::size_t size, std::size_t maxBytes)
{
    return "it is too large (" + juce::String ((juce::int64) size) + " bytes; at most " + juce::String ((juce::int64) maxBytes) + ")";
}

savedtext::Text upToTheFirstZero (savedtext::Text text) noexcept
{
    for (std::size_t i = 0; i < text.length; ++i)
    {
        if (text.bytes[i] == 0)
        {
            text.length = i;
            break;
        }
    }

    return text;
}

/** Why a binary value among the state's attributes may not be decoded, if one may not. The
    framework decodes an attribute named "base64:..." into a block of the size its value
    declares, allocated before anything is read: a few bytes could ask for gigabytes. */
juce::String refusalOfBinaryValues (const juce::XmlElement& root, const void* text, std::size_t size)
{
    constexpr char marker[] = "base64:";

    // Attribute names hold no entities, so a state without the marker in its text has none.
    const auto* begin = static_cast<const char*> (text);
    if (std::search (begin, begin + size, marker, marker + sizeof (marker) - 1) == begin + size)
        return {};

    // The framework gives attributes by index only, walking its list each time; a scratch copy
    // read from the front and emptied as it goes keeps this linear in the attributes.
    juce::XmlElement scratch (root);
    std::vector<juce::XmlElement*> pending { &scratch };

    while (! pending.empty())
    {
        auto* element = pending.back();
        pending.pop_back();

        while (element->getNumAttributes() > 0)
        {
            const auto name = element->getAttributeName (0);

            if (name.startsWith (marker) && ! binaryValueHoldsWhatItDeclares (element->getAttributeValue (0)))
                return "a binary value in it declares more bytes than it holds";

            element->removeAttribute (name);
        }

        for (auto* child : element->getChildIterator())
            pending.push_back (child);
    }

    return {};
}
} // namespace

bool binaryValueHoldsWhatItDeclares (const juce::String& value)
{
    const auto dot = value.indexOfChar ('.');

    if (dot < 0)
        return true;   // not decoded as binary at all

    // Read the size as the framework's decoder does (white space, a sign, digits wrapping round
    // in 32 bits, then an int made a size_t), without the signed overflow its reading of
    // "-2147483648" has.
    auto digits = value.getCharPointer().findEndOfWhitespace();
    const auto negative = *digits == '-';

    if (negative)
        ++digits;

    std::uint32_t magnitude = 0;

    for (auto c = digits.getAndAdvance(); c >= '0' && c <= '9'; c = digits.getAndAdvance())
        magnitude = magnitude * 10u + (std::uint32_t) (c - '0');

    const auto asInt = (std::int32_t) (negative ? 0u - magnitude : magnitude);
    const auto declared = (std::size_t) (std::ptrdiff_t) asInt;
    const auto characters = (std::size_t) (value.length() - dot - 1);
    return declared <= characters * 6 / 8;
}

juce::String refusalOfXmlText (const void* data, std::size_t size, std::size_t maxBytes)
{
    if (size > maxBytes)
        return tooLarge (size, maxBytes);

    const auto text = upToTheFirstZero ({ static_cast<const std::uint8_t*> (data), data != nullptr ? size : 0 });

    if (! isUtf8 (text.bytes, text.length))
        return "its text is not UTF-8";

    if (savedtext::hasInstructionAfterTheStart (text) || savedtext::declaresADocumentType (text)
        || savedtext::hasAnEntityNamedLikeATag (text) || savedtext::endsInsideAHexReference (text))
        return "its XML holds constructs lumenfold never writes";

    const auto nesting = XmlNesting::measure (text.bytes, text.length, SavedStateLimits::maxNesting);

    if (nesting == XmlNesting::unreadable)
        return "its XML holds constructs lumenfold never writes";

    if (nesting > SavedStateLimits::maxNesting)
        return "its XML is nested too deeply (more than " + juce::String (SavedStateLimits::maxNesting) + " levels)";

    return {};
}

SavedStateReading readSavedState (const void* data, std::size_t size)
{
    if (data == nullptr || size == 0)
        return refused ("it is empty");

    if (size > SavedStateLimits::maxBytes)
        return refused (tooLarge (size, SavedStateLimits::maxBytes));

    const auto* bytes = static_cast<const std::uint8_t*> (data);
    const auto declared = size > 8 ? (std::int32_t) juce::ByteOrder::littleEndianInt (bytes + 4) : 0;

    if (size <= 8 || juce::ByteOrder::littleEndianInt (bytes) != xmlMagic || declared <= 0)
        return refused ("it is not a lumenfold state");

    // The text as the framework's getXmlFromBinary() finds it: after the header, as long as the
    // header says but no longer than the data (and up to its first zero byte).
    const auto textLength = std::min ((std::size_t) declared, size - 8);

    if (const auto refusal = refusalOfXmlText (bytes + 8, textLength, SavedStateLimits::maxBytes); refusal.isNotEmpty())
        return refused (refusal);

    auto xml = juce::AudioProcessor::getXmlFromBinary (data, (int) size);

    if (xml == nullptr)
        return refused ("its XML cannot be read");

    if (! xml->getTagName().equalsIgnoreCase (stateType))
        return refused ("it holds no lumenfold parameters");

    if (const auto refusal = refusalOfBinaryValues (*xml, bytes + 8, textLength); refusal.isNotEmpty())
        return refused (refusal);

    // Measured on what the plug-in would save: the value tree, which keeps no text. (The
    // framework's writer also dereferences a null line end when, on one line, it writes an
    // element with children after a text, as parsed XML may have it.)
    juce::MemoryBlock savedAgain;

    if (const auto asSaved = juce::ValueTree::fromXml (*xml).createXml())
        juce::AudioProcessor::copyXmlToBinary (*asSaved, savedAgain);

    if (savedAgain.getSize() + SavedStateLimits::roomForRewrittenValues > SavedStateLimits::maxBytes)
        return refused ("saved again, it would be too large (" + juce::String ((juce::int64) savedAgain.getSize())
                        + " bytes; at most " + juce::String ((juce::int64) (SavedStateLimits::maxBytes - SavedStateLimits::roomForRewrittenValues)) + ")");

    return { std::move (xml), {} };
}
} // namespace lumenfold
