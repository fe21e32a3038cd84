#include "plugin/PluginProcessor.h"
#include "state/SavedStateReader.h"
#include "plugin/Parameters.h"
#include "HostileStates.h"
#include "StateBytes.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using namespace lumenfold::test;

std::vector<uint8_t> save (OrvanelAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto* data = static_cast<const uint8_t*> (block.getData());
    return { data, data + block.getSize() };
}

void restore (OrvanelAudioProcessor& processor, const std::vector<uint8_t>& bytes)
{
    processor.setStateInformation (bytes.data(), (int) bytes.size());
}

std::map<std::string, float> values (OrvanelAudioProcessor& processor)
{
    std::map<std::string, float> result;

    for (const auto& parameter : lumenfold::parameterTable)
        result[parameter.id] = processor.valueTreeState.getRawParameterValue (parameter.id)->load();

    return result;
}

void setValue (OrvanelAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.valueTreeState.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Counts the parameter notifications the processor's own listener receives. */
struct ChangeCounter : juce::AudioProcessorValueTreeState::Listener
{
    explicit ChangeCounter (juce::AudioProcessorValueTreeState& s) : state (s)
    {
        for (const auto& parameter : lumenfold::parameterTable)
            state.addParameterListener (parameter.id, this);
    }

    ~ChangeCounter() override
    {
        for (const auto& parameter : lumenfold::parameterTable)
            state.removeParameterListener (parameter.id, this);
    }

    void parameterChanged (const juce::String& id, float) override { ++calls[id.toStdString()]; }

    juce::AudioProcessorValueTreeState& state;
    std::map<std::string, int> calls;
};

const std::string defaultChildren =
    paramElement ("amount", "0.5") + paramElement ("decay", "0.25")
    + paramElement ("delayAmount", "0.0") + paramElement ("delayTone", "0.0")
    + paramElement ("glitter", "0.0") + paramElement ("glitterTone", "0.0")
    + paramElement ("reverbAmount", "0.0") + paramElement ("reverbTone", "0.0")
    + paramElement ("time", "0.0") + paramElement ("tone", "0.25");

TEST (SavedState, NewInstanceWritesTheDefaultsInTheFrameworkBinaryForm)
{
    OrvanelAudioProcessor processor;
    const auto bytes = save (processor);

    ASSERT_GT (bytes.size(), 9u);
    EXPECT_EQ (readLittleEndian32 (bytes.data()), 0x21324356u);
    EXPECT_EQ (readLittleEndian32 (bytes.data() + 4), bytes.size() - 9);
    EXPECT_EQ (bytes.back(), 0);

    const std::string xml (bytes.begin() + 8, bytes.end() - 1);
    EXPECT_EQ (xml, stateXml (defaultChildren));
    EXPECT_EQ (xml.find ('\n'), std::string::npos);
}

TEST (SavedState, RestoringAnotherInstancesStateGivesEveryValue)
{
    OrvanelAudioProcessor source;
    float value = 0.03f;

    for (const auto& parameter : lumenfold::parameterTable)
        setValue (source, parameter.id, value += 0.09f);

    OrvanelAudioProcessor destination;
    restore (destination, save (source));

    EXPECT_EQ (values (destination), values (source));
    EXPECT_EQ (save (destination), save (source));
}

/** "time", set to 0.5 first, after restoring a state that gives it this text. */
float timeRestoredFrom (const std::string& text)
{
    OrvanelAudioProcessor processor;
    setValue (processor, "time", 0.5f);
    restore (processor, wrapXml (stateXml (paramElement ("time", text))));
    return processor.valueTreeState.getRawParameterValue ("time")->load();
}

TEST (SavedState, RestoredValuesSnapToTheGridAndRange)
{
    const std::pair<const char*, float> cases[] {
        { "0.333", 0.33f }, { "0.005", 0.01f }, { "1.7", 1.0f }, { "-0.2", 0.0f },
        { "0.996", 1.0f },  { "not a number", 0.0f },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_FLOAT_EQ (timeRestoredFrom (text), expected) << text;
}

TEST (SavedState, RootTagIsComparedIgnoringCaseOnly)
{
    const std::pair<const char*, bool> cases[] {
        { "Parameters", true }, { "parameters", true }, { "PARAMETERS", true },
        { "Parameter", false }, { "Preset", false },
    };

    for (const auto& [tag, accepted] : cases)
    {
        OrvanelAudioProcessor processor;
        restore (processor, wrapXml (stateXml (paramElement ("glitter", "0.7"), tag)));
        EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("glitter")->load(),
                         accepted ? 0.7f : 0.0f) << tag;
    }
}

TEST (SavedState, AStateNamingOnlyDecayLeavesTheOthers)
{
    OrvanelAudioProcessor processor;
    setValue (processor, "amount", 0.8f);
    setValue (processor, "time", 0.4f);
    auto expected = values (processor);

    restore (processor, wrapXml (stateXml (paramElement ("decay", "0.9"))));

    expected["decay"] = 0.9f;
    EXPECT_EQ (values (processor), expected);

    // The parameters the state did not name are added back, so a save holds all ten.
    const auto saved = save (processor);
    const std::string xml (saved.begin() + 8, saved.end() - 1);
    for (const auto& parameter : lumenfold::parameterTable)
        EXPECT_NE (xml.find ("id=\"" + std::string (parameter.id) + "\""), std::string::npos) << parameter.id;
}

TEST (SavedState, UnknownChildIsKeptAndSavedAgain)
{
    OrvanelAudioProcessor processor;
    const auto unknown = paramElement ("sparkle", "0.4");
    restore (processor, wrapXml (stateXml (unknown + paramElement ("shine", "1") + paramElement ("tone", "0.6"))));

    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("tone")->load(), 0.6f);

    const auto saved = save (processor);
    const std::string xml (saved.begin() + 8, saved.end() - 1);
    EXPECT_NE (xml.find (unknown), std::string::npos) << xml;
}

