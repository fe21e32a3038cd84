/*  The module's factory.

    The framework's VST3 client registers the audio component and the edit controller in one
    factory object that it shares between all callers. A host expects a new factory object from
    every GetPluginFactory call and a third class, the compatibility class. This layer hands out
    a fresh factory per call that forwards the framework's two classes to the framework's own
    factory and serves the compatibility class itself. The framework's audio component and edit
    controller are each handed out behind a guard that stands between the host and them.
*/

#include "ComQuery.h"
#include "plugin/HostBoundary.h"
#include "GuardedAudioComponent.h"
#include "GuardedEditController.h"
#include "PluginCompatibility.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <atomic>
#include <cstring>

using namespace Steinberg;

// The framework's entry point, renamed when its translation unit is compiled (see the build).
extern "C" IPluginFactory* PLUGIN_API lumenfoldFrameworkPluginFactory();

namespace lumenfold::vst3
{
namespace
{
const TUID compatibilityClassId = INLINE_UID (0xABCDEF01, 0xC0DEF00D,
                                              JucePlugin_ManufacturerCode, JucePlugin_PluginCode);

PClassInfo2 compatibilityClassInfo()
{
    return PClassInfo2 (compatibilityClassId, PClassInfo::kManyInstances,
                        pluginCompatibilityClassCategory, JucePlugin_Name, 0, "",
                        JucePlugin_Manufacturer, JucePlugin_VersionString, kVstVersionString);
}

bool isCompatibilityClass (FIDString cid)
{
    return cid != nullptr && FUnknownPrivate::iidEqual (cid, compatibilityClassId);
}

/** Reference counting and interface lookup shared by the objects of this layer: each starts
    with one reference and answers for the interfaces its class lists in implements(). */
template <typename Derived, typename Interface>
class ComObject : public Interface,
                  public ReferenceCounted<Derived>
{
public:
    tresult PLUGIN_API queryInterface (const TUID requestedIid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        if (Derived::implements (requestedIid))
        {
            addRef();
            *obj = static_cast<Interface*> (this);
            return kResultOk;
        }

        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override  { return this->addReference(); }
    uint32 PLUGIN_API release() override { return this->releaseReference(); }

protected:
    virtual ~ComObject() = default;
};

/** Answers the host's compatibility query: this plug-in replaces no older classes. */
class PluginCompatibility final : public ComObject<PluginCompatibility, IPluginCompatibility>
{
public:
    static bool implements (const TUID requestedIid)
    {
        return FUnknownPrivate::iidEqual (requestedIid, IPluginCompatibility::iid)
            || FUnknownPrivate::iidEqual (requestedIid, FUnknown::iid);
    }

    tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) override
    {
        if (stream == nullptr)
            return kInvalidArgument;

        static constexpr char emptyArray[] = "[]";
        int32 written = 0;
        const auto result = stream->write (const_cast<char*> (emptyArray),
                                           (int32) std::strlen (emptyArray), &written);

        return result == kResultOk && written == (int32) std::strlen (emptyArray) ? kResultOk
                                                                                   : kResultFalse;
    }

};

/** One factory object per GetPluginFactory call, layered over the framework's factory. */
class PluginFactory final : public ComObject<PluginFactory, IPluginFactory3>
{
public:
    static bool implements (const TUID requestedIid)
    {
        return FUnknownPrivate::iidEqual (requestedIid, IPluginFactory3::iid)
            || FUnknownPrivate::iidEqual (requestedIid, IPluginFactory2::iid)
            || FUnknownPrivate::iidEqual (requestedIid, IPluginFactory::iid)
            || FUnknownPrivate::iidEqual (requestedIid, FUnknown::iid);
    }

    explicit PluginFactory (IPluginFactory* frameworkFactoryToUse)
        : frameworkFactory (frameworkFactoryToUse)
    {
        if (frameworkFactory != nullptr)
        {
            frameworkFactory->queryInterface (IPluginFactory2::iid, (void**) &frameworkFactory2);
            frameworkFactory->queryInterface (IPluginFactory3::iid, (void**) &frameworkFactory3);
        }
    }

    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) override
    {
        return frameworkFactory != nullptr ? frameworkFactory->getFactoryInfo (info) : kInternalError;
    }

