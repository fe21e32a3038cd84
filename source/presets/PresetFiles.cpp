#include "PresetFiles.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <cstring>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace lumenfold::presets
{
namespace
{
#if JUCE_WINDOWS
std::optional<FileStamp> stampOf (const juce::File& file, bool wantFolder)
{
    WIN32_FILE_ATTRIBUTE_DATA attributes {};

    if (! GetFileAttributesExW (file.getFullPathName().toWideCharPointer(), GetFileExInfoStandard, &attributes))
        return std::nullopt;

    const auto isFolder = (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const auto isDevice = (attributes.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0;

    if (isFolder != wantFolder || isDevice)
        return std::nullopt;

    const auto hundredsOfNanoseconds = [] (FILETIME time)
    {
        return (juce::int64) (((juce::uint64) time.dwHighDateTime << 32) | time.dwLowDateTime);
    };

    FileStamp stamp;
    stamp.modifiedNanoseconds = hundredsOfNanoseconds (attributes.ftLastWriteTime) * 100;
    stamp.changedNanoseconds = hundredsOfNanoseconds (attributes.ftCreationTime) * 100;
    stamp.size = (juce::int64) (((juce::uint64) attributes.nFileSizeHigh << 32) | attributes.nFileSizeLow);
    return stamp;
}
#else
FileStamp stampOf (const struct stat& status)
{
    FileStamp stamp;
    stamp.modifiedNanoseconds = (juce::int64) status.st_mtim.tv_sec * 1000000000 + status.st_mtim.tv_nsec;
    stamp.changedNanoseconds = (juce::int64) status.st_ctim.tv_sec * 1000000000 + status.st_ctim.tv_nsec;
    stamp.size = (juce::int64) status.st_size;
    stamp.identity = ((juce::uint64) status.st_dev << 32) ^ (juce::uint64) status.st_ino;
    return stamp;
}

std::optional<FileStamp> stampOf (const juce::File& file, bool wantFolder)
{
    struct stat status {};

    if (stat (file.getFullPathName().toRawUTF8(), &status) != 0
        || (wantFolder ? ! S_ISDIR (status.st_mode) : ! S_ISREG (status.st_mode)))
        return std::nullopt;

    return stampOf (status);
}
#endif
} // namespace

std::optional<FileStamp> stampOfRegularFile (const juce::File& file) { return stampOf (file, false); }

std::optional<FileStamp> stampOfFolder (const juce::File& folder) { return stampOf (folder, true); }

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, size_t most, juce::String& refusal)
{
    const auto tooLarge = [&] { refusal = "it is too large for a preset (more than " + juce::String ((juce::int64) most) + " bytes)"; };
    const auto notAFile = [&] { refusal = file.exists() ? "it is not a regular file" : "there is no such file"; };
    const auto unreadable = [&] (const juce::String& reason) { refusal = "it cannot be read: " + reason; };
    juce::MemoryBlock bytes;

   #if JUCE_WINDOWS
    // Windows has no files that open as pipes in a folder of presets, but its device names
    // open devices, wherever they stand.
    if (isWindowsDeviceName (file.getFileName()) || ! stampOfRegularFile (file).has_value())
        return (notAFile(), std::nullopt);

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return (unreadable (in.getStatus().getErrorMessage()), std::nullopt);

    in.readIntoMemoryBlock (bytes, (ssize_t) most + 1);
   #else
    // Opened without waiting for a writer (a pipe would wait for ever), then looked at: what
    // is opened is what is read, whatever the name leads to meanwhile.
    const auto descriptor = open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (descriptor < 0)
    {
        // Only a name that leads nowhere, or to something that is not a file, is "not a file".
        if (errno == ENOENT || errno == ENOTDIR || errno == EISDIR || errno == ENXIO || errno == ELOOP)
            return (notAFile(), std::nullopt);

        return (unreadable (std::strerror (errno)), std::nullopt);
    }

    struct stat status {};
    const auto isRegular = fstat (descriptor, &status) == 0 && S_ISREG (status.st_mode);
    char chunk[16384];
    int readError = 0;

    while (isRegular && bytes.getSize() <= most)
    {
        const auto got = read (descriptor, chunk, sizeof (chunk));

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
        {
            readError = got < 0 ? errno : 0;
            break;
        }

        bytes.append (chunk, (size_t) got);
    }

    close (descriptor);

    if (! isRegular)
        return (notAFile(), std::nullopt);

    if (readError != 0)
        return (unreadable (std::strerror (readError)), std::nullopt);
   #endif

    if (bytes.getSize() > most)
        return (tooLarge(), std::nullopt);

    return bytes;
}

juce::String replaceInOneStep (const juce::File& written, const juce::File& target)
{
   #if JUCE_WINDOWS
    // MoveFileEx with MOVEFILE_REPLACE_EXISTING is one rename on one volume; the framework's
    // move deletes the target first.
    if (MoveFileExW (written.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};

    const auto code = GetLastError();
    wchar_t* text = nullptr;
    FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                    nullptr, code, 0, (LPWSTR) &text, 0, nullptr);
    const auto message = text != nullptr ? juce::String (text).trim() : "error " + juce::String ((int) code);
    LocalFree (text);
    return message;
   #else
    // The new file's bytes reach the disk before its name does, so a crash right after the
    // rename cannot leave an empty file under the target's name.
    if (const auto descriptor = open (written.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC); descriptor >= 0)
    {
        fsync (descriptor);
        close (descriptor);
    }

    if (rename (written.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return {};

    return std::strerror (errno);
   #endif
}

bool isWindowsDeviceName (const juce::String& fileName)
{
    // Windows drops trailing spaces and dots, and looks only at what comes before the first dot.
    const auto base = fileName.trimCharactersAtEnd (" .").upToFirstOccurrenceOf (".", false, false).trimEnd().toUpperCase();

    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL")
        return true;

    const auto last = base.getLastCharacter();
    const auto isPortNumber = (last >= '0' && last <= '9') || last == 0xb9 || last == 0xb2 || last == 0xb3;
    return base.length() == 4 && isPortNumber && (base.startsWith ("COM") || base.startsWith ("LPT"));
}
} // namespace lumenfold::presets
