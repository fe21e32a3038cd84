/*  A host that holds a lock of its own around the controller's setComponentState() and takes it
    again in restartComponent(), as Ardour 7.3 does: the plug-in must not deadlock it, must tell
    it the restored values inside the call, and must deliver the request to read them again on
    the host's UI thread afterwards, through the run loop the host offers, without ever waiting
    for the host while it is torn down. Every other host gets the request inside the call. */

#include "LoadedVst3Module.h"
#include "StateBytes.h"

#include <pluginterfaces/gui/iplugview.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using namespace lumenfold::test;
using namespace Steinberg;
using Clock = std::chrono::steady_clock;

/** A host that gives itself a name. */
class NamedHost final : public Vst::HostApplication
{
public:
    explicit NamedHost (const char* nameToUse) : name (nameToUse) {}

    tresult PLUGIN_API getName (Vst::String128 text) override
    {
        size_t i = 0;

        for (; name[i] != 0 && i < 127; ++i)
            text[i] = (Vst::TChar) name[i];

        text[i] = 0;
        return kResultOk;
    }

private:
    const char* name;
};

/** The host's run loop: timers fire when the test, as the host's UI thread, runs it. */
class TestRunLoop final : public Linux::IRunLoop
{
public:
    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler*, Linux::FileDescriptor) override { return kResultOk; }
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler*) override { return kResultOk; }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        timers.push_back (handler);
        return kResultOk;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        timers.erase (std::remove (timers.begin(), timers.end(), handler), timers.end());
        return kResultOk;
    }

    /** Fires every timer once that is still registered when its turn comes. */
    void runOnce()
    {
        std::vector<Linux::ITimerHandler*> due;

        {
            const std::lock_guard<std::mutex> guard (lock);
            due = timers;
        }

        for (auto* timer : due)
            if (isRegistered (timer))
                timer->onTimer();
    }

    size_t registeredTimers()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return timers.size();
    }

    tresult PLUGIN_API queryInterface (const TUID, void** obj) override { *obj = nullptr; return kNoInterface; }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    bool isRegistered (Linux::ITimerHandler* timer)
    {
        const std::lock_guard<std::mutex> guard (lock);
        return std::find (timers.begin(), timers.end(), timer) != timers.end();
    }

    std::mutex lock;
    std::vector<Linux::ITimerHandler*> timers;
};

/** A host's component handler whose restartComponent() takes the same non-recursive lock that
    the host holds around setComponentState(). Instead of hanging for good, it gives up after
    two seconds and notes that it would have deadlocked. Like Ardour's, it answers for the
    host's run loop once it has one, and takes no reference for it. It counts the references
    the plug-in holds, and notes every call in order. */
class LockingComponentHandler final : public Vst::IComponentHandler
{
public:
    struct Call
    {
        char what;   // 'b'egin, 'p'erform, 'e'nd
        Vst::ParamID id;
        Vst::ParamValue value;
        bool hostLockHeld;
    };

    std::atomic<bool> hostLockHeld { false }, wouldHaveDeadlocked { false };
    std::atomic<int32> restartFlags { 0 }, restarts { 0 }, references { 0 };
    std::atomic<bool> restartedOnAnotherThread { false };
    std::thread::id uiThread = std::this_thread::get_id();
    std::vector<Call> edits;
    TestRunLoop* runLoop = nullptr;
    std::function<void()> onRestart;

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if (std::this_thread::get_id() != uiThread)
            restartedOnAnotherThread = true;

        const auto giveUp = Clock::now() + std::chrono::seconds (2);

