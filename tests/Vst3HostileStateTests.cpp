/*  States a host hands over from a project or a preset someone shared, doctored or damaged,
    through the built module's VST3 interfaces on a thread with a small stack: each is refused
    (kResultFalse from the component and the controller) and changes nothing, the host bypass
    included. */

#include "HostStream.h"
#include "HostileStates.h"
#include "LoadedVst3Module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
using namespace lumenfold::test;
using namespace Steinberg;

constexpr Vst::ParamID hostBypass = 0x62797073;

/** How a host's stream answers the reads at its end: all with kResultOk; the read that finds
    nothing left with kResultFalse; or every read that delivers less than it was asked for,
    bytes and all, with kResultFalse (the SDK's file stream). */
enum class EndOfStream { ok, falseWhenNothingIsLeft, falseWhenShort };

/** A host's stream over bytes that fails to read past `failAt`, and answers its end as told. */
class HostStream final : public HostStreamBase
{
public:
    HostStream (const std::vector<char>& b, size_t fail = SIZE_MAX, EndOfStream end = EndOfStream::ok)
        : bytes (b), failAt (fail), endOfStream (end) {}

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto available = std::min<size_t> (bytes.size() - position, failAt > position ? failAt - position : 0);
        const auto n = std::min<size_t> ((size_t) std::max (numBytes, 0), available);
        if (n > 0)
            std::memcpy (buffer, bytes.data() + position, n);
        position += n;

        if (numBytesRead != nullptr)
            *numBytesRead = (int32) n;

        if (n == 0 && position < bytes.size())
            return kResultFalse;   // a read error with bytes still to come

        if (endOfStream == EndOfStream::falseWhenShort && n < (size_t) std::max (numBytes, 0))
            return kResultFalse;

        return n == 0 && endOfStream == EndOfStream::falseWhenNothingIsLeft ? kResultFalse : kResultOk;
    }

    tresult PLUGIN_API write (void*, int32, int32*) override { return kResultFalse; }

private:
    size_t length() const override { return bytes.size(); }

    const std::vector<char>& bytes;
    size_t failAt;
    EndOfStream endOfStream;
};

std::vector<char> chars (const std::vector<uint8_t>& bytes) { return { bytes.begin(), bytes.end() }; }

class Vst3HostileState : public LoadedVst3Module
{
protected:
    void SetUp() override
    {
        LoadedVst3Module::SetUp();
        instance = std::make_unique<Vst3Instance> (*factory, &host);
        ASSERT_TRUE (instance->isValid());

        // Values away from the defaults and the host bypass on: a refusal must keep all of them.
        const auto start = wrapXml (stateXml (paramElement ("amount", "0.2") + paramElement ("tone", "0.4")));
        ASSERT_TRUE (instance->restoreState (chars (start)));
        ASSERT_TRUE (instance->startProcessing (48000.0, 64));
        std::vector<std::vector<float>> in (2, std::vector<float> (64, 0.25f)), out (2, std::vector<float> (64));
        ASSERT_TRUE (instance->process (in, out, 64, { { hostBypass, 1.0 } }));
        before = instance->saveState();   // its trailer holds the bypass
    }

    /** The framework's trailer of the state saved in SetUp(), to put behind another state. */
    std::vector<char> trailer() const
    {
        const auto pluginPart = 9 + readLittleEndian32 (reinterpret_cast<const uint8_t*> (before.data()) + 4);
        return { before.begin() + pluginPart, before.end() };
    }

    std::vector<char> withTrailer (const std::vector<uint8_t>& pluginPart) const
    {
        auto state = chars (pluginPart);
        const auto tail = trailer();
        state.insert (state.end(), tail.begin(), tail.end());
        return state;
    }

