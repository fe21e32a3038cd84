#pragma once

#include <cstdint>
#include <vector>

namespace lumenfold::vst3
{
/** The framework's VST3 component appends its own private data (the host bypass) to the
    plug-in's state: [plug-in state][8 zero bytes][private data][64-bit size]["JUCEPrivateData"].
    When it finds the identifier at the end it trusts the size before it, so a damaged size makes
    it read outside the state; and it trusts the counts and sizes inside the private data, so
    damaged private data can make it loop for minutes, reserve gigabytes or overflow the stack.

    Leaves good states alone; a state whose trailer is damaged gets one zero byte appended, so
    the identifier no longer ends it: the framework then treats the whole as a state without a
    trailer and passes it to the plug-in's own restore, which reads its part by its own header
    and ignores what follows. */
void neutraliseDamagedPrivateDataTrailer (std::vector<std::uint8_t>& state);
} // namespace lumenfold::vst3
