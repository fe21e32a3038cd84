/*
 * Passes a controller's calls on to the host's handler and decides when and on which thread its
 * restart requests arrive. Edits go out at once; restart flags are either gathered while a state
 * is handed over or merged into one delivery that ends in deliverHeldBackRestarts(). Host,
 * context, pending delivery and flags on their way share one lock, under which methods copy or
 * swap references, then call out after letting it go. Once detach() has emptied them, calls find
 * no host and end there.
 */
#include "DeferringComponentHandler.h"

#include <thread>
#include <utility>

using namespace Steinberg;

namespace lumenfold::vst3
{
// Has to run on the host's UI thread: restartComponent() compares later callers with the thread
// recorded here.
DeferringComponentHandler::DeferringComponentHandler (Vst::IComponentHandler* hostHandlerToUse, FUnknown* hostContext)
    : host (hostHandlerToUse), context (hostContext), hostUiThread (std::this_thread::get_id())
{
}

DeferringComponentHandler::~DeferringComponentHandler() { detach(); }

void DeferringComponentHandler::sendHeldBackRestarts()
{
    // Cleared before the flags are taken: the other way round, a request arriving between the two
    // steps would join heldBackFlags just after it was emptied and sit there until the next hold.
    holdingBack = false;
    sendOnHostUiThread (heldBackFlags.exchange (0));
}

bool DeferringComponentHandler::sendOnHostUiThread (int32 flags)
{
    if (flags == 0)
        return true;

    {
        const std::lock_guard<std::mutex> guard (lock);

        // Detached counts as settled, so the caller does not try a direct call.
        if (host == nullptr)
            return true;

        // Flags are bits, so requests merge: with 4 on its way, an 8 makes 12, and the host gets
        // one restartComponent (12).
        flagsOnTheirWay |= flags;

        if (deliveryScheduled)
            return true;

        deliveryScheduled = true;
    }

    if (scheduleOnHostUiThread())
        return true;

    // With the mark left set, later requests would count on a delivery that never comes.
    const std::lock_guard<std::mutex> guard (lock);
    flagsOnTheirWay = 0;
    deliveryScheduled = false;
    return false;
}

bool DeferringComponentHandler::scheduleOnHostUiThread()
{
    IPtr<FUnknown> hostContext;

    {
        const std::lock_guard<std::mutex> guard (lock);
        hostContext = context;
    }

    const auto handler = hostHandler();

    if (handler == nullptr)
        return false;

    const auto delivery = HostUiDelivery::makeFor (*this, handler, hostContext);

    if (delivery == nullptr)
        return false;

    {
        const std::lock_guard<std::mutex> guard (lock);

        // The handler may have been detached since it was copied above; a delivery stored now
        // would escape detach().
        if (host == nullptr)
            return false;

        // Stored before start(), as the delivery may run on the UI thread before start() returns,
        // and must find itself here to be cleared.
        pendingDelivery = delivery;
    }

    const auto started = delivery->start();
    bool stillPending = false;
    IPtr<HostUiDelivery> notStarted;

    {
        const std::lock_guard<std::mutex> guard (lock);
        stillPending = pendingDelivery.get() == delivery.get();

        if (! started && stillPending)
            notStarted = std::exchange (pendingDelivery, nullptr);
    }

    if (started && ! stillPending)
        delivery->cancel();   // detached meanwhile

    return started;
}

void DeferringComponentHandler::deliverHeldBackRestarts()
{
    Steinberg::int32 flags = 0;
    IPtr<HostUiDelivery> finished;

    {
        const std::lock_guard<std::mutex> guard (lock);
        // Flags and mark change under one lock: a request either joins this delivery or finds the
        // mark cleared and schedules another.
        flags = std::exchange (flagsOnTheirWay, 0);
        deliveryScheduled = false;
        finished = std::exchange (pendingDelivery, nullptr);
    }

    if (finished != nullptr)
        finished->cancel();

    if (flags != 0)
        forward ([flags] (Vst::IComponentHandler& handler) { return handler.restartComponent (flags); });
}

void DeferringComponentHandler::detach()
{
    // The references are let go of outside the lock: the last one to a delivery releases this
    // handler. (Taken with std::exchange: the SDK's IPtr moves only where it believes the
    // standard library supports it, and copies otherwise.)
    IPtr<Vst::IComponentHandler> detachedHost;
    IPtr<FUnknown> detachedContext;
    IPtr<HostUiDelivery> cancelled;

    {
        const std::lock_guard<std::mutex> guard (lock);
        detachedHost = std::exchange (host, nullptr);
        detachedContext = std::exchange (context, nullptr);
        cancelled = std::exchange (pendingDelivery, nullptr);
        flagsOnTheirWay = 0;
    }

    if (cancelled != nullptr)
        cancelled->cancel();
}

// Returns an owning copy, so the host's handler outlives a call in progress even if detach() runs
// meanwhile.
IPtr<Vst::IComponentHandler> DeferringComponentHandler::hostHandler()
{
    const std::lock_guard<std::mutex> guard (lock);
    return host;
}

template <typename Call>
tresult DeferringComponentHandler::forward (Call&& call)
{
    const auto handler = hostHandler();
    return handler != nullptr ? call (*handler) : kResultFalse;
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
        // Answered with success before the host has heard anything; repeated flags collapse into
        // one.
        heldBackFlags |= flags;
        return kResultOk;
    }

    // The framework asks from a thread of its own (a new latency, say): the host hears of it on
    // its UI thread where it offers the way there, and at once where it does not.
    if (std::this_thread::get_id() != hostUiThread && sendOnHostUiThread (flags))
        return kResultOk;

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
