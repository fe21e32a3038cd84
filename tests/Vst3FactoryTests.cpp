/*
 * Checks what the built binary shows a host before any audio runs: its exported symbols, the
 * factory's description, the classes it lists and the small compatibility object. Each test loads
 * the module through the fixture and asks it for a factory. Expected class ids are put together
 * from four 32-bit words and compared as raw bytes with what the factory reports.
 */
#include "Vst3TestHost.h"
#include "PluginCompatibility.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace lumenfold::test;
using namespace Steinberg;

// One row per class, holding the first half of its id; the second half is the same for all rows
// and comes from the two constants below.
struct ExpectedClass
{
    const char* category;
    uint32_t firstWords[2];
    const char* subCategories;
};

// Row i is compared with the factory's class index i, so the order of the rows is part of what is
// tested.
const ExpectedClass expectedClasses[] {
    { "Audio Module Class",         { 0xABCDEF01, 0x9182FAEB }, "Fx" },
    { "Component Controller Class", { 0xABCDEF01, 0x1234ABCD }, "Fx" },
    { "Plugin Compatibility Class", { 0xABCDEF01, 0xC0DEF00D }, ""   },
};

constexpr uint32_t manufacturerWord = 0x4D616E75; // "Manu"
constexpr uint32_t pluginWord = 0x49636563;

class Vst3Factory : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so the module is loaded anew each time. It
    // outlives the factories, which are locals of the test body and are released first.
    Vst3Module module { builtVst3Binary() };
};

TEST_F (Vst3Factory, ModuleExportsOnlyTheVst3EntryPoints)
{
    // Without this check the second loop could pass for the wrong reason, as symbols of a module
    // that failed to load would be missing too.
    ASSERT_TRUE (module.isLoaded());

    for (auto* name : { "GetPluginFactory", "ModuleEntry", "ModuleExit" })
        EXPECT_NE (module.symbol (name), nullptr) << name;

    // The framework's own factory function is renamed and stays private to the module.
    for (auto* name : { "lumenfoldFrameworkPluginFactory", "createPluginFilter" })
        EXPECT_EQ (module.symbol (name), nullptr) << name;
}

TEST_F (Vst3Factory, FactoryInformation)
{
    auto factory = module.createFactory();
    ASSERT_NE (factory, nullptr);

    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "quillmar");
    EXPECT_STREQ (info.url, "https://quillmar.example");
    EXPECT_STREQ (info.email, "");
    // Compared as a whole value, so any further flag beside kUnicode fails.
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
}

