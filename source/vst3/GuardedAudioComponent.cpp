#include "GuardedAudioComponent.h"

#include "StateTrailerGuard.h"

#include <public.sdk/source/common/memorystream.h>

#include <cstdint>
#include <limits>
#include <vector>

using namespace Steinberg;

namespace lumenfold::vst3
{
namespace
{
template <typename Interface>
Interface* query (FUnknown* object)
{
    void* found = nullptr;
    return object->queryInterface (Interface::iid, &found) == kResultOk ? static_cast<Interface*> (found) : nullptr;
}

/** The whole stream from its start, as the framework's component reads it; false if the
    stream cannot go back to its start or holds more than the framework accepts. */
bool readWholeStream (IBStream& stream, std::vector<std::uint8_t>& bytes)
{
    constexpr int32 chunk = 65536;
    constexpr std::size_t largestState = (std::size_t) std::numeric_limits<int32>::max() - 1;

    if (stream.seek (0, IBStream::kIBSeekSet, nullptr) != kResultTrue)
        return false;

    for (;;)
    {
        const auto start = bytes.size();
        bytes.resize (start + (std::size_t) chunk);
        int32 got = 0;
        const auto status = stream.read (bytes.data() + start, chunk, &got);
        bytes.resize (start + (std::size_t) std::max (got, 0));

        if (bytes.size() > largestState)
            return false;

        if (got <= 0 || status != kResultTrue)
            return true;
    }
}
} // namespace

GuardedAudioComponent* GuardedAudioComponent::wrap (Vst::IComponent* frameworkComponent)
{
    if (frameworkComponent == nullptr)
        return nullptr;

    auto* guarded = new GuardedAudioComponent();
    guarded->component = frameworkComponent;
    guarded->processor = query<Vst::IAudioProcessor> (frameworkComponent);
    guarded->units = query<Vst::IUnitInfo> (frameworkComponent);
    guarded->connection = query<Vst::IConnectionPoint> (frameworkComponent);
    guarded->contextRequirements = query<Vst::IProcessContextRequirements> (frameworkComponent);
    guarded->frameworkIdentity = query<FUnknown> (frameworkComponent);

    if (guarded->processor == nullptr || guarded->units == nullptr || guarded->connection == nullptr
        || guarded->contextRequirements == nullptr || guarded->frameworkIdentity == nullptr)
    {
        guarded->release();
        return nullptr;
    }

    return guarded;
}

GuardedAudioComponent::~GuardedAudioComponent()
{
    for (auto* reference : { static_cast<FUnknown*> (frameworkIdentity), static_cast<FUnknown*> (contextRequirements),
                             static_cast<FUnknown*> (connection), static_cast<FUnknown*> (units),
                             static_cast<FUnknown*> (processor), static_cast<FUnknown*> (component) })
        if (reference != nullptr)
            reference->release();
}

tresult PLUGIN_API GuardedAudioComponent::queryInterface (const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;

    auto answer = [&] (FUnknown* self)
    {
        addRef();
        *obj = self;
        return kResultOk;
    };

    if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, IPluginBase::iid)
        || FUnknownPrivate::iidEqual (iid, Vst::IComponent::iid))
        return answer (static_cast<Vst::IComponent*> (this));

    if (FUnknownPrivate::iidEqual (iid, Vst::IAudioProcessor::iid))
        return answer (static_cast<Vst::IAudioProcessor*> (this));

    if (FUnknownPrivate::iidEqual (iid, Vst::IUnitInfo::iid))
        return answer (static_cast<Vst::IUnitInfo*> (this));

    if (FUnknownPrivate::iidEqual (iid, Vst::IConnectionPoint::iid))
        return answer (static_cast<Vst::IConnectionPoint*> (this));

    if (FUnknownPrivate::iidEqual (iid, Vst::IProcessContextRequirements::iid))
        return answer (static_cast<Vst::IProcessContextRequirements*> (this));

    // Other objects the framework's component hands out (its processor for the edit
    // controller, for one) are passed on; another face of the component itself is not.
    *obj = nullptr;
    void* found = nullptr;

    if (component->queryInterface (iid, &found) != kResultOk || found == nullptr)
        return kNoInterface;

    auto* object = static_cast<FUnknown*> (found);
    auto* identity = query<FUnknown> (object);
    const auto isFrameworkComponent = identity == frameworkIdentity;

    if (identity != nullptr)
        identity->release();

    if (isFrameworkComponent)
    {
        object->release();
        return kNoInterface;
    }

    *obj = found;
    return kResultOk;
}

uint32 PLUGIN_API GuardedAudioComponent::addRef() { return (uint32) ++refCount; }

uint32 PLUGIN_API GuardedAudioComponent::release()
{
    const auto remaining = --refCount;

    if (remaining == 0)
        delete this;

    return (uint32) remaining;
}

tresult PLUGIN_API GuardedAudioComponent::setState (IBStream* state)
{
    if (state == nullptr)
        return kInvalidArgument;

    std::vector<std::uint8_t> bytes;

    if (! readWholeStream (*state, bytes))
        return kResultFalse;

    neutraliseDamagedPrivateDataTrailer (bytes);

    auto* checked = new MemoryStream (bytes.data(), (TSize) bytes.size());
    const auto result = component->setState (checked);
    checked->release();
    return result;
}
} // namespace lumenfold::vst3