TEST (SavedState, LaterDuplicateDecides)
{
    OrvanelAudioProcessor processor;
    restore (processor, wrapXml (stateXml (paramElement ("decay", "0.1") + paramElement ("decay", "0.6"))));
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("decay")->load(), 0.6f);
}

TEST (SavedState, AnElementRepeatingAnAttributeIsReadByItsFirstAndSavedSo)
{
    // Found by the state fuzzer: read by the first "id" and "value" but saved with the last,
    // such a state restored one value and saved another.
    OrvanelAudioProcessor processor;
    restore (processor, wrapXml (stateXml ("<PARAM id=\"amount\" id=\"time\" value=\"0.4\" value=\"0.6\"/>")));
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("amount")->load(), 0.4f);
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("time")->load(), 0.0f);

    OrvanelAudioProcessor second;
    restore (second, save (processor));

    for (const auto& parameter : lumenfold::parameterTable)
        EXPECT_EQ (second.valueTreeState.getRawParameterValue (parameter.id)->load(),
                   processor.valueTreeState.getRawParameterValue (parameter.id)->load()) << parameter.id;
}

TEST (SavedState, TextInUtf8IsRead)
{
    OrvanelAudioProcessor processor;
    restore (processor, wrapXml (stateXml ("<EXTRA note=\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb5\"/>"
                                           + paramElement ("amount", "0.9"))));
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("amount")->load(), 0.9f);
}

TEST (SavedState, AValueThatIsNotANumberKeepsTheCurrentValue)
{
    // Found by the state fuzzer: "nan" reached the parameter, and with it the engine.
    OrvanelAudioProcessor processor;
    processor.valueTreeState.getParameter ("amount")->setValueNotifyingHost (0.3f);
    restore (processor, wrapXml (stateXml (paramElement ("amount", "nan") + paramElement ("time", "NaN")
                                           + paramElement ("decay", "inf") + paramElement ("tone", "-1e999"))));

    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("amount")->load(), 0.3f);
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("time")->load(), 0.0f);
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("decay")->load(), 1.0f) << "infinity is the top of the range";
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("tone")->load(), 0.0f);
}

