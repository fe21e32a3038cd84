#include "GuardedEditController.h"
#include "HostState.h"

#include "ComQuery.h"

#include "GuardedPlugView.h"

#include <pluginterfaces/vst/ivsthostapplication.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

using namespace Steinberg;

namespace lumenfold::vst3
{
GuardedEditController* GuardedEditController::wrap (Vst::IEditController* frameworkController)
{
    if (frameworkController == nullptr)
        return nullptr;

    auto* guarded = new GuardedEditController();
    guarded->controller = frameworkController;
    guarded->controller2 = query<Vst::IEditController2> (frameworkController);
    guarded->connection = query<Vst::IConnectionPoint> (frameworkController);
    guarded->midiMapping = query<Vst::IMidiMapping> (frameworkController);
    guarded->units = query<Vst::IUnitInfo> (frameworkController);
    guarded->channelContext = query<Vst::ChannelContext::IInfoListener> (frameworkController);

    if (guarded->controller2 == nullptr || guarded->connection == nullptr || guarded->midiMapping == nullptr
        || guarded->units == nullptr || guarded->channelContext == nullptr)
    {
        guarded->release();
        return nullptr;
    }

    return guarded;
}

GuardedEditController::~GuardedEditController()
{
    dropDeferringHandler();
    hostContext = nullptr;

    releaseAll ({ channelContext, units, midiMapping, connection, controller2, controller });
}

tresult PLUGIN_API GuardedEditController::queryInterface (const TUID requestedIid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    if (answerAsOneOf<Vst::IEditController, Vst::IEditController2, Vst::IConnectionPoint, Vst::IMidiMapping,
                      Vst::IUnitInfo, Vst::ChannelContext::IInfoListener> (*this, requestedIid, obj))
        return kResultOk;

    // The framework's component finds its controller (and the controller its processor) through
    // interfaces of the framework's own; those are answered by the framework.
    return controller->queryInterface (requestedIid, obj);
}

bool GuardedEditController::hostLocksAroundComponentState (FUnknown* context)
{
    auto* application = query<Vst::IHostApplication> (context);

    if (application == nullptr)
        return false;

    Vst::String128 name {};
    const auto named = application->getName (name) == kResultOk;
    application->release();

    // Ardour names itself "Ardour" and nothing more: no version is told, through this or any
    // other interface, so every Ardour gets the deferral (harmless where it holds no lock).
    constexpr char ardour[] = "Ardour";

    return named && std::equal (std::begin (ardour), std::end (ardour) - 1, name,
                                [] (char expected, Vst::TChar found) { return found == (Vst::TChar) expected; });
}

tresult GuardedEditController::initializeFramework (FUnknown* context)
{
    deferRestartsAfterStates = hostLocksAroundComponentState (context);
    hostContext = deferRestartsAfterStates ? context : nullptr;   // a host may initialise twice

    return controller->initialize (context);
}

tresult GuardedEditController::terminateFramework()
{
    dropDeferringHandler();
    hostContext = nullptr;
    return controller->terminate();
}

void GuardedEditController::dropDeferringHandler()
{
    if (deferringHandler == nullptr)
        return;

    deferringHandler->detach();
    deferringHandler = nullptr;
}

tresult PLUGIN_API GuardedEditController::setComponentHandler (Vst::IComponentHandler* hostHandler)
{
    dropDeferringHandler();

    if (hostHandler == nullptr || ! deferRestartsAfterStates)
        return controller->setComponentHandler (hostHandler);

    deferringHandler = owned (new DeferringComponentHandler (hostHandler, hostContext));
    return controller->setComponentHandler (deferringHandler);
}

std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> GuardedEditController::parameterValues()
{
    std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> values;

    for (int32 i = 0; i < controller->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};

        if (controller->getParameterInfo (i, info) == kResultOk)
            values.emplace_back (info.id, controller->getParamNormalized (info.id));
    }

    return values;
}

tresult PLUGIN_API GuardedEditController::setComponentState (IBStream* state)
{
    if (state == nullptr)
        return kResultFalse;

    return answerWithoutThrowing (kInternalError, [&]() -> tresult
    {
        // The component refused this state and kept its values, so there is nothing to learn.
        if (! readStateFromHost (*state).has_value())
            return kResultFalse;

        state->seek (0, IBStream::kIBSeekSet, nullptr);
        return setCheckedComponentState (state);
    });
}

tresult GuardedEditController::setCheckedComponentState (IBStream* state)
{
    if (deferringHandler == nullptr)
        return controller->setComponentState (state);

    const auto before = parameterValues();

    deferringHandler->holdBackRestarts();
    const auto result = controller->setComponentState (state);

    // Ardour 7.3 reads the values for its knobs right after the call, and pushes what it read
    // back into the plug-in: were it to wait for the held-back request, a restored preset would
    // come out half old. It takes each value told as an edit without its lock, so every value
    // the state changed is told here, inside the call, as a complete edit.
    for (const auto& [id, value] : before)
    {
        if (const auto restored = controller->getParamNormalized (id); restored != value)
        {
            deferringHandler->beginEdit (id);
            deferringHandler->performEdit (id, restored);
            deferringHandler->endEdit (id);
        }
    }

    deferringHandler->sendHeldBackRestarts();
    return result;
}

IPlugView* PLUGIN_API GuardedEditController::createView (FIDString name)
{
    return answerWithoutThrowing (nullptr, [&] { return GuardedPlugView::wrap (controller->createView (name)); });
}

tresult PLUGIN_API GuardedEditController::setParamNormalized (Vst::ParamID id, Vst::ParamValue value)
{
    if (std::isnan (value))
        return kInvalidArgument;

    return controller->setParamNormalized (id, value);
}

} // namespace lumenfold::vst3