    int32 PLUGIN_API countClasses() override { return numFrameworkClasses() + 1; }

    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) override
    {
        return classInfo (index, info, frameworkFactory, &IPluginFactory::getClassInfo, [] (PClassInfo& out)
        {
            out = PClassInfo (compatibilityClassId, PClassInfo::kManyInstances,
                              pluginCompatibilityClassCategory, JucePlugin_Name);
        });
    }

    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) override
    {
        return classInfo (index, info, frameworkFactory2, &IPluginFactory2::getClassInfo2,
                          [] (PClassInfo2& out) { out = compatibilityClassInfo(); });
    }

    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) override
    {
        return classInfo (index, info, frameworkFactory3, &IPluginFactory3::getClassInfoUnicode, [] (PClassInfoW& out)
        {
            out = PClassInfoW();
            out.fromAscii (compatibilityClassInfo());
        });
    }

    tresult PLUGIN_API createInstance (FIDString cid, FIDString requestedIid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        *obj = nullptr;

        if (cid == nullptr || requestedIid == nullptr)
            return kInvalidArgument;

        return answerWithoutThrowing (kInternalError, [&] { return createChecked (cid, requestedIid, obj); });
    }

    tresult PLUGIN_API setHostContext (FUnknown* context) override
    {
        return frameworkFactory3 != nullptr ? frameworkFactory3->setHostContext (context)
                                            : kNotImplemented;
    }

    ~PluginFactory() override
    {
        for (auto* reference : { static_cast<FUnknown*> (frameworkFactory3),
                                 static_cast<FUnknown*> (frameworkFactory2),
                                 static_cast<FUnknown*> (frameworkFactory) })
            if (reference != nullptr)
                reference->release();
    }

private:
    tresult createChecked (FIDString cid, FIDString requestedIid, void** obj)
    {
        if (isCompatibilityClass (cid))
        {
            auto* compatibility = new PluginCompatibility();
            const auto result = compatibility->queryInterface (requestedIid, obj);
            compatibility->release();
            return result;
        }

        if (frameworkFactory == nullptr)
            return kNoInterface;

        if (isFrameworkClass (cid, kVstAudioEffectClass))
            return createGuarded<Vst::IComponent, GuardedAudioComponent> (cid, requestedIid, obj);

        if (isFrameworkClass (cid, kVstComponentControllerClass))
            return createGuarded<Vst::IEditController, GuardedEditController> (cid, requestedIid, obj);

        return frameworkFactory->createInstance (cid, requestedIid, obj);
    }

private:
    bool isFrameworkClass (FIDString cid, const char* category) const
    {
        for (int32 i = 0; i < numFrameworkClasses(); ++i)
        {
            PClassInfo info;

            if (frameworkFactory->getClassInfo (i, &info) == kResultOk
                && std::strcmp (info.category, category) == 0
                && FUnknownPrivate::iidEqual (info.cid, cid))
                return true;
        }

        return false;
    }

    /** The framework's object of that class, behind the layer that stands in front of it. */
    template <typename Interface, typename Guard>
    tresult createGuarded (FIDString cid, FIDString requestedIid, void** obj)
    {
        void* created = nullptr;
        const auto result = frameworkFactory->createInstance (cid, Interface::iid, &created);

        if (result != kResultOk || created == nullptr)
            return result != kResultOk ? result : kNoInterface;

        // Held until the layer has taken it over, so that nothing is left behind if making the
        // layer throws.
        auto frameworkObject = owned (static_cast<Interface*> (created));
        auto guarded = owned (Guard::wrap (frameworkObject.get()));
        frameworkObject.take();

        return guarded != nullptr ? guarded->queryInterface (requestedIid, obj) : kNoInterface;
    }

    int32 numFrameworkClasses() const
    {
        return frameworkFactory != nullptr ? frameworkFactory->countClasses() : 0;
    }

    int32 compatibilityIndex() const { return numFrameworkClasses(); }

    /** The framework's classes come from its factory, the compatibility class after them. */
    template <typename Info, typename Factory, typename FillCompatibilityInfo>
    tresult classInfo (int32 index, Info* info, Factory* factory,
                       tresult (PLUGIN_API Factory::*query) (int32, Info*), FillCompatibilityInfo&& fill)
    {
        if (info == nullptr)
            return kInvalidArgument;

        if (index >= 0 && index < numFrameworkClasses())
            return factory != nullptr ? (factory->*query) (index, info) : kNotImplemented;

        if (index != compatibilityIndex())
            return kInvalidArgument;

        fill (*info);
        return kResultOk;
    }

    IPluginFactory* frameworkFactory = nullptr;
    IPluginFactory2* frameworkFactory2 = nullptr;
    IPluginFactory3* frameworkFactory3 = nullptr;
};
} // namespace
} // namespace lumenfold::vst3

extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    return lumenfold::answerWithoutThrowing (nullptr, [] () -> IPluginFactory*
    {
        return new lumenfold::vst3::PluginFactory (lumenfoldFrameworkPluginFactory());
    });
}
