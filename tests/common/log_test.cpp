// Warning lines: the tag prefix, once-only keys per tag, forgetting a tag, and test
// sinks that nest.
#include "common/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Six calls leave five lines, because the repeated FONT key is suppressed. An empty tag drops the
// prefix and its colon as well.
TEST(Log, LinesCarryTheirTagAndOnceKeysAreKeptPerTag) {
    WarningSink sink;
    warn("TEXTURE", "[a.png] not found");
    warn("", "can't write /x: No space left on device");
    // The return value tells whether the line was written. The key is looked up together with the
    // tag, so the same path under SHADER still warns.
    EXPECT_TRUE(warn_once("FONT", "/f.ttf", "[/f.ttf] not found"));
    EXPECT_FALSE(warn_once("FONT", "/f.ttf", "[/f.ttf] not found"));
    EXPECT_TRUE(warn_once("SHADER", "/f.ttf", "same key, other tag"));
    EXPECT_TRUE(warn_once("FONT", "/g.ttf", "[/g.ttf] not found"));
    EXPECT_EQ(sink.lines(), (std::vector<std::string>{
                                "TEXTURE: [a.png] not found",
                                "can't write /x: No space left on device",
                                "FONT: [/f.ttf] not found",
                                "SHADER: same key, other tag",
                                "FONT: [/g.ttf] not found",
                            }));
}

TEST(Log, ForgettingATagLetsItsKeysWarnAgain) {
    WarningSink sink;
    EXPECT_TRUE(warn_once("T1", "k", "first"));
    EXPECT_TRUE(warn_once("T2", "k", "other"));
    // Only T1 is cleared: its key "k" warns again, while the same key under T2 stays suppressed.
    forget_warnings("T1");
    EXPECT_TRUE(warn_once("T1", "k", "again"));
    EXPECT_FALSE(warn_once("T2", "k", "not again"));
    EXPECT_EQ(sink.lines(), (std::vector<std::string>{"T1: first", "T2: other", "T1: again"}));
}

TEST(Log, TheNewestSinkRecordsAndTheOuterOneResumesAfterIt) {
    WarningSink outer;
    warn("A", "1");
    {
        // While it lives, this sink takes the lines instead of the outer one, not in addition to
        // it. The inner scope ends its life before "3" is sent, so the outer sink holds 1 and 3
        // but never 2.
        WarningSink inner;
        warn("A", "2");
        EXPECT_EQ(inner.lines(), std::vector<std::string>{"A: 2"});
    }
    warn("A", "3");
    EXPECT_EQ(outer.lines(), (std::vector<std::string>{"A: 1", "A: 3"}));
}

}  // namespace
