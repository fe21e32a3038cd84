/*
 * Ties a folder's life to an object: the constructor clears and creates it, the destructor deletes
 * it with its contents.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <unistd.h>

namespace lumenfold::test
{
/** A fresh, empty folder for the running test, named after it, removed again afterwards. */
class ScratchFolder
{
public:
    // Needs a running test, as current_test_info() is null outside one. Two objects with the same
    // prefix in one test would share a folder, and the second would empty it.
    explicit ScratchFolder (const juce::String& prefix)
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile (prefix + "-" + juce::String (getpid()) + "-"
                                     + ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        folder.deleteRecursively();
        folder.createDirectory();
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    const juce::File& get() const noexcept { return folder; }

private:
    juce::File folder;
};
} // namespace lumenfold::test
