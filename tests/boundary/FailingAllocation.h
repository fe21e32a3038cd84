#pragma once

namespace lumenfold::test
{
/** While one lives, the allocation through operator new that the loaded module holding
    `anySymbolOfTheModule` asks for after `after` others of its own on this thread throws
    std::bad_alloc, as it would where memory has run out (0: its next one). What the test
    itself allocates meanwhile is left alone. The replaced operator new serves every module the
    test program loads. */
class ScopedFailingAllocation
{
public:
    ScopedFailingAllocation (const void* anySymbolOfTheModule, int after);
    ~ScopedFailingAllocation();

    /** Whether the allocation failed: false when the module asked for fewer. */
    bool failed() const;

    ScopedFailingAllocation (const ScopedFailingAllocation&) = delete;
    ScopedFailingAllocation& operator= (const ScopedFailingAllocation&) = delete;
};
} // namespace lumenfold::test