    /** Hands the state to the component and then the controller, as a host restoring a project
        does, on a small stack: both must refuse it, and the instance must save what it saved
        before. */
    void expectRefused (const std::vector<char>& state, const std::string& what, size_t failAt = SIZE_MAX)
    {
        tresult componentResult = kResultOk, controllerResult = kResultOk;

        ASSERT_TRUE (onSmallStack ([&]
        {
            HostStream forComponent (state, failAt), forController (state, failAt);
            componentResult = instance->component->setState (&forComponent);
            controllerResult = instance->controller->setComponentState (&forController);
        })) << what;

        EXPECT_EQ (componentResult, kResultFalse) << what;
        EXPECT_EQ (controllerResult, kResultFalse) << what;
        EXPECT_EQ (instance->saveState(), before) << what;
    }

    std::unique_ptr<Vst3Instance> instance;
    std::vector<char> before;
};

TEST_F (Vst3HostileState, DoctoredXmlIsRefusedAndChangesNothing)
{
    for (const auto& [name, bytes] : hostileStates())
        expectRefused (withTrailer (bytes), name);
}

TEST_F (Vst3HostileState, DeepNestingInTheTrailerIsRefused)
{
    // The trailer's value tree "JUCEPrivateData" with one child, nested `levels` deep.
    auto nestedTrailer = [] (int levels)
    {
        using namespace std::string_literals;
        auto privateData = "JUCEPrivateData\0\0\x01\x01"s;
        for (int level = 0; level < levels; ++level)
            privateData += "T\0\0\x01\x01"s;

        auto state = chars (darkHallNested (0));
        state.insert (state.end(), 8, 0);
        state.insert (state.end(), privateData.begin(), privateData.end());
        for (int i = 0; i < 8; ++i)
            state.push_back ((char) ((uint64_t) privateData.size() >> (8 * i)));
        const std::string identifier = "JUCEPrivateData";
        state.insert (state.end(), identifier.begin(), identifier.end());
        return state;
    };

    expectRefused (nestedTrailer (10'000), "a trailer nested 10,000 deep");
    expectRefused (nestedTrailer (1'000'000), "a trailer nested 1,000,000 deep");
}

TEST_F (Vst3HostileState, APresetCutAnywhereIsRefusedAndWholeItLoads)
{
    const auto pluginPart = darkHallNested (0);
    const auto darkHall = withTrailer (pluginPart);

    for (size_t length = 0; length < darkHall.size(); ++length)
    {
        const std::vector<char> cut (darkHall.begin(), darkHall.begin() + (std::ptrdiff_t) length);

        // Cut just before the trailer it is a whole state without one, as older hosts kept them.
        if (length == pluginPart.size())
        {
            EXPECT_TRUE (instance->restoreState (cut));
            EXPECT_NEAR (instance->controller->getParamNormalized (hashedParameterId ("reverbAmount")), 0.9, 1e-6);
            ASSERT_TRUE (instance->restoreState (before));
            continue;
        }

        expectRefused (cut, "cut to " + std::to_string (length) + " bytes");
    }

    // A read error part way through is a refusal too, not the end of the state.
    for (const size_t failAt : { (size_t) 1, (size_t) 100, darkHall.size() - 1 })
        expectRefused (darkHall, "a read error after " + std::to_string (failAt) + " bytes", failAt);

    // A stream that answers the reads at its end with kResultFalse still gives the whole state,
    // to the component and to the controller: the bytes of the last, short read count.
    Vst3Instance loadedAsUsual (*factory, &host);
    ASSERT_TRUE (loadedAsUsual.restoreState (darkHall));

    for (const auto end : { EndOfStream::falseWhenNothingIsLeft, EndOfStream::falseWhenShort })
    {
        ASSERT_TRUE (instance->restoreState (before));
        HostStream forComponent (darkHall, SIZE_MAX, end), forController (darkHall, SIZE_MAX, end);
        EXPECT_EQ (instance->component->setState (&forComponent), kResultOk);
        EXPECT_NE (instance->controller->setComponentState (&forController), kResultFalse);
        EXPECT_NEAR (instance->controller->getParamNormalized (hashedParameterId ("reverbAmount")), 0.9, 1e-6);
        EXPECT_EQ (instance->saveState(), loadedAsUsual.saveState()) << "the component holds the whole preset";
    }
}
} // namespace
