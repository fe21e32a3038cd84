#pragma once

#include "ComQuery.h"
#include "HostUiDelivery.h"

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace lumenfold::vst3
{
/** The host's component handler as the framework's edit controller sees it, for a host that
    holds a lock of its own around setComponentState() which its restartComponent() takes
    again. Restart requests made while a state is handed over are held back, and delivered on
    the host's UI thread once its call has returned:
    - on Linux, through the run loop the host offers (asked of its handler, then of its
      context), as a timer that fires once;
    - on Windows, as a one-shot timer of the thread that handed the state over (VST3 hosts do so
      on their UI thread), which fires when that thread next runs its message loop.
    Where the host offers no way back to its UI thread, a held-back request is dropped: the
    values it would announce were told one by one inside the call (see GuardedEditController).
    A request the framework makes from a thread other than the host's UI thread (the one the
    handler was set on) takes the same way, and goes straight through where there is none.
    Nothing here ever waits for the host, and whatever delivers a request (a HostUiDelivery)
    holds this handler until it is done. Every interface is held through an owning reference.
    Everything else goes straight through. */
class DeferringComponentHandler final : public Steinberg::Vst::IComponentHandler,
                                        public ReferenceCounted<DeferringComponentHandler>
{
public:
    /** Holds the host's handler and its context (which may be null). */
    DeferringComponentHandler (Steinberg::Vst::IComponentHandler* hostHandler, Steinberg::FUnknown* hostContext);

    /** From now on, restart requests wait for sendHeldBackRestarts(). */
    void holdBackRestarts() noexcept { holdingBack = true; }

    /** Sends what was held back on its way to the host's UI thread; returns at once. */
    void sendHeldBackRestarts();

    /** Nothing more reaches the host through this handler; a request on its way is dropped. */
    void detach();

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID requestedIid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override  { return addReference(); }
    Steinberg::uint32 PLUGIN_API release() override { return releaseReference(); }

    /** On the host's UI thread, from the delivery: sends what is waiting, if the handler is
        still attached. */
    void deliverHeldBackRestarts();

private:
    friend class ReferenceCounted<DeferringComponentHandler>;
    ~DeferringComponentHandler();

    /** These flags on their way to the host's UI thread; false, with nothing sent, where the
        host offers no way there. */
    bool sendOnHostUiThread (Steinberg::int32 flags);

    /** Arranges for deliverHeldBackRestarts() to be called on the host's UI thread. */
    bool scheduleOnHostUiThread();

    /** The host's handler, or null once detached. */
    Steinberg::IPtr<Steinberg::Vst::IComponentHandler> hostHandler();

    template <typename Call>
    Steinberg::tresult forward (Call&& call);

    std::atomic<bool> holdingBack { false };
    std::atomic<Steinberg::int32> heldBackFlags { 0 };

    // Guards what follows; never held while the host is called or a reference is let go of.
    std::mutex lock;
    Steinberg::IPtr<Steinberg::Vst::IComponentHandler> host;
    Steinberg::IPtr<Steinberg::FUnknown> context;
    Steinberg::int32 flagsOnTheirWay = 0;
    bool deliveryScheduled = false;
    Steinberg::IPtr<HostUiDelivery> pendingDelivery;   // while its call is to come
    const std::thread::id hostUiThread;                 // where the host handed this handler over
};
} // namespace lumenfold::vst3
