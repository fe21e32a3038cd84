/*  Memory running out inside a call a host makes, through the built LV2 and VST3 modules: each
    allocation the call makes fails in turn, and the call must answer with its error (never
    let the exception unwind into the host, which would end it) and leave the instance working.
    The framework threw std::bad_alloc from its LV2 restore when a damaged state declared a
    huge size; the same must hold for whatever else it may throw. (Making an instance is left
    out: the framework's own constructors, ChangeBroadcaster's among them, are noexcept and end
    the process themselves when memory runs out there.) */

#include "FailingAllocation.h"
#include "HostStream.h"
#include "HostileStates.h"
#include "Lv2TestHost.h"
#include "Vst3TestHost.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace lumenfold::test;
using namespace Steinberg;

/** Runs `call` with the first allocation the module makes in it failing, then the second, and
    so on, then once with none failing; `check` is told after each run whether an allocation
    failed. Gives the number of runs in which one did. */
template <typename Call, typename Check>
int withEachAllocationFailingInTurn (const void* module, Call&& call, Check&& check)
{
    constexpr int most = 20000;

    for (int allocation = 0; allocation < most; ++allocation)
    {
        bool failed = false;

        {
            ScopedFailingAllocation failing (module, allocation);
            call();
            failed = failing.failed();
        }

        check (failed);

        if (! failed)
            return allocation;
    }

    ADD_FAILURE() << "the call made more than " << most << " allocations";
    return most;
}

TEST (HostBoundary, Lv2CallsAnswerWithTheirErrorWhenMemoryRunsOut)
{
    Lv2TestHost host (LUMENFOLD_LV2_BUNDLE);
    ASSERT_TRUE (host.isValid());
    const auto* module = host.symbol ("lv2_descriptor");
    const auto darkHall = Lv2TestHost::encodeBase64 (darkHallNested (0));
    const auto defaults = host.saveState();
    ASSERT_TRUE (defaults.has_value());

    const auto restoredRuns = withEachAllocationFailingInTurn (module,
        [&] { (void) host.restoreState (darkHall); },
        [&] (bool failed)
        {
            // Whatever a failure left, the next restore takes the defaults and then the preset.
            if (failed)
            {
                ASSERT_TRUE (host.restoreState (*defaults));
            }

            ASSERT_TRUE (host.restoreState (darkHall));
            host.run (64);
            EXPECT_NEAR (*Lv2TestHost::valueInState (*host.saveState(), "reverbAmount"), 0.9f, 1.0e-6f);
            ASSERT_TRUE (host.restoreState (*defaults));
        });

    std::optional<std::string> saved;
    const auto savedRuns = withEachAllocationFailingInTurn (module,
        [&] { saved = host.saveState(); },
        [&] (bool failed) { EXPECT_EQ (saved.has_value(), ! failed); });

    EXPECT_GT (restoredRuns, 0);
    EXPECT_GT (savedRuns, 0);
    std::printf ("LV2: %d allocations failed in restore and %d in save, each answered as an error\n", restoredRuns, savedRuns);
}

/** A host's stream over bytes made beforehand: reading and writing allocate nothing. */
class PreparedStream final : public HostStreamBase
{
public:
    explicit PreparedStream (std::vector<char> contents, size_t room = 1 << 20) : bytes (std::move (contents))
    {
        used = bytes.size();
        bytes.resize (std::max (room, used));
    }

    std::vector<char> contents() const { return { bytes.begin(), bytes.begin() + (std::ptrdiff_t) used }; }
    void clear() { position = used = 0; }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        const auto n = std::min<size_t> ((size_t) std::max (numBytes, 0), used - position);
        std::memcpy (buffer, bytes.data() + position, n);
        position += n;

        if (numBytesRead != nullptr)
            *numBytesRead = (int32) n;

        return kResultOk;
    }

    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        if (numBytes < 0 || position + (size_t) numBytes > bytes.size())
            return kResultFalse;

        std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);
        position += (size_t) numBytes;
        used = std::max (used, position);

        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;

        return kResultOk;
    }

private:
    size_t length() const override { return used; }

    std::vector<char> bytes;
    size_t used = 0;
};

TEST (HostBoundary, Vst3CallsAnswerWithTheirErrorWhenMemoryRunsOut)
{
    Vst::HostApplication hostContext;
    Vst3Module module (builtVst3Binary());
    ASSERT_TRUE (module.isLoaded());
    const auto* code = module.symbol ("GetPluginFactory");
    const auto factory = module.createFactory();
    Vst3Instance instance (*factory, &hostContext);
    ASSERT_TRUE (instance.isValid());

    const auto darkHallBytes = darkHallNested (0);
    PreparedStream darkHall ({ darkHallBytes.begin(), darkHallBytes.end() }), saved ({});
    const auto defaults = instance.saveState();
    const auto reverbAmount = hashedParameterId ("reverbAmount");

    tresult answer = kResultOk;
    const auto stateRuns = withEachAllocationFailingInTurn (code,
        [&]
        {
            darkHall.seek (0, IBStream::kIBSeekSet, nullptr);
            answer = instance.component->setState (&darkHall);
        },
        [&] (bool failed)
        {
            if (failed)
            {
                EXPECT_NE (answer, kResultOk);
                ASSERT_TRUE (instance.restoreState (defaults));
            }

            ASSERT_TRUE (instance.restoreState (darkHall.contents()));
            EXPECT_NEAR (instance.controller->getParamNormalized (reverbAmount), 0.9, 1.0e-6);
            ASSERT_TRUE (instance.restoreState (defaults));
        });

    const auto controllerRuns = withEachAllocationFailingInTurn (code,
        [&]
        {
            darkHall.seek (0, IBStream::kIBSeekSet, nullptr);
            answer = instance.controller->setComponentState (&darkHall);
        },
        [&] (bool failed) { EXPECT_TRUE (! failed || answer == kInternalError) << answer; });

    const auto savedRuns = withEachAllocationFailingInTurn (code,
        [&]
        {
            saved.clear();
            answer = instance.component->getState (&saved);
        },
        [&] (bool failed)
        {
            EXPECT_EQ (answer == kResultOk, ! failed);

            if (! failed)
            {
                EXPECT_EQ (saved.contents(), defaults);
            }
        });

    EXPECT_GT (stateRuns, 0);
    EXPECT_GT (savedRuns, 0);
    std::printf ("VST3: %d allocations failed in setState, %d in the controller's setComponentState and %d in getState, "
                 "each answered as an error\n", stateRuns, controllerRuns, savedRuns);
}
} // namespace
