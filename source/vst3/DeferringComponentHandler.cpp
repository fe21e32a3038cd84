#include "DeferringComponentHandler.h"

#include <utility>

using namespace Steinberg;

namespace lumenfold::vst3
{
DeferringComponentHandler::DeferringComponentHandler (Vst::IComponentHandler* hostHandlerToUse) : host (hostHandlerToUse)
{
    host->addRef();
}

DeferringComponentHandler::~DeferringComponentHandler() { detach(); }

void DeferringComponentHandler::sendHeldBackRestarts()
{
    holdingBack = false;
    const auto flags = heldBackFlags.exchange (0);

    if (flags == 0)
        return;

    const std::lock_guard<std::mutex> lock (messengerLock);

    if (stopping)
        return;

    flagsToSend |= flags;

    if (! messenger.joinable())
        messenger = std::thread ([this] { deliverRestarts(); });

    messengerWakeUp.notify_one();
}

void DeferringComponentHandler::deliverRestarts()
{
    std::unique_lock<std::mutex> lock (messengerLock);

    for (;;)
    {
        messengerWakeUp.wait (lock, [this] { return stopping || flagsToSend != 0; });

        if (stopping)
            return;

        const auto flags = std::exchange (flagsToSend, 0);
        lock.unlock();

        // Blocks, as the host's own threads do, until the host has let go of its lock.
        forward ([flags] (Vst::IComponentHandler& handler) { return handler.restartComponent (flags); });

        lock.lock();
    }
}

void DeferringComponentHandler::detach()
{
    {
        const std::lock_guard<std::mutex> lock (messengerLock);
        stopping = true;
    }

    messengerWakeUp.notify_one();

    if (messenger.joinable() && messenger.get_id() != std::this_thread::get_id())
        messenger.join();

    Vst::IComponentHandler* detached = nullptr;

    {
        const std::lock_guard<std::mutex> lock (hostLock);
        std::swap (detached, host);
    }

    if (detached != nullptr)
        detached->release();
}

Vst::IComponentHandler* DeferringComponentHandler::hostHandler()
{
    const std::lock_guard<std::mutex> lock (hostLock);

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

tresult PLUGIN_API DeferringComponentHandler::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    if (FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        addRef();
        *obj = static_cast<Vst::IComponentHandler*> (this);
        return kResultOk;
    }

    // The host's further handler interfaces (dirty state, group edits, ...) are its own.
    *obj = nullptr;
    return forward ([&] (Vst::IComponentHandler& handler) { return handler.queryInterface (iid, obj); });
}

} // namespace lumenfold::vst3
