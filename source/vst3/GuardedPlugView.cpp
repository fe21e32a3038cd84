/*
 * Relays an editor view's calls between host and framework, and gives the framework's view a
 * substitute frame so that its resize requests carry the guarded view's identity. wrap() builds
 * the guard around the framework's view, and setFrame() makes a new substitute for each host frame
 * it is given. Requests then travel from the framework's view through the substitute to the host.
 * A substitute is detached before the guard lets go of it, because the framework's view may still
 * hold a reference to it.
 */
#include "GuardedPlugView.h"

using namespace Steinberg;

namespace lumenfold::vst3
{
/** The frame the framework's view is given: the host's frame, asked in the guarded view's name.
    It holds no reference to the guarded view, which outlives it (detach() comes first). */
class GuardedPlugView::FrameInOurName final : public IPlugFrame, public ReferenceCounted<FrameInOurName>
{
public:
    FrameInOurName (IPlugFrame* hostFrameToUse, IPlugView* nameToUse) : hostFrame (hostFrameToUse), name (nameToUse)
    {
        hostFrame->addRef();
    }

    void detach()
    {
        // The member is cleared before the reference is given up, so the destructor's later
        // detach() finds nullptr and does not release the host's frame twice.
        releaseAll ({ std::exchange (hostFrame, nullptr) });
        name = nullptr;
    }

    tresult PLUGIN_API queryInterface (const TUID requestedIid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        if (FUnknownPrivate::iidEqual (requestedIid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (requestedIid, FUnknown::iid))
        {
            addRef();
            *obj = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return hostFrame != nullptr ? hostFrame->queryInterface (requestedIid, obj) : kNoInterface;
    }

    uint32 PLUGIN_API addRef() override  { return addReference(); }
    uint32 PLUGIN_API release() override { return releaseReference(); }

    tresult PLUGIN_API resizeView (IPlugView*, ViewRect* newSize) override
    {
        // After detach() a view that kept this frame gets kResultFalse, and neither stale pointer
        // is used.
        return hostFrame != nullptr ? hostFrame->resizeView (name, newSize) : kResultFalse;
    }

private:
    friend class ReferenceCounted<FrameInOurName>;
    ~FrameInOurName() { detach(); }

    IPlugFrame* hostFrame = nullptr;
    IPlugView* name = nullptr;
};

IPlugView* GuardedPlugView::wrap (IPlugView* frameworkView)
{
    if (frameworkView == nullptr)
        return nullptr;

    auto* guardedView = new GuardedPlugView();
    guardedView->view = frameworkView;
    // Stays nullptr when the view has no scaling support; queryInterface() then does not offer the
    // interface from this object.
    guardedView->scaling = query<IPlugViewContentScaleSupport> (frameworkView);
    return guardedView;
}

GuardedPlugView::~GuardedPlugView()
{
    if (frame != nullptr)
    {
        // The view drops the frame while it still works. An exception leaving a destructor would
        // end the process, hence the wrapper.
        callWithoutThrowing ([&] { view->setFrame (nullptr); });
        frame->detach();
        frame->release();
    }

    releaseAll ({ scaling, view });
}

tresult PLUGIN_API GuardedPlugView::queryInterface (const TUID requestedIid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    using FUnknownPrivate::iidEqual;
    const auto answer = [&] (auto* face)
    {
        addRef();
        *obj = face;
        return kResultOk;
    };

    if (iidEqual (requestedIid, FUnknown::iid) || iidEqual (requestedIid, IPlugView::iid))
        return answer (static_cast<IPlugView*> (this));

    if (iidEqual (requestedIid, IPlugViewContentScaleSupport::iid) && scaling != nullptr)
        return answer (static_cast<IPlugViewContentScaleSupport*> (this));

    // Other interfaces of the framework's view (its parameter finder) answer for themselves.
    return view->queryInterface (requestedIid, obj);
}

tresult PLUGIN_API GuardedPlugView::setFrame (IPlugFrame* hostFrame)
{
    return guarded ([&]
    {
        auto* previous = std::exchange (frame, hostFrame != nullptr ? new FrameInOurName (hostFrame, this) : nullptr);
        const auto result = view->setFrame (frame);

        // Detached only after the view has switched, so requests it makes through the old frame
        // during setFrame() still reach the host.
        if (previous != nullptr)
        {
            previous->detach();
            previous->release();
        }

        return result;
    });
}
} // namespace lumenfold::vst3