        while (hostLockHeld)
        {
            if (Clock::now() > giveUp)
            {
                wouldHaveDeadlocked = true;
                return kResultFalse;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        restartFlags |= flags;
        ++restarts;

        if (onRestart)
            onRestart();

        return kResultOk;
    }

    tresult PLUGIN_API beginEdit (Vst::ParamID id) override { return note ('b', id, 0); }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override { return note ('p', id, value); }
    tresult PLUGIN_API endEdit (Vst::ParamID id) override { return note ('e', id, 0); }

    /** The values told by complete edits (begin, perform, end for one parameter in a row) while
        the host's lock was held; false if any edit was told otherwise. */
    bool completeEditsWhileLocked (std::map<Vst::ParamID, Vst::ParamValue>& told) const
    {
        if (edits.size() % 3 != 0)
            return false;

        for (size_t i = 0; i < edits.size(); i += 3)
        {
            const auto& begin = edits[i];
            const auto& perform = edits[i + 1];
            const auto& end = edits[i + 2];

            if (begin.what != 'b' || perform.what != 'p' || end.what != 'e' || begin.id != perform.id || end.id != perform.id
                || ! (begin.hostLockHeld && perform.hostLockHeld && end.hostLockHeld))
                return false;

            told[perform.id] = perform.value;
        }

        return true;
    }

    tresult PLUGIN_API queryInterface (const TUID requestedIid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (requestedIid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (requestedIid, FUnknown::iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }

        if (runLoop != nullptr && FUnknownPrivate::iidEqual (requestedIid, Linux::IRunLoop::iid))
        {
            *obj = runLoop;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return (uint32) ++references; }
    uint32 PLUGIN_API release() override { return (uint32) --references; }

private:
    tresult note (char what, Vst::ParamID id, Vst::ParamValue value)
    {
        edits.push_back ({ what, id, value, hostLockHeld });
        return kResultOk;
    }
};

class Vst3InArdour : public LoadedVst3Module
{
protected:
    void SetUp() override
    {
        LoadedVst3Module::SetUp();

        Vst3Instance source (*factory, &host);
        ASSERT_TRUE (source.isValid());
        const auto bytes = wrapXml (stateXml (paramElement ("amount", "0.8") + paramElement ("time", "0.37")));
        ASSERT_TRUE (source.restoreState ({ bytes.begin(), bytes.end() }));
        saved = source.saveState();
    }

    /** A fresh instance in the named host, with the handler set and the saved state handed to
        its component; then to its controller with the host's lock held around the call. The
        lock stays held if asked. Returns how long the controller's call took. */
    std::chrono::milliseconds restoreWithTheHostsLockHeld (const char* hostName, bool keepTheLock = false)
    {
        hostContext = std::make_unique<NamedHost> (hostName);
        instance = std::make_unique<Vst3Instance> (*factory, hostContext.get());
        EXPECT_TRUE (instance->isValid());
        EXPECT_EQ (instance->controller->setComponentHandler (&handler), kResultOk);

        MemoryStream componentStream (const_cast<char*> (saved.data()), (TSize) saved.size());
        EXPECT_EQ (instance->component->setState (&componentStream), kResultOk);

        MemoryStream controllerStream (const_cast<char*> (saved.data()), (TSize) saved.size());
        handler.hostLockHeld = true;
        const auto start = Clock::now();
        instance->controller->setComponentState (&controllerStream);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start);
        handler.hostLockHeld = keepTheLock;
        return took;
    }

    /** Waits a while for a request from another thread, which must not come. */
    void giveAStrayRequestTime() { std::this_thread::sleep_for (std::chrono::milliseconds (300)); }

    double value (const char* id) { return instance->controller->getParamNormalized (hashedParameterId (id)); }

    std::vector<char> saved;
    TestRunLoop runLoop;
    LockingComponentHandler handler;
    std::unique_ptr<NamedHost> hostContext;
    std::unique_ptr<Vst3Instance> instance;
};

TEST_F (Vst3InArdour, TellsTheValuesInsideTheCallAndTheRequestOnItsUiThreadAfterIt)
{
    handler.runLoop = &runLoop;
    restoreWithTheHostsLockHeld ("Ardour");

    EXPECT_EQ (handler.restarts, 0) << "the request came inside setComponentState";
    EXPECT_FALSE (handler.wouldHaveDeadlocked);

    // Ardour reads its knobs right after the call: the changed values were told inside it, as
    // complete edits, and only those.
    std::map<Vst::ParamID, Vst::ParamValue> told;
    EXPECT_TRUE (handler.completeEditsWhileLocked (told)) << "a value was told outside a begin/perform/end edit";
    EXPECT_NEAR (told[hashedParameterId ("amount")], 0.8, 1e-6);
    EXPECT_NEAR (told[hashedParameterId ("time")], 0.37, 1e-6);
    EXPECT_EQ (told.size(), 2u) << "an unchanged value was told";

    giveAStrayRequestTime();
    EXPECT_EQ (handler.restarts, 0) << "the request came from a thread of the plug-in's";

    // The host's UI thread runs its loop: the request arrives there, once.
    runLoop.runOnce();
    EXPECT_EQ (handler.restarts, 1);
    EXPECT_NE (handler.restartFlags & Vst::kParamValuesChanged, 0);
    EXPECT_FALSE (handler.restartedOnAnotherThread);
    EXPECT_EQ (runLoop.registeredTimers(), 0u) << "the timer outlives its delivery";
    runLoop.runOnce();
    EXPECT_EQ (handler.restarts, 1);

    EXPECT_NEAR (value ("amount"), 0.8, 1e-6);
    EXPECT_NEAR (value ("time"), 0.37, 1e-6);

    instance.reset();
    EXPECT_EQ (handler.references, 0) << "the plug-in kept a reference to the host's handler";
}

TEST_F (Vst3InArdour, AStateThatChangesTheQualityTellsTheHostItsNewLatency)
{
    const auto bytes = wrapXml ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <Parameters quality=\"high\">"
                                + paramElement ("amount", "0.8") + "</Parameters>");
    saved.assign (bytes.begin(), bytes.end());
    handler.runLoop = &runLoop;
    restoreWithTheHostsLockHeld ("Ardour");
    EXPECT_FALSE (handler.wouldHaveDeadlocked);

    // The framework tells of the latency from its message thread; the request reaches the
    // host's UI thread through its run loop, which runs until it has come.
    const auto giveUp = Clock::now() + std::chrono::seconds (10);

    while ((handler.restartFlags & Vst::kLatencyChanged) == 0 && Clock::now() < giveUp)
    {
        runLoop.runOnce();
        std::this_thread::yield();
    }

    EXPECT_NE (handler.restartFlags & Vst::kLatencyChanged, 0) << "the host was not told of the latency";
    EXPECT_FALSE (handler.restartedOnAnotherThread);
    EXPECT_EQ (instance->processor->getLatencySamples(), 32u);
}

TEST_F (Vst3InArdour, WithoutARunLoopTheValuesToldInsideTheCallAreAllTheHostHears)
{
    // Ardour offers its run loop only once it has opened a plug-in window.
    restoreWithTheHostsLockHeld ("Ardour");
    giveAStrayRequestTime();

    EXPECT_EQ (handler.restarts, 0) << "the request came on a thread that is not the host's UI thread";
    std::map<Vst::ParamID, Vst::ParamValue> told;
    EXPECT_TRUE (handler.completeEditsWhileLocked (told));
    EXPECT_EQ (told.size(), 2u);
}

TEST_F (Vst3InArdour, TornDownWithARequestPendingWhileTheHostHoldsItsLockReturnsAtOnce)
{
    handler.runLoop = &runLoop;
    restoreWithTheHostsLockHeld ("Ardour", true);
    giveAStrayRequestTime();

    const auto start = Clock::now();
    instance.reset();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start);
    handler.hostLockHeld = false;