TEST (SavedState, WhatAStateIsReadToHoldIsWhatItsRestoreGives)
{
    // The menu ticks a preset, and loads one, by reading its values without restoring it; a
    // host's restore hands the same state to the framework. Both read through one rule.
    const std::pair<const char*, std::string> cases[] {
        { "values off the grid and out of range", paramElement ("amount", "0.304") + paramElement ("tone", "7") + paramElement ("decay", "-2") },
        { "a child without a value", "<PARAM id=\"amount\"/>" + paramElement ("decay", "0.4") },
        { "a value that is no number", paramElement ("amount", "nan") + paramElement ("tone", "1e99999") },
        { "text", paramElement ("amount", "loud") + paramElement ("glitter", " 0.25") },
        { "only some parameters", paramElement ("reverbAmount", "0.61") },
    };

    for (const auto& [name, children] : cases)
    {
        OrvanelAudioProcessor processor;
        for (const auto* id : { "amount", "tone", "decay", "glitter", "reverbAmount" })
            processor.valueTreeState.getParameter (id)->setValueNotifyingHost (0.9f);

        const auto bytes = wrapXml (stateXml (children));
        auto read = processor.currentValues();
        ASSERT_EQ (processor.readValuesOfState (bytes.data(), bytes.size(), read), "") << name;
        ASSERT_EQ (processor.restoreState (bytes.data(), bytes.size()), "") << name;

        for (const auto& definition : lumenfold::parameterTable)
            EXPECT_FLOAT_EQ (read.*(definition.setting), processor.valueTreeState.getRawParameterValue (definition.id)->load())
                << name << ": " << definition.id;
    }
}

TEST (SavedState, ExponentsTooLongForTheFrameworksReaderMeanInfinityOrZero)
{
    // Found by the state fuzzer: the framework's reader overflows its integer on these.
    struct Case { const char* text; float expected; };
    const Case cases[] = {
        { "1e3083456789", 1.0f }, { " 2.5E+00000000000012345678901", 1.0f }, { "-7e99999999999", 0.0f },
        { "3e-99999999999", 0.0f }, { "0e99999999999", 0.0f }, { "0.42e000000000000", 0.42f },
        // Leading whitespace as the framework's reader skips it, vertical tab and form feed included.
        { "\v1e99999999999", 1.0f }, { "\f \t-1e99999999999", 0.0f }, { "&#x0B;4e-99999999999", 0.0f },
    };

    for (const auto& [text, expected] : cases)
        EXPECT_FLOAT_EQ (timeRestoredFrom (text), expected) << text;
}

TEST (SavedState, UnreadableDataChangesNothing)
{
    const auto valid = wrapXml (stateXml (paramElement ("amount", "0.9")));
    auto wrongMagic = valid;
    wrongMagic[0] ^= 0xff;
    const auto hexReferenceState = stateXml (paramElement ("amount", "0.9") + "<NOTE text=\"&#x41;\"/>");
    const auto cutAfterHexDigit = (int64_t) hexReferenceState.find ("&#x4") + 4;

    const std::pair<const char*, std::vector<uint8_t>> cases[] {
        { "empty", {} },
        { "eight bytes", { valid.begin(), valid.begin() + 8 } },
        { "wrong magic", wrongMagic },
        { "zero length", wrapXml (stateXml (paramElement ("amount", "0.9")), 0x21324356, 0) },
        { "not XML", wrapXml ("this is not xml") },
        // Not UTF-8: the framework's reader would run past the end of its buffer on these.
        { "bytes that are not UTF-8", wrapXml (stateXml (paramElement ("amount", "-\xff\xff\xff\xff") + "<P\xf8")) },
        { "a character cut short", wrapXml (stateXml (paramElement ("amount", "0.9")) + "\xe2\x82") },
        { "a continuation byte alone", wrapXml (stateXml (paramElement ("amount", "0.9\x80"))) },
        // The framework's reader loops for ever on a processing instruction followed by text.
        { "a processing instruction in the content", wrapXml (stateXml (paramElement ("amount", "0.9") + "<?p q?>x")) },
        // Its expansion of declared entities loops for ever or recurses until the stack runs out.
        { "a document type with a recursive entity",
          wrapXml ("<?xml version=\"1.0\"?><!DOCTYPE Parameters [<!ENTITY a \"&&a;\">]><Parameters>"
                   + paramElement ("amount", "&a;") + "</Parameters>") },
        // It reads past the end of its buffer where the text ends inside a hexadecimal reference,
        // also where the text is an entity's name that it parses again as elements.
        { "a state cut inside a hexadecimal reference", wrapXml (hexReferenceState, 0x21324356, cutAfterHexDigit) },
        { "a hexadecimal reference at the end", wrapXml ("<?xml version=\"1.0\"?><Parameters><PARAM id=\"amount\">&#x") },
        { "an entity named like a tag", wrapXml (stateXml ("&<PARAM id=\"amount\" value=\"&#x41;\"/>")) },
    };

    for (const auto& [name, bytes] : cases)
    {
        OrvanelAudioProcessor processor;
        setValue (processor, "tone", 0.4f);
        const auto before = save (processor);

        restore (processor, bytes);
        EXPECT_EQ (save (processor), before) << name;
    }
}

