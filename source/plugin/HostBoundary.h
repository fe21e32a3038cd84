#pragma once

#include <type_traits>
#include <utility>

namespace lumenfold
{
/** Runs a call that came from a host and gives its answer, or `refusal` when anything in it
    threw. An exception that unwinds into a host ends the host's process, and the musician's
    session with it; an error answer only fails the one call. */
template <typename Call>
std::invoke_result_t<Call> answerWithoutThrowing (std::invoke_result_t<Call> refusal, Call&& call) noexcept
{
    try
    {
        return std::forward<Call> (call)();
    }
    catch (...)
    {
        return refusal;
    }
}

/** The same for a call that answers nothing. */
template <typename Call>
void callWithoutThrowing (Call&& call) noexcept
{
    try
    {
        std::forward<Call> (call)();
    }
    catch (...)
    {
    }
}
} // namespace lumenfold