    EXPECT_LT (took.count(), 500) << "ms: the teardown waited for the host";
    EXPECT_FALSE (handler.wouldHaveDeadlocked);
    EXPECT_EQ (runLoop.registeredTimers(), 0u) << "a timer of the plug-in's is left in the host's run loop";
    runLoop.runOnce();
    EXPECT_EQ (handler.restarts, 0) << "a request reached the host after the teardown";
    EXPECT_EQ (handler.references, 0);
}

TEST_F (Vst3InArdour, TheHostMayTearThePluginDownFromInsideTheDeliveredRequest)
{
    // The delivery then holds the last reference to what delivered it, and lets go of it on
    // the host's UI thread once the host has returned.
    handler.runLoop = &runLoop;
    handler.onRestart = [this] { instance.reset(); };
    restoreWithTheHostsLockHeld ("Ardour");
    giveAStrayRequestTime();

    runLoop.runOnce();

    EXPECT_EQ (handler.restarts, 1);
    EXPECT_EQ (instance, nullptr);
    EXPECT_EQ (runLoop.registeredTimers(), 0u);
    EXPECT_EQ (handler.references, 0);
}

TEST_F (Vst3InArdour, AHandlerSwappedWhileARequestIsPendingNeverHearsOfIt)
{
    handler.runLoop = &runLoop;
    restoreWithTheHostsLockHeld ("Ardour");

    LockingComponentHandler next;
    next.runLoop = &runLoop;
    ASSERT_EQ (instance->controller->setComponentHandler (&next), kResultOk);
    EXPECT_EQ (handler.references, 0) << "the plug-in kept the handler it was told to let go of";
    EXPECT_EQ (runLoop.registeredTimers(), 0u);

    runLoop.runOnce();
    giveAStrayRequestTime();
    EXPECT_EQ (handler.restarts, 0) << "the old handler was called after it was swapped out";
    EXPECT_EQ (next.restarts, 0) << "the new handler heard of a state restored before its time";

    // The new handler gets its own requests in the same way.
    MemoryStream controllerStream (const_cast<char*> (saved.data()), (TSize) saved.size());
    instance->controller->setParamNormalized (hashedParameterId ("amount"), 0.1);
    next.hostLockHeld = true;
    instance->controller->setComponentState (&controllerStream);
    next.hostLockHeld = false;
    runLoop.runOnce();
    EXPECT_EQ (next.restarts, 1);
    EXPECT_FALSE (next.restartedOnAnotherThread);

    instance.reset();
    EXPECT_EQ (next.references, 0);
}

TEST_F (Vst3InArdour, OtherHostsHearOfRestoredValuesFromInsideSetComponentState)
{
    // Hosts that hold no lock there get the request as the framework makes it, inside the call
    // (the framework's own hosting applies it only then): with the lock held, the handler waits.
    handler.runLoop = &runLoop;
    restoreWithTheHostsLockHeld ("Some Other Host");

    EXPECT_TRUE (handler.wouldHaveDeadlocked) << "the request did not come from inside setComponentState";
    EXPECT_TRUE (handler.edits.empty()) << "values told to a host that reads them again itself";
    EXPECT_EQ (runLoop.registeredTimers(), 0u);
    EXPECT_NEAR (value ("amount"), 0.8, 1e-6);
}
} // namespace
