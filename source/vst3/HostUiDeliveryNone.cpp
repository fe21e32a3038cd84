#include "HostUiDelivery.h"

namespace lumenfold::vst3
{
// No way back to a host's UI thread is known here: held-back requests are dropped (the values
// they would announce were told one by one inside the call).
Steinberg::IPtr<HostUiDelivery> HostUiDelivery::makeFor (DeferringComponentHandler&, Steinberg::FUnknown*, Steinberg::FUnknown*)
{
    return nullptr;
}
} // namespace lumenfold::vst3
