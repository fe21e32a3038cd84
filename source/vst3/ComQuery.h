#pragma once

#include <pluginterfaces/base/funknown.h>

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
} // namespace lumenfold::vst3
