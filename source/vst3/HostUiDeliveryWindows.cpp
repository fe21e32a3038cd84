#include "DeferringComponentHandler.h"

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>

#include <map>
#include <mutex>

using namespace Steinberg;

namespace lumenfold::vst3
{
namespace
{
/** A timer of the thread that handed over the state, which VST3 hosts do on their UI thread: it
    fires, once, when that thread next runs its message loop, and hands the held-back requests
    over. */
class ThreadTimerDelivery final : public HostUiDelivery, public ReferenceCounted<ThreadTimerDelivery>
{
public:
    explicit ThreadTimerDelivery (DeferringComponentHandler& handlerToUse) : handler (&handlerToUse) {}

    bool start() override
    {
        const std::lock_guard<std::mutex> guard (timersLock());
        timer = SetTimer (nullptr, 0, 1, &fire);

        if (timer == 0)
            return false;

        timers()[timer] = this;
        return true;
    }

    void cancel() override
    {
        const std::lock_guard<std::mutex> guard (timersLock());

        if (timer == 0)
            return;

        KillTimer (nullptr, timer);
        timers().erase (timer);
        timer = 0;
    }

    tresult PLUGIN_API queryInterface (const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override  { return addReference(); }
    uint32 PLUGIN_API release() override { return releaseReference(); }

private:
    friend class ReferenceCounted<ThreadTimerDelivery>;
    ~ThreadTimerDelivery() = default;

    // A thread timer's callback learns only the timer's number. The map does not own its
    // deliveries: each takes itself out (cancel()) before it can go.
    static std::mutex& timersLock() { static std::mutex lock; return lock; }
    static std::map<UINT_PTR, ThreadTimerDelivery*>& timers() { static std::map<UINT_PTR, ThreadTimerDelivery*> map; return map; }

    static VOID CALLBACK fire (HWND, UINT, UINT_PTR firing, DWORD)
    {
        IPtr<ThreadTimerDelivery> delivery;   // the handler lets go of this timer while it delivers

        {
            const std::lock_guard<std::mutex> guard (timersLock());

            if (const auto found = timers().find (firing); found != timers().end())
                delivery = found->second;
        }

        if (delivery == nullptr)
        {
            KillTimer (nullptr, firing);   // cancelled from another thread, which could not stop it
            return;
        }

        delivery->handler->deliverHeldBackRestarts();
    }

    const IPtr<DeferringComponentHandler> handler;
    UINT_PTR timer = 0;
};
} // namespace

IPtr<HostUiDelivery> HostUiDelivery::makeFor (DeferringComponentHandler& handler, FUnknown*, FUnknown*)
{
    return owned (static_cast<HostUiDelivery*> (new ThreadTimerDelivery (handler)));
}
} // namespace lumenfold::vst3
