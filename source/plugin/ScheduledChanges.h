#pragma once

#include <cstdint>

namespace lumenfold
{
/** One change of a parameter inside a block: from this sample of the block on, the value. */
struct ScheduledChange
{
    std::int32_t offset = 0;
    std::uint32_t parameterId = 0;   // the parameter's VST3 number
    float value = 0.0f;              // normalised, 0 to 1
};

/** Automation that falls inside the block the processor is about to run. The framework's VST3
    client applies only each parameter's last value, at the start of the block; the plug-in's
    VST3 layer hands the processor the changes it meets inside the block on the audio thread,
    just before it has the framework run the block, and takes them back right after, so the
    processor meets each where it is due without the block being cut into many (each piece of a
    cut block goes through the framework's whole process(), with its locks). */
class ScheduledChanges
{
public:
    /** The framework's own number for the host's bypass parameter. */
    static constexpr std::uint32_t bypassParameterId = 0x62797073;   // 'byps'

    /** Identifies this object among the interfaces of the framework's audio component. */
    static constexpr char interfaceId[16] { 'l', 'u', 'm', 'e', 'n', 'f', 'o', 'l', 'd', '-', 'p', 'o', 'i', 'n', 't', 's' };

    /** The VST3 layer, while the framework runs a block: changes in the order of their
        offsets, taken back however the block ends. */
    class Handed
    {
    public:
        Handed (ScheduledChanges& receiverToUse, const ScheduledChange* changesToHand, int count) noexcept
            : receiver (receiverToUse)
        {
            receiver.changes = changesToHand;
            receiver.numChanges = count;
        }

        ~Handed() { receiver.changes = nullptr, receiver.numChanges = 0; }

        Handed (const Handed&) = delete;
        Handed& operator= (const Handed&) = delete;

    private:
        ScheduledChanges& receiver;
    };

    const ScheduledChange* begin() const noexcept { return changes; }
    const ScheduledChange* end() const noexcept { return changes + numChanges; }
    bool isEmpty() const noexcept { return numChanges == 0; }

private:
    const ScheduledChange* changes = nullptr;
    int numChanges = 0;
};
} // namespace lumenfold
