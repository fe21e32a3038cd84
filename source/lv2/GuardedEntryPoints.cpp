/*  The LV2 module's entry points. The framework's LV2 client is compiled with its two
    descriptor functions renamed; the module exports these instead, whose functions and
    interfaces call the framework's and turn anything thrown into that call's error answer.
    An exception that unwinds out of a plug-in's function ends the host's process (a damaged
    session would end the host each time it was opened); an error answer fails the one call.
    A saved state the plug-in refuses is also told to the host's log, where the host gave one:
    hosts rarely show what a restore answered. */

#include "editor/EditorSizes.h"
#include "plugin/HostBoundary.h"

#include "lv2/core/lv2.h"
#include "lv2/log/log.h"
#include "lv2/options/options.h"
#include "lv2/state/state.h"
#include "lv2/ui/ui.h"
#include "lv2/urid/urid.h"

#include <cstring>
#include <map>
#include <mutex>

extern "C"
{
const LV2_Descriptor* lumenfoldFrameworkLv2Descriptor (uint32_t index);
const LV2UI_Descriptor* lumenfoldFrameworkLv2UiDescriptor (uint32_t index);
}

namespace lumenfold::lv2
{
namespace
{
/** The framework's interface of this kind under this URI, asked for once. */
template <typename Interface, typename Descriptor>
const Interface* frameworkInterface (const Descriptor& framework, const char* uri)
{
    return static_cast<const Interface*> (framework.extension_data (uri));
}

// --- The plug-in ---------------------------------------------------------------------------

const LV2_Descriptor& frameworkPlugin() { return *lumenfoldFrameworkLv2Descriptor (0); }

const LV2_State_Interface* frameworkState()
{
    static const auto* state = frameworkInterface<LV2_State_Interface> (frameworkPlugin(), LV2_STATE__interface);
    return state;
}

const void* featureData (const LV2_Feature* const* features, const char* uri)
{
    for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
        if (std::strcmp ((*feature)->URI, uri) == 0)
            return (*feature)->data;

    return nullptr;
}

/** The host's log of each instance whose host gave one. Only the host's main thread, which
    makes, restores and removes instances, comes here: never the audio thread. */
class HostLogs
{
public:
    void add (LV2_Handle instance, const LV2_Feature* const* features)
    {
        const auto* log = static_cast<const LV2_Log_Log*> (featureData (features, LV2_LOG__log));
        const auto* map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));

        if (log == nullptr || log->printf == nullptr || map == nullptr)
            return;

        const std::lock_guard<std::mutex> lock (mutex);
        logs[instance] = { log, map->map (map->handle, LV2_LOG__Error) };
    }

    void remove (LV2_Handle instance)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        logs.erase (instance);
    }

    void tellOfARefusedState (LV2_Handle instance)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (const auto found = logs.find (instance); found != logs.end())
            found->second.log->printf (found->second.log->handle, found->second.error,
                                       "lumenfold: the saved state was refused, being damaged or not lumenfold's; "
                                       "nothing of it was restored\n");
    }

private:
    struct Log
    {
        const LV2_Log_Log* log;
        LV2_URID error;
    };

    std::mutex mutex;
    std::map<LV2_Handle, Log> logs;
};

HostLogs hostLogs;

const LV2_State_Interface guardedState {
    [] (LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t flags,
        const LV2_Feature* const* features)
    {
        return answerWithoutThrowing (LV2_STATE_ERR_UNKNOWN,
                                      [&] { return frameworkState()->save (instance, store, handle, flags, features); });
    },
    [] (LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t flags,
        const LV2_Feature* const* features)
    {
        const auto status = answerWithoutThrowing (LV2_STATE_ERR_UNKNOWN, [&] {
            return frameworkState()->restore (instance, retrieve, handle, flags, features);
        });

        // A state without the plug-in's property is nothing to refuse.
        if (status != LV2_STATE_SUCCESS && status != LV2_STATE_ERR_NO_PROPERTY)
            callWithoutThrowing ([&] { hostLogs.tellOfARefusedState (instance); });

        return status;
    }
};