TEST_F (Vst3Factory, ThreeClassesInOrderWithTheirFixedIds)
{
    auto factory = module.createFactory();
    ASSERT_NE (factory, nullptr);
    ASSERT_EQ (factory->countClasses(), 3);

    // The extended class queries below need the third factory interface. queryInterface returns a
    // pointer that already carries a reference, and owned takes that over without adding another,
    // so nothing leaks.
    IPtr<IPluginFactory3> factory3;
    {
        IPluginFactory3* raw = nullptr;
        ASSERT_EQ (factory->queryInterface (IPluginFactory3::iid, (void**) &raw), kResultOk);
        factory3 = owned (raw);
    }

    for (int32 i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto& expected = expectedClasses[i];
        const auto id = classIdFromWords (expected.firstWords[0], expected.firstWords[1],
                                          manufacturerWord, pluginWord);

        PClassInfo info {};
        ASSERT_EQ (factory->getClassInfo (i, &info), kResultOk);
        // A class id is 16 raw bytes that may contain zeros, so it is compared by memory and not
        // as a string.
        EXPECT_EQ (std::memcmp (info.cid, id.data(), 16), 0) << classIdToString (info.cid);
        EXPECT_STREQ (info.category, expected.category);
        EXPECT_STREQ (info.name, "lumenfold");
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);

        PClassInfo2 info2 {};
        ASSERT_EQ (factory3->getClassInfo2 (i, &info2), kResultOk);
        EXPECT_EQ (std::memcmp (info2.cid, id.data(), 16), 0);
        EXPECT_STREQ (info2.category, expected.category);
        EXPECT_STREQ (info2.name, "lumenfold");
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_STREQ (info2.subCategories, expected.subCategories);
        EXPECT_STREQ (info2.vendor, "quillmar");
        EXPECT_STREQ (info2.version, "1.0.0");
        // The constant comes from the SDK headers this test is compiled with, so test and plug-in
        // have to be built against the same SDK version.
        EXPECT_STREQ (info2.sdkVersion, kVstVersionString);

        PClassInfoW infoW {};
        ASSERT_EQ (factory3->getClassInfoUnicode (i, &infoW), kResultOk);
        EXPECT_EQ (std::memcmp (infoW.cid, id.data(), 16), 0);
        EXPECT_STREQ (infoW.category, expected.category);
        // The wide structure holds these texts as 16-bit characters and needs converting, while
        // its category and subcategories remain plain char strings.
        EXPECT_EQ (toUtf8 (infoW.name), "lumenfold");
        EXPECT_EQ (toUtf8 (infoW.vendor), "quillmar");
        EXPECT_EQ (toUtf8 (infoW.version), "1.0.0");
        EXPECT_EQ (toUtf8 (infoW.sdkVersion), kVstVersionString);
        EXPECT_STREQ (infoW.subCategories, expected.subCategories);
    }

    // The audio component's ID as hosts print it.
    PClassInfo first {};
    factory->getClassInfo (0, &first);
    // The printed id is the four words in order: ABCDEF01, 9182FAEB, 4D616E75 and 49636563.
    EXPECT_EQ (classIdToString (first.cid), "ABCDEF019182FAEB4D616E7549636563");

    PClassInfo beyond {};
    // With three classes the valid indices are 0 to 2, so this tests one past the end and the next
    // line one before the start.
    EXPECT_NE (factory->getClassInfo (3, &beyond), kResultOk);
    EXPECT_NE (factory->getClassInfo (-1, &beyond), kResultOk);
}

TEST_F (Vst3Factory, EveryCallGivesANewFactoryWithTheSameClasses)
{
    auto first = module.createFactory();
    auto second = module.createFactory();
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first.get(), second.get());

    ASSERT_EQ (first->countClasses(), second->countClasses());

    for (int32 i = 0; i < first->countClasses(); ++i)
    {
        // Both structures start zeroed, so bytes the factory leaves unwritten are equal and the
        // whole structures can be compared.
        PClassInfo a {}, b {};
        first->getClassInfo (i, &a);
        second->getClassInfo (i, &b);
        EXPECT_EQ (std::memcmp (&a, &b, sizeof (a)), 0) << i;
    }

    // Releasing one factory leaves the other fully usable.
    first = nullptr;
    // Declared before the instance that uses it, so it is destroyed after it.
    Vst::HostApplication host;
    Vst3Instance instance (*second, &host);
    EXPECT_TRUE (instance.isValid());
}

TEST_F (Vst3Factory, CompatibilityClassDescribesNoReplacedClasses)
{
    auto factory = module.createFactory();
    ASSERT_NE (factory, nullptr);

    const auto id = classIdFromWords (0xABCDEF01, 0xC0DEF00D, manufacturerWord, pluginWord);
    // createInstance hands over a reference that belongs to the caller, hence the explicit release
    // further down.
    lumenfold::vst3::IPluginCompatibility* compatibility = nullptr;
    ASSERT_EQ (factory->createInstance (id.data(), lumenfold::vst3::IPluginCompatibility::iid,
                                        (void**) &compatibility), kResultOk);
    ASSERT_NE (compatibility, nullptr);

    MemoryStream stream;
    EXPECT_EQ (compatibility->getCompatibilityJSON (&stream), kResultOk);
    // The stream holds bytes without a terminating zero, so the length is passed along; an empty
    // JSON array means no classes are replaced.
    EXPECT_EQ (std::string (stream.getData(), (size_t) stream.getSize()), "[]");
    EXPECT_EQ (compatibility->getCompatibilityJSON (nullptr), kInvalidArgument);
    compatibility->release();

    // An interface the class does not have is refused.
    void* wrong = nullptr;
    EXPECT_EQ (factory->createInstance (id.data(), Vst::IComponent::iid, &wrong), kNoInterface);
    EXPECT_EQ (wrong, nullptr);
}
} // namespace
