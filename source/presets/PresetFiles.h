#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace lumenfold::presets
{
/** What tells whether a file or folder has changed since it was last looked at, without
    reading it: when it was changed, its identity on disk and its size. */
struct FileStamp
{
    juce::int64 modifiedNanoseconds = 0, changedNanoseconds = 0, size = 0;
    juce::uint64 identity = 0;

    bool operator== (const FileStamp& other) const noexcept
    {
        return modifiedNanoseconds == other.modifiedNanoseconds && changedNanoseconds == other.changedNanoseconds
            && size == other.size && identity == other.identity;
    }

    bool operator!= (const FileStamp& other) const noexcept { return ! operator== (other); }
};

/** The stamp of a regular file (links followed), or nothing for anything else: a folder, a
    pipe, a device, a socket, or a name that leads nowhere. */
std::optional<FileStamp> stampOfRegularFile (const juce::File& file);

/** The stamp of a folder, or nothing when it is not one. */
std::optional<FileStamp> stampOfFolder (const juce::File& folder);

/** The bytes of a regular file, or nothing, with the reason in refusal, for anything that is not
    a regular file or holds more than `most` bytes. The size the system reports is not trusted
    (it is 0 for much that has no end): no more than `most` + 1 bytes are ever read, and a pipe
    or a device is never opened in a way that waits. */
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, size_t most, juce::String& refusal);

/** Puts a file written in full (beside the target, on the same volume) in place of the target
    in one step: at every moment the target is the old file or the new one, whole, never
    missing. An empty string, or why it could not be done (the written file is then left for
    the caller to remove). */
juce::String replaceInOneStep (const juce::File& written, const juce::File& target);

/** Whether Windows takes a file of this name for a device (CON, PRN, AUX, NUL, COM0 to COM9,
    LPT0 to LPT9, in any case, with any extension, trailing spaces and dots): writing to
    "NUL.vstpreset" writes nothing and succeeds. */
bool isWindowsDeviceName (const juce::String& fileName);
} // namespace lumenfold::presets