TEST (SavedState, DeclaredLengthLargerThanTheDataIsCutToTheData)
{
    OrvanelAudioProcessor processor;
    const auto xml = stateXml (paramElement ("amount", "0.9"));
    auto bytes = wrapXml (xml, 0x21324356, (int64_t) xml.size() + 1000);

    restore (processor, bytes);
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("amount")->load(), 0.9f);
}

TEST (SavedState, RestoringAnEqualValueNotifiesNothing)
{
    OrvanelAudioProcessor processor;
    ChangeCounter counter (processor.valueTreeState);

    restore (processor, wrapXml (stateXml (paramElement ("amount", "0.5") + paramElement ("decay", "0.7"))));

    EXPECT_EQ (counter.calls.count ("amount"), 0u);
    EXPECT_EQ (counter.calls["decay"], 1);
    EXPECT_EQ (counter.calls.size(), 1u);
}
} // namespace

namespace
{
using namespace lumenfold::test;

TEST (SavedStateFromOutside, DoctoredStatesAreRefusedWholeOnASmallStack)
{
    for (const auto& state : hostileStates())
    {
        OrvanelAudioProcessor processor;
        setValue (processor, "tone", 0.4f);
        const auto before = save (processor);
        juce::String refusal;

        ASSERT_TRUE (onSmallStack ([&] { refusal = processor.restoreState (state.bytes.data(), state.bytes.size()); })) << state.name;
        EXPECT_TRUE (refusal.isNotEmpty()) << state.name;
        EXPECT_EQ (save (processor), before) << state.name;
    }
}

TEST (SavedStateFromOutside, TheBoundsLieFarAboveWhatThePluginWrites)
{
    // The root and 31 levels inside it are taken, one more is not.
    OrvanelAudioProcessor processor;
    const auto deepest = darkHallNested (31);
    EXPECT_EQ (processor.restoreState (deepest.data(), deepest.size()), juce::String());
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("reverbAmount")->load(), 0.9f);

    const auto tooDeep = darkHallNested (32);
    EXPECT_TRUE (processor.restoreState (tooDeep.data(), tooDeep.size()).contains ("nested too deeply"));

    // 256 KiB in all, the framework's header and zero byte included, less the room a restored
    // state gains when it is saved again.
    auto stateOfSize = [] (size_t size, char padWith = 'x')
    {
        const auto frame = stateXml (paramElement ("amount", "0.7") + "<PAD text=\"\"/>");
        const auto padding = size - 9 - frame.size();
        return wrapXml (stateXml (paramElement ("amount", "0.7") + "<PAD text=\"" + std::string (padding, padWith) + "\"/>"));
    };

    const auto largest = stateOfSize (256 * 1024 - 1024);
    EXPECT_EQ (processor.restoreState (largest.data(), largest.size()), juce::String());
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("amount")->load(), 0.7f);

    for (const auto size : { (size_t) 256 * 1024 - 1023, (size_t) 256 * 1024, (size_t) 256 * 1024 + 1 })
    {
        const auto tooLarge = stateOfSize (size);
        EXPECT_TRUE (processor.restoreState (tooLarge.data(), tooLarge.size()).contains ("too large")) << size;
    }
}

