#include "DeferringComponentHandler.h"

#include <pluginterfaces/gui/iplugview.h>

#if SMTG_OS_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <map>
#endif

#include <utility>

using namespace Steinberg;

#if SMTG_OS_LINUX
namespace Steinberg::Linux
{
// The framework defines the run loop's interface IDs, but not the timer handler's.
DEF_CLASS_IID (ITimerHandler)
}
#endif

namespace lumenfold::vst3
{
#if SMTG_OS_LINUX
/** A timer on the host's run loop that fires once and hands the held-back requests over. It
    holds a reference to its handler, and the run loop it was registered with is borrowed: hosts
    differ on whether answering the query takes a reference (Ardour's does not), so, as the
    framework does with the same loop, none is released. */
class DeferringComponentHandler::RunLoopDelivery final : public Linux::ITimerHandler,
                                                         public ReferenceCounted<RunLoopDelivery>
{
public:
    RunLoopDelivery (DeferringComponentHandler& handlerToUse, Linux::IRunLoop& loopToUse)
        : handler (handlerToUse), loop (loopToUse)
    {
        handler.addRef();
    }

    bool registerWithLoop() { return loop.registerTimer (this, 1) == kResultOk; }
    void unregisterFromLoop() { loop.unregisterTimer (this); }

    void PLUGIN_API onTimer() override
    {
        addRef();   // the handler lets go of this timer while it delivers
        handler.deliverHeldBackRestarts();
        release();
    }

    tresult PLUGIN_API queryInterface (const TUID requestedIid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        if (FUnknownPrivate::iidEqual (requestedIid, Linux::ITimerHandler::iid) || FUnknownPrivate::iidEqual (requestedIid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<Linux::ITimerHandler*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override  { return addReference(); }
    uint32 PLUGIN_API release() override { return releaseReference(); }

private:
    friend class ReferenceCounted<RunLoopDelivery>;
    ~RunLoopDelivery() { handler.release(); }

    DeferringComponentHandler& handler;
    Linux::IRunLoop& loop;
};

namespace
{
Linux::IRunLoop* borrowRunLoop (FUnknown* from)
{
    void* loop = nullptr;

    if (from == nullptr || from->queryInterface (Linux::IRunLoop::iid, &loop) != kResultOk)
        return nullptr;

    return static_cast<Linux::IRunLoop*> (loop);
}
} // namespace
#elif SMTG_OS_WINDOWS
/** A timer of the thread that handed over the state, which VST3 hosts do on their UI thread: it
    fires, once, when that thread next runs its message loop, and hands the held-back requests
    over. It holds a reference to its handler. */
class DeferringComponentHandler::RunLoopDelivery final : public ReferenceCounted<RunLoopDelivery>
{
public:
    explicit RunLoopDelivery (DeferringComponentHandler& handlerToUse) : handler (handlerToUse) { handler.addRef(); }

    bool registerWithLoop()
    {
        const std::lock_guard<std::mutex> guard (timersLock());
        timer = SetTimer (nullptr, 0, 1, &fire);

        if (timer == 0)
            return false;

        timers()[timer] = this;
        return true;
    }

    void unregisterFromLoop()
    {
        const std::lock_guard<std::mutex> guard (timersLock());

        if (timer == 0)
            return;

        KillTimer (nullptr, timer);
        timers().erase (timer);
        timer = 0;
    }

    Steinberg::uint32 addRef()  { return addReference(); }
    Steinberg::uint32 release() { return releaseReference(); }

private:
    friend class ReferenceCounted<RunLoopDelivery>;
    ~RunLoopDelivery() { handler.release(); }

    // A thread timer's callback learns only the timer's number.
    static std::mutex& timersLock() { static std::mutex lock; return lock; }
    static std::map<UINT_PTR, RunLoopDelivery*>& timers() { static std::map<UINT_PTR, RunLoopDelivery*> map; return map; }

    static VOID CALLBACK fire (HWND, UINT, UINT_PTR firing, DWORD)
    {
        RunLoopDelivery* delivery = nullptr;

        {
            const std::lock_guard<std::mutex> guard (timersLock());

            if (const auto found = timers().find (firing); found != timers().end())
                (delivery = found->second)->addRef();   // the handler lets go of this timer while it delivers
        }

        if (delivery == nullptr)
        {
            KillTimer (nullptr, firing);   // cancelled from another thread, which could not stop it
            return;
        }

        delivery->handler.deliverHeldBackRestarts();
        delivery->release();
    }

    DeferringComponentHandler& handler;
    UINT_PTR timer = 0;
};
#else
class DeferringComponentHandler::RunLoopDelivery
{
public:
    explicit RunLoopDelivery (DeferringComponentHandler&) {}
    bool registerWithLoop() { return false; }
    void unregisterFromLoop() {}
    void addRef() {}
    void release() {}
};
#endif

DeferringComponentHandler::DeferringComponentHandler (Vst::IComponentHandler* hostHandlerToUse, FUnknown* hostContext)
    : host (hostHandlerToUse), context (hostContext)
{
    host->addRef();

    if (context != nullptr)
        context->addRef();
}

DeferringComponentHandler::~DeferringComponentHandler() { detach(); }

void DeferringComponentHandler::sendHeldBackRestarts()
{
    holdingBack = false;
    const auto flags = heldBackFlags.exchange (0);

    if (flags == 0)
        return;

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (host == nullptr)
            return;

        flagsOnTheirWay |= flags;

        if (deliveryScheduled)
            return;

        deliveryScheduled = true;
    }

    if (! scheduleOnHostUiThread())
    {
        const std::lock_guard<std::mutex> guard (lock);
        flagsOnTheirWay = 0;
        deliveryScheduled = false;
    }
}

bool DeferringComponentHandler::scheduleOnHostUiThread()
{
#if SMTG_OS_LINUX
    // Ardour answers for its run loop through its component handler, once it has one (it makes
    // it with the first plug-in window); other hosts may answer through their context.
    Linux::IRunLoop* loop = nullptr;
    FUnknown* hostContext = nullptr;

    if (auto* handler = hostHandler())
    {
        loop = borrowRunLoop (handler);
        handler->release();
    }

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (context != nullptr)
            (hostContext = context)->addRef();
    }

    if (loop == nullptr)
        loop = borrowRunLoop (hostContext);

    releaseAll ({ hostContext });

    if (loop == nullptr)
        return false;

    auto* delivery = new RunLoopDelivery (*this, *loop);
#else
    auto* delivery = new RunLoopDelivery (*this);
#endif

    // One reference is this function's, the other the member's until the timer has fired or
    // is cancelled.
    delivery->addRef();

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (host == nullptr)
        {
            delivery->release();
            delivery->release();
            return false;
        }

        runLoopDelivery = delivery;
    }

    const auto registered = delivery->registerWithLoop();
    bool stillPending = false;

    {
        const std::lock_guard<std::mutex> guard (lock);
        stillPending = runLoopDelivery == delivery;

        if (! registered && stillPending)
            runLoopDelivery = nullptr;
    }

    if (registered && ! stillPending)
        delivery->unregisterFromLoop();   // detached meanwhile

    if (! registered && stillPending)
        delivery->release();

    delivery->release();
    return registered;
}

void DeferringComponentHandler::deliverHeldBackRestarts()
{
    Steinberg::int32 flags = 0;
    RunLoopDelivery* finishedDelivery = nullptr;

    {
        const std::lock_guard<std::mutex> guard (lock);
        flags = std::exchange (flagsOnTheirWay, 0);
        deliveryScheduled = false;
        finishedDelivery = std::exchange (runLoopDelivery, nullptr);
    }

    if (finishedDelivery != nullptr)
    {
        finishedDelivery->unregisterFromLoop();
        finishedDelivery->release();
    }

    if (flags != 0)
        forward ([flags] (Vst::IComponentHandler& handler) { return handler.restartComponent (flags); });
}

void DeferringComponentHandler::detach()
{
    Vst::IComponentHandler* detachedHost = nullptr;
    FUnknown* detachedContext = nullptr;
    RunLoopDelivery* cancelledDelivery = nullptr;

    {
        const std::lock_guard<std::mutex> guard (lock);
        detachedHost = std::exchange (host, nullptr);
        detachedContext = std::exchange (context, nullptr);
        cancelledDelivery = std::exchange (runLoopDelivery, nullptr);
        flagsOnTheirWay = 0;
    }

    if (cancelledDelivery != nullptr)
    {
        cancelledDelivery->unregisterFromLoop();
        cancelledDelivery->release();
    }

    releaseAll ({ detachedContext, detachedHost });
}

Vst::IComponentHandler* DeferringComponentHandler::hostHandler()
{
    const std::lock_guard<std::mutex> guard (lock);

    if (host != nullptr)
        host->addRef();

    return host;
}

template <typename Call>
tresult DeferringComponentHandler::forward (Call&& call)
{
    auto* handler = hostHandler();

    if (handler == nullptr)
        return kResultFalse;

    const auto result = call (*handler);
    handler->release();
    return result;
}

tresult PLUGIN_API DeferringComponentHandler::beginEdit (Vst::ParamID id)
{
    return forward ([id] (Vst::IComponentHandler& handler) { return handler.beginEdit (id); });
}

tresult PLUGIN_API DeferringComponentHandler::performEdit (Vst::ParamID id, Vst::ParamValue value)
{
    return forward ([id, value] (Vst::IComponentHandler& handler) { return handler.performEdit (id, value); });
}

tresult PLUGIN_API DeferringComponentHandler::endEdit (Vst::ParamID id)
{
    return forward ([id] (Vst::IComponentHandler& handler) { return handler.endEdit (id); });
}

tresult PLUGIN_API DeferringComponentHandler::restartComponent (int32 flags)
{
    if (holdingBack)
    {
        heldBackFlags |= flags;
        return kResultOk;
    }

    return forward ([flags] (Vst::IComponentHandler& handler) { return handler.restartComponent (flags); });
}

tresult PLUGIN_API DeferringComponentHandler::queryInterface (const TUID requestedIid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    if (FUnknownPrivate::iidEqual (requestedIid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (requestedIid, FUnknown::iid))
    {
        addRef();
        *obj = static_cast<Vst::IComponentHandler*> (this);
        return kResultOk;
    }

    // The host's further handler interfaces (dirty state, group edits, its run loop, ...) are its own.
    *obj = nullptr;
    return forward ([&] (Vst::IComponentHandler& handler) { return handler.queryInterface (requestedIid, obj); });
}

} // namespace lumenfold::vst3
