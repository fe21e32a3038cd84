#pragma once

/*  Saved states as someone might share them: a copy of the factory preset "Dark Hall" in the
    plug-in's own form, doctored so that the framework's XML reader would run out of stack (the
    preset's values behind thousands of nested elements) or spend seconds and hundreds of
    megabytes (or gigabytes, for a binary value) on it. The plug-in must refuse each whole and change nothing. */

#include "StateBytes.h"

#include <pthread.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lumenfold::test
{
/** The values of the factory preset "Dark Hall", as the plug-in writes them. */
inline std::string darkHallChildren()
{
    return paramElement ("amount", "0.3") + paramElement ("decay", "0.85") + paramElement ("delayAmount", "0.0")
         + paramElement ("delayTone", "0.0") + paramElement ("glitter", "0.0") + paramElement ("glitterTone", "0.0")
         + paramElement ("reverbAmount", "0.9") + paramElement ("reverbTone", "0.05") + paramElement ("time", "0.0")
         + paramElement ("tone", "0.05");
}

/** "Dark Hall" with its values behind `levels` nested elements (seven bytes a level). */
inline std::vector<uint8_t> darkHallNested (int levels)
{
    std::string nesting;
    nesting.reserve ((size_t) levels * 7);

    for (int i = 0; i < levels; ++i)
        nesting += "<a>";

    for (int i = 0; i < levels; ++i)
        nesting += "</a>";

    return wrapXml (stateXml (nesting + darkHallChildren()));
}

struct HostileState
{
    std::string name;
    std::vector<uint8_t> bytes;
};

/** The plug-in's own part of a state, doctored. */
inline std::vector<HostileState> hostileStates()
{
    std::string flat;
    for (int i = 0; flat.size() < 6'000'000; ++i)
        flat += "<x/>";

    return {
        { "nested 100 deep", darkHallNested (100) },
        { "nested 10,000 deep (70 KB)", darkHallNested (10'000) },
        { "nested 100,000 deep (700 KB)", darkHallNested (100'000) },
        { "nested 1,000,000 deep (7 MB)", darkHallNested (1'000'000) },
        { "6 MB of flat elements", wrapXml (stateXml (flat + darkHallChildren())) },
        // A binary value whose few bytes declare gigabytes (or, read as a size, all of memory).
        { "a binary value declaring 2 GB", wrapXml (stateXml (darkHallChildren() + "<blob base64:data=\"2000000000.AAAA\"/>")) },
        { "a binary value declaring a negative size", wrapXml (stateXml (darkHallChildren() + "<blob base64:data=\"-1.AAAA\"/>")) },
    };
}

/** Runs `work` to its end on a thread with a small stack, as some hosts give the threads they
    load states on; false if no such thread could be started. */
inline bool onSmallStack (const std::function<void()>& work, size_t stackBytes = 256 * 1024)
{
    pthread_attr_t attributes;
    pthread_attr_init (&attributes);
    pthread_attr_setstacksize (&attributes, stackBytes);

    auto run = [] (void* job) -> void*
    {
        (*static_cast<const std::function<void()>*> (job))();
        return nullptr;
    };

    pthread_t thread;
    const auto started = pthread_create (&thread, &attributes, run, const_cast<std::function<void()>*> (&work)) == 0;

    if (started)
        pthread_join (thread, nullptr);

    pthread_attr_destroy (&attributes);
    return started;
}

} // namespace lumenfold::test
