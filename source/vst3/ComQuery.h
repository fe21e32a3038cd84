#pragma once

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ipluginbase.h>

#include <atomic>
#include <initializer_list>

namespace lumenfold::vst3
{
/** The object's Interface, with a reference taken, or null if it has none. */
template <typename Interface>
Interface* query (Steinberg::FUnknown* object)
{
    void* found = nullptr;
    return object != nullptr && object->queryInterface (Interface::iid, &found) == Steinberg::kResultOk
               ? static_cast<Interface*> (found)
               : nullptr;
}

/** Answers a query for one of the interfaces a layer in front of a framework object stands in
    for, the first of them also as FUnknown and IPluginBase: true, with *obj set and a reference
    taken, if the requestedIid names one of them. */
template <typename First, typename... Others, typename Object>
bool answerAsOneOf (Object& object, const Steinberg::TUID requestedIid, void** obj)
{
    using Steinberg::FUnknownPrivate::iidEqual;

    const auto answer = [&] (auto* face)
    {
        object.addRef();
        *obj = face;
        return true;
    };

    if (iidEqual (requestedIid, Steinberg::FUnknown::iid) || iidEqual (requestedIid, Steinberg::IPluginBase::iid) || iidEqual (requestedIid, First::iid))
        return answer (static_cast<First*> (&object));

    return ((iidEqual (requestedIid, Others::iid) && answer (static_cast<Others*> (&object))) || ...);
}

/** Answers a query to an object that is its one Interface (and FUnknown) and is owned by its
    user, never counted: *obj is the object or null. */
template <typename Interface>
Steinberg::tresult answerAsOwnedObject (Interface* self, const Steinberg::TUID requestedIid, void** obj)
{
    using Steinberg::FUnknownPrivate::iidEqual;

    if (obj == nullptr)
        return Steinberg::kInvalidArgument;

    if (iidEqual (requestedIid, Interface::iid) || iidEqual (requestedIid, Steinberg::FUnknown::iid))
    {
        *obj = self;
        return Steinberg::kResultOk;
    }

    *obj = nullptr;
    return Steinberg::kNoInterface;
}

/** The reference count of an object of this layer, which starts with one reference and deletes
    itself when the last one goes. Owner's addRef() and release() call the two functions here;
    an Owner whose destructor is private befriends this class. */
template <typename Owner>
class ReferenceCounted
{
protected:
    Steinberg::uint32 addReference() noexcept { return (Steinberg::uint32) ++count; }

    Steinberg::uint32 releaseReference() noexcept
    {
        const auto remaining = --count;

        if (remaining == 0)
            delete static_cast<Owner*> (this);

        return (Steinberg::uint32) remaining;
    }

private:
    std::atomic<Steinberg::int32> count { 1 };
};

/** Lets go of the references a layer took on the framework's object, in the order given. */
inline void releaseAll (std::initializer_list<Steinberg::FUnknown*> references)
{
    for (auto* reference : references)
        if (reference != nullptr)
            reference->release();
}
} // namespace lumenfold::vst3
