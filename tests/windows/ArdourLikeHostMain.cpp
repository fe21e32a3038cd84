/*  A Windows host that names itself "Ardour" and holds a lock of its own around the edit
    controller's setComponentState(), which its restartComponent() takes again, as Ardour does.
    Its main thread is its UI thread and runs the Windows message loop between calls. Run under
    Wine by the Windows tests:
        lumenfold-ardour-like-host.exe MODULE.vst3
    It loads the module, hands the component and the controller a state, and checks that the
    changed value is told inside the controller's call as a complete edit, that the request to
    read the values again comes after the call on the UI thread, and that tearing the plug-in
    down while a request is pending neither waits nor lets the request through afterwards. One line per check; exit status 0 when all pass. */

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Steinberg;

namespace
{
int failures = 0;

void check (bool passed, const char* what)
{
    std::printf ("%s: %s\n", passed ? "ok" : "FAILED", what);
    failures += passed ? 0 : 1;
}

/** Implements FUnknown for a host object that lives as long as the program. */
template <typename Interface>
class HostObject : public Interface
{
public:
    tresult PLUGIN_API queryInterface (const TUID requested, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (requested, Interface::iid) || FUnknownPrivate::iidEqual (requested, FUnknown::iid))
        {
            *obj = this;
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

class Ardour final : public HostObject<Vst::IHostApplication>
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char text[] = "Ardour";
        std::copy (std::begin (text), std::end (text), name);
        return kResultOk;
    }

    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kResultFalse;
    }
};

class Handler final : public HostObject<Vst::IComponentHandler>
{
public:
    const DWORD uiThread = GetCurrentThreadId();
    std::atomic<bool> lockHeld { false };
    std::atomic<int> restarts { 0 }, restartsWhileLocked { 0 }, restartsOffTheUiThread { 0 };
    std::string edits;   // "b", "p", "e" as they came while the lock was held

    tresult PLUGIN_API beginEdit (Vst::ParamID) override   { return note ('b'); }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return note ('p'); }
    tresult PLUGIN_API endEdit (Vst::ParamID) override     { return note ('e'); }

    tresult PLUGIN_API restartComponent (int32) override
    {
        restartsWhileLocked += lockHeld ? 1 : 0;
        restartsOffTheUiThread += GetCurrentThreadId() != uiThread ? 1 : 0;
        ++restarts;
        return kResultOk;
    }

private:
    tresult note (char what)
    {
        if (lockHeld)
            edits += what;

        return kResultOk;
    }
};

/** Runs the UI thread's message loop for a while. */
void runMessageLoop (std::chrono::milliseconds howLong)
{
    const auto end = std::chrono::steady_clock::now() + howLong;

    while (std::chrono::steady_clock::now() < end)
    {
        MSG message;

        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);

        }

        Sleep (5);
    }
}

/** The plug-in's own state, in the framework's binary form, holding one value for "impression". */
std::vector<char> stateWithImpression (const char* value)
{
    const auto xml = std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Parameters><PARAM id=\"amount\" value=\"")
                   + value + "\"/></Parameters>";
    const uint32_t magic = 0x21324356, size = (uint32_t) xml.size();   // the text, without its closing zero
    std::vector<char> bytes (8 + xml.size() + 1, 0);
    std::memcpy (bytes.data(), &magic, 4);
    std::memcpy (bytes.data() + 4, &size, 4);
    std::memcpy (bytes.data() + 8, xml.data(), xml.size());
    return bytes;
}

template <typename Interface>
Interface* createClass (IPluginFactory& factory, const char* category)
{
    for (int32 i = 0; i < factory.countClasses(); ++i)
    {
        PClassInfo info {};
        void* object = nullptr;

        if (factory.getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, category) == 0
            && factory.createInstance (info.cid, Interface::iid, &object) == kResultOk)
            return static_cast<Interface*> (object);
    }

    return nullptr;
}

