#pragma once

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <atomic>
#include <mutex>

namespace lumenfold::vst3
{
/** The host's component handler as the framework's edit controller sees it, for a host that
    holds a lock of its own around setComponentState() which its restartComponent() takes
    again. Restart requests made while a state is handed over are held back and sent from the
    message thread once the host's call has returned; everything else goes straight through. */
class DeferringComponentHandler final : public Steinberg::Vst::IComponentHandler
{
public:
    /** Takes a reference to the host's handler. */
    explicit DeferringComponentHandler (Steinberg::Vst::IComponentHandler* hostHandler);

    /** From now on, restart requests wait for sendHeldBackRestarts(). */
    void holdBackRestarts() noexcept { holdingBack = true; }

    /** Posts what was held back to the message thread, to reach the host after the caller has
        returned to it. */
    void sendHeldBackRestarts();

    /** Nothing more reaches the host through this handler. */
    void detach();

    Steinberg::tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent (Steinberg::int32 flags) override;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    ~DeferringComponentHandler();

    /** The host's handler with a reference taken, or null once detached. */
    Steinberg::Vst::IComponentHandler* hostHandler();

    template <typename Call>
    Steinberg::tresult forward (Call&& call);

    std::atomic<Steinberg::int32> refCount { 1 };
    std::mutex hostLock;   // never taken on the audio thread: the framework calls handlers on the message thread
    Steinberg::Vst::IComponentHandler* host = nullptr;
    std::atomic<bool> holdingBack { false };
    std::atomic<Steinberg::int32> heldBackFlags { 0 };
};
} // namespace lumenfold::vst3
