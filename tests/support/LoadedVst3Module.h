#pragma once

#include "Vst3TestHost.h"

#include <gtest/gtest.h>

namespace lumenfold::test
{
/** A test that drives the built module through its factory, as a host that has loaded it. */
class LoadedVst3Module : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (module.isLoaded());
        factory = module.createFactory();
        ASSERT_NE (factory, nullptr);
    }

    Steinberg::Vst::HostApplication host;
    Vst3Module module { builtVst3Binary() };
    IPtr<Steinberg::IPluginFactory> factory;
};
} // namespace lumenfold::test