struct Instance
{
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;

    Instance (IPluginFactory& factory, FUnknown* host, Vst::IComponentHandler* handler)
    {
        component = createClass<Vst::IComponent> (factory, kVstAudioEffectClass);
        controller = createClass<Vst::IEditController> (factory, kVstComponentControllerClass);

        if (component == nullptr || controller == nullptr)
            return;

        component->initialize (host);
        controller->initialize (host);
        component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint);
        controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint);

        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }

        controller->setComponentHandler (handler);
    }

    bool isValid() const { return component != nullptr && controller != nullptr; }

    void restoreWithTheLockHeld (Handler& handler, const std::vector<char>& state)
    {
        MemoryStream forComponent (const_cast<char*> (state.data()), (TSize) state.size());
        check (component->setState (&forComponent) == kResultOk, "the component takes the state");

        MemoryStream forController (const_cast<char*> (state.data()), (TSize) state.size());
        handler.lockHeld = true;
        const auto taken = controller->setComponentState (&forController);
        handler.lockHeld = false;
        // The framework's controller answers kNotImplemented, which hosts take as success.
        check (taken == kResultOk || taken == kNotImplemented, "the controller takes the state");
    }

    void tearDown()
    {
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }

        for (auto* point : { componentPoint, controllerPoint })
            if (point != nullptr)
                point->release();

        controller->setComponentHandler (nullptr);
        controller->terminate();
        component->terminate();
        controller->release();
        component->release();
        component = nullptr;
        controller = nullptr;
        componentPoint = controllerPoint = nullptr;
    }
};
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: lumenfold-ardour-like-host MODULE.vst3\n");
        return 2;
    }

    auto* module = LoadLibraryA (argv[1]);
    auto* initDll = module != nullptr ? (bool (*)()) (void*) GetProcAddress (module, "InitDll") : nullptr;
    auto* getFactory = module != nullptr ? (IPluginFactory* (*)()) (void*) GetProcAddress (module, "GetPluginFactory") : nullptr;

    if (initDll == nullptr || getFactory == nullptr || ! initDll())
    {
        std::fprintf (stderr, "cannot load %s\n", argv[1]);
        return 2;
    }

    auto* factory = getFactory();
    Ardour ardour;

    {
        Handler handler;
        Instance plugin (*factory, &ardour, &handler);
        check (plugin.isValid(), "the component and the controller are made");

        if (plugin.isValid())
        {
            plugin.restoreWithTheLockHeld (handler, stateWithImpression ("0.8"));
            check (handler.restartsWhileLocked == 0, "no request to read the values comes inside setComponentState");
            check (handler.edits == "bpe", "the changed value is told inside the call as one complete edit");

            runMessageLoop (std::chrono::milliseconds (1000));
            check (handler.restarts == 1, "the request comes once the UI thread runs its message loop");
            check (handler.restartsOffTheUiThread == 0, "the request comes on the UI thread");
            plugin.tearDown();
        }
    }

    {
        Handler handler;
        Instance plugin (*factory, &ardour, &handler);

        if (plugin.isValid())
        {
            plugin.restoreWithTheLockHeld (handler, stateWithImpression ("0.3"));
            handler.lockHeld = true;   // the host tears the plug-in down while holding its lock
            const auto start = std::chrono::steady_clock::now();
            plugin.tearDown();
            const auto took = std::chrono::steady_clock::now() - start;
            handler.lockHeld = false;

            check (took < std::chrono::milliseconds (500), "tearing down with a request pending does not wait for the host");
            runMessageLoop (std::chrono::milliseconds (500));
            check (handler.restarts == 0, "no request reaches the host after the teardown");
        }
    }

    factory->release();

    if (auto* exitDll = (bool (*)()) (void*) GetProcAddress (module, "ExitDll"))
        exitDll();

    FreeLibrary (module);
    return failures == 0 ? 0 : 1;
}