TEST (SavedStateFromOutside, WhatThePluginTakesItCanSaveAndTakeAgain)
{
    // 70 KB of '>' read plain, written back as "&gt;": four times as long saved again, past the
    // limit, so the state is refused rather than taken into a project that could not reopen.
    OrvanelAudioProcessor processor;
    const auto swelling = wrapXml (stateXml (paramElement ("amount", "0.7") + "<PAD text=\"" + std::string (70'000, '>') + "\"/>"));
    EXPECT_TRUE (processor.restoreState (swelling.data(), swelling.size()).contains ("saved again"));
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("amount")->load(), 0.5f);

    // Half as much fits: taken, saved, and taken again elsewhere to the same values and text.
    const auto fitting = wrapXml (stateXml (paramElement ("amount", "0.7") + "<PAD text=\"" + std::string (30'000, '>') + "\"/>"));
    ASSERT_EQ (processor.restoreState (fitting.data(), fitting.size()), juce::String());
    const auto saved = save (processor);

    OrvanelAudioProcessor other;
    EXPECT_EQ (other.restoreState (saved.data(), saved.size()), juce::String());
    EXPECT_EQ (save (other), saved);
}

TEST (SavedStateFromOutside, TextTheReaderCouldBeMisledByIsRefusedWhereverItIs)
{
    // Each would let the reader's idea of where a tag or a quote ends part from a plain
    // reading, so nesting hidden behind it is refused with it.
    const std::string hidden = "<a><a><a>";
    const std::pair<const char*, std::string> cases[] {
        { "an unknown entity in an attribute", "<X v=\"&q\" w='; \" >" + hidden + "'/>" },
        { "a character reference without its semicolon", "<X v=\"&#x4\"/>" },
        { "a decimal reference with other characters", "<X v=\"&#1<;\"/>" },
        { "a character outside ASCII inside a tag", "<X\xc2\xa0v=\"1\"/>" },
    };

    for (const auto& [name, children] : cases)
    {
        OrvanelAudioProcessor processor;
        const auto bytes = wrapXml (stateXml (paramElement ("amount", "0.9") + children));
        EXPECT_TRUE (processor.restoreState (bytes.data(), bytes.size()).isNotEmpty()) << name;
        EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("amount")->load(), 0.5f) << name;
    }

    // What the plug-in writes, entities and text outside ASCII in values included, passes.
    OrvanelAudioProcessor processor;
    const auto fine = wrapXml (stateXml (paramElement ("amount", "0.9") + "<NOTE text=\"&amp;&lt;&#65;&#x42; \xc3\xa9\">t&gt;</NOTE>"));
    EXPECT_EQ (processor.restoreState (fine.data(), fine.size()), juce::String());
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("amount")->load(), 0.9f);
}
} // namespace

namespace
{
TEST (SavedStateFromOutside, ABinaryValueIsTakenOnlyWhenItHoldsTheBytesItDeclares)
{
    // The framework's binary form is "<size>.<base 64>", and its decoder allocates the size
    // first: a value may declare at most what its characters hold.
    juce::MemoryBlock hundredBytes (100);
    for (size_t i = 0; i < hundredBytes.getSize(); ++i)
        hundredBytes[i] = (char) (i * 37);

    const std::pair<juce::String, bool> cases[] {
        { hundredBytes.toBase64Encoding(), true },
        { "3.AAAA", true },
        { "4.AAAA", false },
        { "2000000000.AAAA", false },
        { "-1.AAAA", false },
        { " -1.AAAA", false },
        { "-2147483648.AAAA", false },
        { "4294967295.AAAA", false },
        { "4294967296.AAAA", true },   // wraps round to 0 in the framework's reading
        { "99999999999999999999.AAAA", false },
        { "-0.AAAA", true },
        { "no size here", true },
        { "x.AAAA", true },
    };

    for (const auto& [value, taken] : cases)
    {
        EXPECT_EQ (lumenfold::binaryValueHoldsWhatItDeclares (value), taken) << value;

        OrvanelAudioProcessor processor;
        const auto bytes = wrapXml (stateXml (paramElement ("amount", "0.9") + "<BLOB base64:data=\"" + value.toStdString() + "\"/>"));
        EXPECT_EQ (processor.restoreState (bytes.data(), bytes.size()).isEmpty(), taken) << value;
        EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("amount")->load(), taken ? 0.9f : 0.5f) << value;
    }
}
} // namespace

namespace
{
TEST (SavedStateFromOutside, TextBeforeNestedElementsIsTakenWithoutCrashing)
{
    // The framework's one-line writer crashes on an element with children that follows a text;
    // the plug-in's state keeps no text, and nothing writes the parsed XML as it came.
    OrvanelAudioProcessor processor;
    const auto bytes = wrapXml (stateXml ("text<a><b><c/></b></a>" + paramElement ("amount", "0.9")));
    EXPECT_EQ (processor.restoreState (bytes.data(), bytes.size()), juce::String());
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("amount")->load(), 0.9f);
}
} // namespace
