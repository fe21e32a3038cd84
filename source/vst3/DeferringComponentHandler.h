#pragma once

#include "ComQuery.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumenfold::vst3
{
/** The host's component handler as the framework's edit controller sees it, for a host that
    holds a lock of its own around setComponentState() which its restartComponent() takes
    again. Restart requests made while a state is handed over are held back and sent from a
    thread of this handler's own, which waits for the host's lock like any other thread of the
    host's, so they reach the host once its call has returned; everything else goes straight
    through. (The framework's message thread is no place for them: in a host that creates and
    destroys plug-in instances as it loads a session, messages posted there can be dropped.) */
class DeferringComponentHandler final : public Steinberg::Vst::IComponentHandler,
                                        public ReferenceCounted<DeferringComponentHandler>
{
public:
    /** Takes a reference to the host's handler. */
    explicit DeferringComponentHandler (Steinberg::Vst::IComponentHandler* hostHandler);

    /** From now on, restart requests wait for sendHeldBackRestarts(). */
    void holdBackRestarts() noexcept { holdingBack = true; }

    /** Hands what was held back to the messenger thread. */
    void sendHeldBackRestarts();

    /** Nothing more reaches the host through this handler; waits for the messenger to finish. */
    void detach();

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override  { return addReference(); }
    Steinberg::uint32 PLUGIN_API release() override { return releaseReference(); }

private:
    friend class ReferenceCounted<DeferringComponentHandler>;
    ~DeferringComponentHandler();

    /** The host's handler with a reference taken, or null once detached. */
    Steinberg::Vst::IComponentHandler* hostHandler();

    template <typename Call>
    Steinberg::tresult forward (Call&& call);

    std::mutex hostLock;   // never taken on the audio thread: the framework calls handlers on the message thread
    Steinberg::Vst::IComponentHandler* host = nullptr;
    std::atomic<bool> holdingBack { false };
    std::atomic<Steinberg::int32> heldBackFlags { 0 };

    void deliverRestarts();

    // The messenger thread, started with the first request and kept until detach().
    std::mutex messengerLock;
    std::condition_variable messengerWakeUp;
    Steinberg::int32 flagsToSend = 0;
    bool stopping = false;
    std::thread messenger;
};
} // namespace lumenfold::vst3
