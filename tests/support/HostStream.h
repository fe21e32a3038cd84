#pragma once

#include <pluginterfaces/base/ibstream.h>

#include <cstddef>

namespace lumenfold::test
{
/** What every host's stream of the tests shares: a position over bytes of a length the stream
    knows, seeking and telling as the SDK's streams do, and no reference counting (the tests
    keep their streams on the stack). Reading and writing are each stream's own. */
class HostStreamBase : public Steinberg::IBStream
{
public:
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? (Steinberg::int64) position : (Steinberg::int64) length();

        if (base + pos < 0 || base + pos > (Steinberg::int64) length())
            return Steinberg::kResultFalse;

        position = (size_t) (base + pos);

        if (result != nullptr)
            *result = (Steinberg::int64) position;

        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
    {
        *pos = (Steinberg::int64) position;
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

protected:
    virtual size_t length() const = 0;

    size_t position = 0;
};
} // namespace lumenfold::test