const LV2_Descriptor* guardedPlugin()
{
    const auto* framework = lumenfoldFrameworkLv2Descriptor (0);

    if (framework == nullptr)
        return nullptr;

    static const LV2_Descriptor descriptor {
        framework->URI,
        [] (const LV2_Descriptor* self, double sampleRate, const char* bundlePath, const LV2_Feature* const* features)
        {
            return answerWithoutThrowing (nullptr, [&] {
                auto* instance = frameworkPlugin().instantiate (self, sampleRate, bundlePath, features);

                if (instance != nullptr)
                    callWithoutThrowing ([&] { hostLogs.add (instance, features); });

                return instance;
            });
        },
        [] (LV2_Handle instance, uint32_t port, void* data)
        {
            callWithoutThrowing ([&] { frameworkPlugin().connect_port (instance, port, data); });
        },
        [] (LV2_Handle instance) { callWithoutThrowing ([&] { frameworkPlugin().activate (instance); }); },
        [] (LV2_Handle instance, uint32_t sampleCount)
        {
            callWithoutThrowing ([&] { frameworkPlugin().run (instance, sampleCount); });
        },
        [] (LV2_Handle instance) { callWithoutThrowing ([&] { frameworkPlugin().deactivate (instance); }); },
        [] (LV2_Handle instance)
        {
            callWithoutThrowing ([&] { hostLogs.remove (instance); });
            callWithoutThrowing ([&] { frameworkPlugin().cleanup (instance); });
        },
        [] (const char* uri) -> const void*
        {
            return answerWithoutThrowing (nullptr, [&]() -> const void* {
                if (std::strcmp (uri, LV2_STATE__interface) == 0)
                    return frameworkState() != nullptr ? &guardedState : nullptr;

                // The framework's other extension (its recall feature) is only for its own tools.
                return frameworkPlugin().extension_data (uri);
            });
        }
    };

    return &descriptor;
}

// --- The editor ----------------------------------------------------------------------------

const LV2UI_Descriptor& frameworkUi() { return *lumenfoldFrameworkLv2UiDescriptor (0); }

template <typename Interface>
const Interface* frameworkUiInterface (const char* uri)
{
    return frameworkInterface<Interface> (frameworkUi(), uri);
}

const LV2UI_Resize* frameworkResize()
{
    static const auto* resize = frameworkUiInterface<LV2UI_Resize> (LV2_UI__resize);
    return resize;
}

const LV2UI_Idle_Interface* frameworkIdle()
{
    static const auto* idle = frameworkUiInterface<LV2UI_Idle_Interface> (LV2_UI__idleInterface);
    return idle;
}

const LV2_Options_Interface* frameworkOptions()
{
    static const auto* options = frameworkUiInterface<LV2_Options_Interface> (LV2_OPTIONS__interface);
    return options;
}

const LV2UI_Resize guardedResize {
    nullptr,
    [] (LV2UI_Feature_Handle handle, int width, int height)
    {
        return answerWithoutThrowing (1, [&] { return frameworkResize()->ui_resize (handle, width, height); });
    }
};

// An editor whose idle call threw stays open: the host would otherwise take it as closed.
const LV2UI_Idle_Interface guardedIdle {
    [] (LV2UI_Handle ui) { return answerWithoutThrowing (0, [&] { return frameworkIdle()->idle (ui); }); }
};

const LV2_Options_Interface guardedOptions {
    [] (LV2_Handle handle, LV2_Options_Option* options)
    {
        return answerWithoutThrowing (LV2_OPTIONS_ERR_UNKNOWN, [&] { return frameworkOptions()->get (handle, options); });
    },
    [] (LV2_Handle handle, const LV2_Options_Option* options)
    {
        return answerWithoutThrowing (LV2_OPTIONS_ERR_UNKNOWN, [&] { return frameworkOptions()->set (handle, options); });
    }
};

const void* guardedUiInterface (const char* uri)
{
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return frameworkResize() != nullptr ? &guardedResize : nullptr;

    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return frameworkIdle() != nullptr ? &guardedIdle : nullptr;

    if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
        return frameworkOptions() != nullptr ? &guardedOptions : nullptr;

    // What is left (noUserResize) is a flag without functions.
    return frameworkUi().extension_data (uri);
}

const LV2UI_Descriptor* guardedUi()
{
    const auto* framework = lumenfoldFrameworkLv2UiDescriptor (0);

    if (framework == nullptr)
        return nullptr;

    static const LV2UI_Descriptor descriptor {
        framework->URI,
        [] (const LV2UI_Descriptor* self, const char* pluginUri, const char* bundlePath, LV2UI_Write_Function write,
            LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
        {
            return answerWithoutThrowing (nullptr, [&] {
                // The editor made in there learns whether the host can follow a new size of it.
                const auto* resize = static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize));
                const HostResizing::HostCannotResize scope (resize == nullptr || resize->ui_resize == nullptr);
                return frameworkUi().instantiate (self, pluginUri, bundlePath, write, controller, widget, features);
            });
        },
        [] (LV2UI_Handle ui) { callWithoutThrowing ([&] { frameworkUi().cleanup (ui); }); },
        [] (LV2UI_Handle ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
        {
            callWithoutThrowing ([&] { frameworkUi().port_event (ui, port, size, format, buffer); });
        },
        [] (const char* uri) { return answerWithoutThrowing (nullptr, [&] { return guardedUiInterface (uri); }); }
    };

    return &descriptor;
}
} // namespace
} // namespace lumenfold::lv2

extern "C"
{
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    return index == 0 ? lumenfold::lv2::guardedPlugin() : nullptr;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    return index == 0 ? lumenfold::lv2::guardedUi() : nullptr;
}
}
