#pragma once

/*  Reading saved states from outside: every state a host, a preset file or another program
    hands the plug-in is bounded and checked here before the framework's XML and value-tree
    readers see it (its size, its nesting, its text, its binary values). It uses the framework
    only; the plug-in shell, the format layers and the preset files use it. */

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

namespace lumenfold
{
/** The root element of every saved state: the type of the parameters' value tree. */
inline constexpr const char* stateType = "Parameters";

/** How much of a saved state from outside the plug-in reads at all. The plug-in itself writes
    about 500 bytes nested two levels deep; a state from a preset file, a project or another
    program is refused beyond either bound before anything parses it. */
struct SavedStateLimits
{
    /** Bytes of the plug-in's own state (the framework's binary XML form). */
    static constexpr std::size_t maxBytes = 256 * 1024;

    /** Room in maxBytes for what a restored state gains when it is saved again: the children
        made for parameters it does not name, and every value written out in full. */
    static constexpr std::size_t roomForRewrittenValues = 1024;

    /** Levels of XML elements. The framework's reader recurses once per level; at this depth it
        needs a few kilobytes of stack, also on the smallest threads hosts load states on. */
    static constexpr int maxNesting = 32;
};

/** The root element of a saved state the plug-in takes, or, when it refuses the state, a short
    reason in plain words (for a log, a message or a host's status). */
struct SavedStateReading
{
    std::unique_ptr<juce::XmlElement> xml;
    juce::String refusal;
};

/** Why XML text from outside (a settings file, say) is not safe to give to the framework's XML
    reader, or an empty string when it is: more than maxBytes, not UTF-8, constructs the reader
    does not survive, or nesting beyond SavedStateLimits::maxNesting. The text ends at its first
    zero byte, as it does for the reader. */
juce::String refusalOfXmlText (const void* text, std::size_t size, std::size_t maxBytes);

/** Whether a value in the framework's base-64 form for binary data ("<size>.<characters>")
    declares no more bytes than its characters can hold: the framework's decoder allocates the
    declared size before it reads a character. True for a value not in that form. */
bool binaryValueHoldsWhatItDeclares (const juce::String& value);

/** Checks a saved state against the limits and the text rules the framework's XML reader needs,
    then parses it: the framework's binary XML form with a root element named like the state
    type (stateType, compared ignoring case). A state is also refused when, saved again, it
    would not fit the limit (the writer escapes what the reader took plain, "&gt;" for '>', so
    the saved form can be several times longer): whatever the plug-in takes, it can save and
    take again. Refused too when a binary value in it declares more bytes than it holds. Uses
    no stack in proportion to its input. */
SavedStateReading readSavedState (const void* data, std::size_t size);
} // namespace lumenfold
