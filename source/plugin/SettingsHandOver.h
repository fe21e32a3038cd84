#pragma once

#include "engine/EngineParameters.h"
#include "engine/dsp/SettingGlide.h"

#include <atomic>
#include <cstdint>
#include <optional>

namespace lumenfold
{
/** How parameter values reach the audio thread. Any thread may change a parameter, and a
    restore (a project, a preset) sets them one after the other: the audio thread takes the
    values only when no restore is under way and none began while it read them, so it never
    follows half a restored set, and a restored set that moves anything is taken at once, never
    glided to. No lock either way; the audio thread never waits: when a restore gets in the way,
    it keeps the values it has for one more block. */
class SettingsHandOver
{
public:
    /** A parameter changed, on any thread. */
    void noteChange() noexcept { changed.store (true); }

    /** Held around a restore that sets the parameters (movesAValue: to other values than they
        have), however it ends. */
    class Restore
    {
    public:
        Restore (SettingsHandOver& handOverToUse, bool movesAValueToUse) noexcept
            : handOver (handOverToUse), movesAValue (movesAValueToUse)
        {
            handOver.restoresUnderway.fetch_add (1);
            handOver.restoreEvents.fetch_add (1);
        }

        ~Restore()
        {
            if (movesAValue)
                handOver.restoresToTakeAtOnce.fetch_add (1);

            handOver.restoreEvents.fetch_add (1);
            handOver.restoresUnderway.fetch_sub (1);
        }

        Restore (const Restore&) = delete;
        Restore& operator= (const Restore&) = delete;

    private:
        SettingsHandOver& handOver;
        const bool movesAValue;
    };

    /** Preparation reads every value afresh, which stands for anything still pending. Not while
        the audio thread runs. */
    void takenByPreparation() noexcept
    {
        changed.store (false);
        restoresTaken = restoresToTakeAtOnce.load();
    }

    struct NewValues
    {
        EngineParameters values;
        Change how;
    };

    /** On the audio thread: the values to follow now, read by readValues(), when any changed. */
    template <typename ReadValues>
    std::optional<NewValues> take (ReadValues&& readValues) noexcept
    {
        const auto eventsBefore = restoreEvents.load();

        if (restoresUnderway.load() > 0 || ! changed.exchange (false))
            return std::nullopt;

        const auto values = readValues();
        const auto restores = restoresToTakeAtOnce.load();

        if (restoresUnderway.load() > 0 || restoreEvents.load() != eventsBefore)
        {
            changed.store (true);   // a restore began while they were read: next block
            return std::nullopt;
        }

        const auto how = restores != restoresTaken ? Change::jump : Change::glide;
        restoresTaken = restores;
        return NewValues { values, how };
    }

private:
    // Sequentially consistent throughout: a restore that began before the values were read is
    // seen by the second look at restoreEvents.
    std::atomic<bool> changed { false };
    std::atomic<int> restoresUnderway { 0 };
    std::atomic<std::uint64_t> restoreEvents { 0 }, restoresToTakeAtOnce { 0 };
    std::uint64_t restoresTaken = 0;   // the audio thread's own
};
} // namespace lumenfold
