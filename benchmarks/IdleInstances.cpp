/*  What many idle instances cost their host: a process that loads the built VST3 module, makes
    COUNT instances, prepares them and starts processing as a host does with the transport
    stopped (no block processed, no editor open), then idles for SECONDS while the plug-in's
    own message loop runs. Prints the CPU time of the whole process and how often its threads
    were woken (context switches), in all and thread by thread.

        lumenfold_idle_instances [MODULE.so] [COUNT=64] [SECONDS=10]

    MODULE.so defaults to this build's module (or another build's, as the tests take it).
*/

#include "support/Vst3TestHost.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace
{
/** Every thread of this process, by its id: its name and how often it has been switched out. */
std::map<std::string, std::pair<std::string, long>> threadSwitches()
{
    std::map<std::string, std::pair<std::string, long>> threads;

    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task"))
    {
        std::ifstream status (task.path() / "status");
        std::string line, name;
        long switches = 0;

        while (std::getline (status, line))
        {
            std::istringstream words (line);
            std::string key;
            long value = 0;
            words >> key;

            if (key == "Name:")
                words >> name;
            else if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:")
                switches += (words >> value, value);
        }

        threads[task.path().filename().string()] = { name, switches };
    }

    return threads;
}

double cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1.0e6 + (double) usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1.0e6;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string modulePath = argc > 1 && *argv[1] != 0 ? argv[1] : lumenfold::test::builtVst3Binary();
    const auto count = argc > 2 ? std::atoi (argv[2]) : 64;
    const auto seconds = argc > 3 ? std::atof (argv[3]) : 10.0;

    Steinberg::Vst::HostApplication host;
    lumenfold::test::Vst3Module module (modulePath);
    const auto factory = module.isLoaded() ? module.createFactory() : nullptr;

    if (factory == nullptr)
    {
        std::fprintf (stderr, "cannot load %s\n", modulePath.c_str());
        return 1;
    }

    std::vector<std::unique_ptr<lumenfold::test::Vst3Instance>> instances;

    for (int i = 0; i < count; ++i)
    {
        instances.push_back (std::make_unique<lumenfold::test::Vst3Instance> (*factory, &host));

        if (! instances.back()->isValid() || ! instances.back()->startProcessing (48000.0, 512))
        {
            std::fprintf (stderr, "instance %d did not start\n", i);
            return 1;
        }
    }

    std::this_thread::sleep_for (std::chrono::seconds (2));   // whatever starting up leaves to do

    const auto before = threadSwitches();
    const auto cpuBefore = cpuSeconds();
    std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
    const auto cpu = cpuSeconds() - cpuBefore;
    const auto after = threadSwitches();

    long total = 0;
    std::map<std::string, long> byName;

    for (const auto& [id, thread] : after)
    {
        const auto it = before.find (id);
        const auto switches = thread.second - (it != before.end() ? it->second.second : 0);
        byName[thread.first] += switches;
        total += switches;
    }

    std::printf ("%d idle instances for %.0f s: %.2f %% of a core, %.0f wake-ups a second\n",
                 count, seconds, 100.0 * cpu / seconds, (double) total / seconds);

    for (const auto& [name, switches] : byName)
        if (switches > 0)
            std::printf ("  %-16s %.0f a second\n", name.c_str(), (double) switches / seconds);

    instances.clear();
    return 0;
}
