// Debug identity of engine objects and their prints through the debug sink.
#include <gtest/gtest.h>

#include <string>

#include "engine/vector/named_object.h"
#include "platform/debug_sink.h"

namespace {

using corvane::NamedObject;

// Runs one print with stderr captured and returns exactly what the sink wrote. The callback is a
// plain function pointer, so the lambdas passed in must not capture anything.
class NamedObjectPrint : public ::testing::Test {
  protected:
    // The level outlives the test that raised it. SilentAtLevelZero never sets the level itself
    // and relies on finding 0.
    void TearDown() override { plat::debug_set_level(0); }
    std::string printed(const NamedObject &o, void (*call)(const NamedObject &)) {
        testing::internal::CaptureStderr();
        call(o);
        return testing::internal::GetCapturedStderr();
    }
};

TEST(NamedObject, NamesAreCutTo15Characters) {
    // Sixteen characters, so the final r is dropped; the twelve of FFTDirective below fit whole.
    EXPECT_STREQ(NamedObject("AcqChunkRecycler").name(), "AcqChunkRecycle");
    EXPECT_STREQ(NamedObject("FreqCorrBehavior").name(), "FreqCorrBehavio");
    EXPECT_STREQ(NamedObject("FFTDirective").name(), "FFTDirective");
    EXPECT_STREQ(NamedObject(nullptr).name(), "");
    NamedObject o("x");
    EXPECT_EQ(o.self(), &o);
    EXPECT_STREQ(o.prefix(), "");
    EXPECT_EQ(o.level(), 0);
}

TEST_F(NamedObjectPrint, SilentAtLevelZero) {
    NamedObject o("FreqStepper");
    EXPECT_EQ(printed(o, [](const NamedObject &x) { x.print("step", 3); }), "");
}

TEST_F(NamedObjectPrint, ThreeFormsAndFormatCharactersWrittenAsTheyStand) {
    plat::debug_set_level(1);
    NamedObject o("Obj%s%n");
    EXPECT_EQ(printed(o, [](const NamedObject &x) { x.print("went %d %s", 7); }), "Obj%s%n went %d %s\n");
    // The form with text alone leaves out the object's name; the number and two-text forms put it
    // first.
    EXPECT_EQ(printed(o, [](const NamedObject &x) { x.print("only %x"); }), "only %x\n");
    EXPECT_EQ(printed(o, [](const NamedObject &x) { x.print("msg", "text %p"); }), "Obj%s%n msg\n    text %p\n");
    // The cast gives the null the text type; it prints as an empty line.
    EXPECT_EQ(printed(o, [](const NamedObject &x) { x.print(static_cast<const char *>(nullptr)); }), "\n");
}

}  // namespace
