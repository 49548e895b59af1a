// What one line writes to its output node: the chosen level's value or the `level 7` fallback,
// and the status word each policy builds. Line "PP.PP_2" has levels 1 and 2 connected.
#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "HostTrace.h"
#include "PPStatus.h"
#include "PPTestTree.h"
#include "TarvoTrace.h"

using namespace PreProcessing;
using pptest::lop;
using pptest::PPTestTree;

namespace {

// Quiet NaN used in two ways: as the "no substitute" marker in the case tables, and as a level
// value to check NaN handling. NaN never compares equal to itself, so the tests check it with
// std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Positive infinity, also negated in the tables. It covers two rules: an infinite substitute
// counts as none, and an infinite level fails its limit check and is not chosen.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// One level's source: the value and status that setSource writes before a pass.
struct Source {
    double value;
    uint32_t status;
};

// One row of the output table. The expected LOP is checked twice, in the status field and in the
// line's Level integer.
struct OutputCase {
    const char* title;
    int32_t policy;
    Source level1;
    Source level2;
    double substitute;  // NaN: substitute value node not in use
    uint32_t expectedLop;
    uint32_t expectedFlags;  // status without the LOP field
    // Compared with exact equality. Every value in the table (1.5, 2.5, 5.0, 0.0) is exactly
    // representable, so no tolerance is needed.
    double expectedValue;
};

// Names the case in test output.
void PrintTo(const OutputCase& c, std::ostream* os) {
    *os << c.title;
}

// An empty fixture: each case arrives through GetParam.
class LineOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(LineOutput, ValueAndStatusFollowThePolicy) {
    const OutputCase& c = GetParam();
    PPTestTree tree("calorant-tree.json");
    // Policy and substitute are written before createAndRefresh, so the line is created with them
    // already set.
    tree.setInteger("PP.PP_2.Policy", c.policy);
    // A NaN substitute in the table means the Subst parameter is never written for that case.
    if (!std::isnan(c.substitute)) {
        tree.setParameter("PP.PP_2.Subst", c.substitute);
    }
    ASSERT_EQ(0, tree.createAndRefresh(pptest::kPPRoot, 0));
    // Sources are set only after creation, then one pass computes the output from them.
    tree.setSource("Src.PP2_L1", c.level1.value, c.level1.status);
    tree.setSource("Src.PP2_L2", c.level2.value, c.level2.status);
    ASSERT_EQ(0, tree.pass());
    // The status is read once and split in two: lop() gives the LOP field, and masking with
    // ~kLopMask gives the flags, so each part is checked on its own.
    const uint32_t status = tree.status("PP.PP_2.Out");
    EXPECT_EQ(c.expectedLop, lop(status)) << c.title;
    EXPECT_EQ(c.expectedFlags, status & ~kLopMask) << c.title;
    EXPECT_EQ(c.expectedValue, tree.value("PP.PP_2.Out")) << c.title;
    // The Level node mirrors the LOP. For example, it is 7 when the substitute is written and 0
    // when no value exists at all.
    EXPECT_EQ(static_cast<int32_t>(c.expectedLop), tree.integer("PP.PP_2.Level")) << c.title;
}

// Expected statuses from the line's output rules: policy 1 reports bad flags only when no
// usable level is good, policy 2 those of the first bad usable level, policy 3 only LOP,
// policy 4 OOO; an unknown policy is written as policy 4 writes it.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Policies, LineOutput,
    ::testing::Values(
        //         title                                            policy level 1             level 2             substitute LOP flags        value
        OutputCase{"both good: the lowest level",                     2, {1.5, 0},            {2.5, 0},           kNaN,      1, 0,           1.5},
        OutputCase{"policy 1 hides a bad level while another is good", 1, {1.5, kStatusOLL},  {2.5, 0},           kNaN,      2, 0,           2.5},
        OutputCase{"policy 2 reports the bad level",                  2, {1.5, kStatusOLL},   {2.5, 0},           kNaN,      2, kStatusOLL,  2.5},
        OutputCase{"policy 1, all bad: the first bad level's flags",  1, {1.5, kStatusOOC},   {2.5, kStatusOLL},  5.0,       7, kStatusOOC,  5.0},
        OutputCase{"policy 2, all bad: the first bad level's flags",  2, {1.5, kStatusOOC},   {2.5, kStatusOLL},  5.0,       7, kStatusOOC,  5.0},
        OutputCase{"policy 3: LOP only",                              3, {1.5, kStatusOOC},   {2.5, kStatusOLL},  5.0,       7, 0,           5.0},
        OutputCase{"policy 4: OOO",                                   4, {1.5, 0},            {2.5, 0},           kNaN,      1, kStatusOOO,  1.5},
        OutputCase{"policy 0 is written as policy 4",                 0, {1.5, 0},            {2.5, 0},           kNaN,      1, kStatusOOO,  1.5},
        OutputCase{"policy 5 is written as policy 4",                 5, {1.5, 0},            {2.5, 0},           kNaN,      1, kStatusOOO,  1.5},
        OutputCase{"no value at all: 0.0 with OOO and LOP 0",         2, {1.5, kStatusOOC},   {2.5, kStatusOOC},  kNaN,      0, kStatusOOO,  0.0},
        OutputCase{"an infinite substitute is none (policy 1)",       1, {1.5, kStatusOOC},   {2.5, kStatusOOC},  kInfinity, 0, kStatusOOO,  0.0},
        OutputCase{"an infinite substitute is none (policy 2)",       2, {1.5, kStatusOOC},   {2.5, kStatusOOC},  kInfinity, 0, kStatusOOO,  0.0},
        OutputCase{"a -infinite substitute is none (policy 3)",       3, {1.5, kStatusOOC},   {2.5, kStatusOOC},  -kInfinity, 0, kStatusOOO, 0.0},
        OutputCase{"an infinite level fails its side (policy 2)",     2, {kInfinity, 0},      {2.5, 0},           kNaN,      2, kStatusOUL,  2.5},
        OutputCase{"a -infinite level fails its side (policy 2)",     2, {-kInfinity, 0},     {2.5, 0},           kNaN,      2, kStatusOLL,  2.5},
        OutputCase{"an infinite level is not chosen (policy 3)",      3, {kInfinity, 0},      {2.5, 0},           kNaN,      2, 0,           2.5},
        OutputCase{"an unusable (OOS) level adds nothing",            2, {1.5, kStatusOOS | kStatusOOC}, {2.5, 0}, kNaN,     2, 0,           2.5},
        OutputCase{"a NaN level is out of order (policy 2)",          2, {kNaN, 0},           {2.5, 0},           kNaN,      2, kStatusOOO,  2.5},
        OutputCase{"a NaN level is not chosen (policy 1)",            1, {kNaN, 0},           {2.5, 0},           kNaN,      2, 0,           2.5}));
// clang-format on

// Warning bits come from the line's own warning limits (a source's warning bits are rewritten),
// and those of every usable level reach the output.
TEST(LineOutputWarnings, WarningBitsOfTheUsableLevelsPass) {
    PPTestTree tree("calorant-tree.json");
    tree.setInteger("PP.PP_2.Policy", 1);
    // Both warning limits are set to 2.0, so level 1 (1.5) lies below the limit and level 2 (2.5)
    // above it. Each level therefore contributes a different warning bit.
    tree.setParameter("PP.PP_2.LoWarnLim", 2.0);
    tree.setParameter("PP.PP_2.HiWarnLim", 2.0);
    ASSERT_EQ(0, tree.createAndRefresh(pptest::kPPRoot, 0));
    tree.setSource("Src.PP2_L1", 1.5, kStatusUpperWarning);
    tree.setSource("Src.PP2_L2", 2.5);
    ASSERT_EQ(0, tree.pass());
    // Level 1 (1.5) stays chosen, so LOP is 1, and the warning bits of both usable levels are
    // merged into the output.
    EXPECT_EQ(withLop(kWarningFlags, 1), tree.status("PP.PP_2.Out"));
    // With OOS, level 2 is no longer usable. Its upper warning drops out, while level 1 is still
    // chosen with LOP 1.
    tree.setSource("Src.PP2_L2", 2.5, kStatusOOS);
    ASSERT_EQ(0, tree.pass());
    EXPECT_EQ(withLop(kStatusLowerWarning, 1), tree.status("PP.PP_2.Out")) << "level 2 unusable";
}

// An unknown policy is still traced (as a line and as a group fault) every cycle.
TEST(LineOutputTraces, UnknownPolicyIsTraced) {
    PPTestTree tree("calorant-tree.json");
    // Policy 9 lies outside 1 to 4.
    tree.setInteger("PP.PP_2.Policy", 9);
    ASSERT_EQ(0, tree.createAndRefresh(pptest::kPPRoot, 0));
    // The capture starts after creation, so it holds only the traces of the single pass that
    // follows.
    host::TraceCapture capture;
    ASSERT_EQ(0, tree.pass());
    const auto lineTraces = capture.withId(TraceId(0x7d, 12, 3));
    ASSERT_EQ(1u, lineTraces.size());
    // The line trace carries the quantity text as argument 0 and the rejected policy value 9 as
    // argument 1.
    EXPECT_EQ(u"Temperature", lineTraces[0].text16Arg(0));
    EXPECT_EQ(9, lineTraces[0].intArg(1));
    // Exactly one group trace: PP_1 keeps policy 2, so only PP_2 contributes one.
    EXPECT_EQ(1u, capture.withId(TraceId(0x7c, 24, 3)).size()) << "PP_1 has policy 2";
}

// One pass of a fallback case. SubstUsed is expected to be set exactly when the LOP is 7.
struct FallbackCycle {
    Source level1;
    Source level2;
    uint32_t expectedLop;
    double expectedValue;
};

// substituteMode is written to SubstMode. When refreshBeforeLastCycle is set, tree.refresh() runs
// just before the final cycle, to check what survives a refresh.
struct FallbackCase {
    const char* title;
    int32_t substituteMode;
    double substitute;
    bool refreshBeforeLastCycle;
    std::vector<FallbackCycle> cycles;
};

// Names the case in test output.
void PrintTo(const FallbackCase& c, std::ostream* os) {
    *os << c.title;
}

class LineFallback : public ::testing::TestWithParam<FallbackCase> {};

// Mode and substitute are set before creation, then the cycles run in order on one tree. Later
// cycles therefore see the last valid value left by earlier ones.
TEST_P(LineFallback, Level7TakesTheLastValidOrTheSubstituteValue) {
    const FallbackCase& c = GetParam();
    PPTestTree tree("calorant-tree.json");
    tree.setInteger("PP.PP_2.SubstMode", c.substituteMode);
    if (!std::isnan(c.substitute)) {
        tree.setParameter("PP.PP_2.Subst", c.substitute);
    }
    ASSERT_EQ(0, tree.createAndRefresh(pptest::kPPRoot, 0));
    for (size_t i = 0; i < c.cycles.size(); ++i) {
        const FallbackCycle& cycle = c.cycles[i];
        // The refresh comes only before the final cycle, after earlier cycles have stored a last
        // valid value.
        if (c.refreshBeforeLastCycle && i + 1 == c.cycles.size()) {
            ASSERT_EQ(0, tree.refresh());
        }
        tree.setSource("Src.PP2_L1", cycle.level1.value, cycle.level1.status);
        tree.setSource("Src.PP2_L2", cycle.level2.value, cycle.level2.status);
        ASSERT_EQ(0, tree.pass());
        // Each message names the case title and the cycle index, so a failure can be located
        // within a sequence.
        EXPECT_EQ(cycle.expectedLop, lop(tree.status("PP.PP_2.Out"))) << c.title << " " << i;
        EXPECT_EQ(cycle.expectedValue, tree.value("PP.PP_2.Out")) << c.title << " " << i;
        // The flag must be false when LOP is 0 (nothing written), not only when a real level is
        // chosen.
        EXPECT_EQ(cycle.expectedLop == 7, tree.flag("PP.PP_2.SubstUsed")) << c.title << " " << i;
    }
}

// The value 99.0 never appears as an expected output, so a case that wrongly chose a bad level
// would show it at once.
constexpr Source kBad = {99.0, kStatusOOC};

// Tracing the first case in mode 2: cycle 0 has no used value yet, so the substitute 4.0 is
// written with LOP 7. Cycle 1 chooses level 1 at 3.0. Cycle 2 falls back to that 3.0 rather than
// the substitute.
INSTANTIATE_TEST_SUITE_P(
    Cycles, LineFallback,
    ::testing::Values(
        FallbackCase{"mode 2 before any value was used: the substitute value",
                     2,
                     4.0,
                     false,
                     {{kBad, kBad, 7, 4.0}, {{3.0, 0}, kBad, 1, 3.0}, {kBad, kBad, 7, 3.0}}},
        FallbackCase{"mode 2 keeps the last valid value across a refresh",
                     2,
                     4.0,
                     true,
                     {{kBad, {6.0, 0}, 2, 6.0}, {kBad, kBad, 7, 6.0}}},
        FallbackCase{"mode 0 always takes the substitute value",
                     0,
                     4.0,
                     false,
                     {{{3.0, 0}, kBad, 1, 3.0}, {kBad, kBad, 7, 4.0}}},
        FallbackCase{"a NaN value is never kept as the last valid value",
                     2,
                     kNaN,
                     false,
                     {{{3.0, 0}, kBad, 1, 3.0}, {{kNaN, 0}, kBad, 7, 3.0}, {kBad, kBad, 7, 3.0}}},
        FallbackCase{"an infinite substitute is none: nothing to write (mode 0)",
                     0,
                     kInfinity,
                     false,
                     {{{3.0, 0}, kBad, 1, 3.0}, {kBad, kBad, 0, 0.0}}},
        FallbackCase{"mode 2 with an infinite substitute before any value was used",
                     2,
                     -kInfinity,
                     false,
                     {{kBad, kBad, 0, 0.0}, {{3.0, 0}, kBad, 1, 3.0}, {kBad, kBad, 7, 3.0}}},
        FallbackCase{"mode 2 without any value and no substitute: nothing to write",
                     2,
                     kNaN,
                     false,
                     {{kBad, kBad, 0, 0.0}}}));

}  // namespace

namespace {

// A chosen level outside 1..7 writes nothing and comes back unchanged.
TEST(LineOutputLevelOutOfRange, NothingIsWritten) {
    PPTestTree tree("calorant-tree.json");
    ASSERT_EQ(0, tree.createAndRefresh(pptest::kPPRoot, 0));
    // The output is preset to 42.0 with OOC, so any write by process would show as a change.
    tree.host().setDouble("PP.PP_2.Out", 42.0);
    tree.host().setStatus("PP.PP_2.Out", kStatusOOC);
    // Index 1 is taken as line PP_2, whose Out node the checks read.
    PPLine& line = *tree.object()->lines()[1];
    // 0 is just below the range, 8 just above it, and 1000 far above it.
    for (uint32_t level : {0u, 8u, 1000u}) {
        // A fresh capture in each iteration keeps the trace counts from adding up across levels.
        host::TraceCapture capture;
        // The level comes back unchanged, whatever its value.
        EXPECT_EQ(level, line.process(level, 2, 0));
        EXPECT_EQ(42.0, tree.value("PP.PP_2.Out"));
        EXPECT_EQ(kStatusOOC, tree.status("PP.PP_2.Out"));
        const auto traces = capture.withId(TraceId(0x7d, 4, 3));
        ASSERT_EQ(1u, traces.size()) << level;
        // Argument 1 of the trace carries the rejected level.
        EXPECT_EQ(static_cast<int32_t>(level), traces[0].intArg(1));
    }
}

// What the display page reads of a line.
TEST(LineDisplayAccess, StatusCurrentLevelAndReferences) {
    PPTestTree tree("calorant-tree.json");
    // Subst gives level 7 a reference. HiWarnLim 2.0 puts level 2 (2.5) above the upper warning
    // limit.
    tree.setParameter("PP.PP_2.Subst", 7.5);
    tree.setParameter("PP.PP_2.HiWarnLim", 2.0);
    ASSERT_EQ(0, tree.createAndRefresh(pptest::kPPRoot, 0));
    tree.setSource("Src.PP2_L1", 1.5, kStatusOLL);
    tree.setSource("Src.PP2_L2", 2.5);
    ASSERT_EQ(0, tree.pass());
    const PPLine& line = *tree.object()->lines()[1];
    // Level 1 shows the source's OLL. Level 2 shows the warning recomputed from the line's own
    // limit.
    EXPECT_EQ(kStatusOLL, line.displayStatus(1));
    EXPECT_EQ(kStatusUpperWarning, line.displayStatus(2));
    EXPECT_EQ(0u, line.displayStatus(3)) << "not connected";
    EXPECT_EQ(0u, line.displayStatus(7));
    // Level 1 carries OLL, so the line settles on level 2.
    EXPECT_EQ(2u, line.currentLevel());

    EXPECT_EQ("Src.PP2_L1", line.referenceText(1));
    EXPECT_EQ("", line.referenceText(3)) << "not connected";
    EXPECT_EQ("PP.PP_2.Subst", line.referenceText(7));
    // The capture is opened just before the out-of-range call, so the trace found can only come
    // from level 8.
    host::TraceCapture capture;
    EXPECT_EQ("", line.referenceText(8));
    EXPECT_TRUE(capture.contains(TraceId(0x7d, 13, 3)));

    // In mode 2 the last valid output stands in for level 7, so after the refresh level 7 refers
    // to the Out node itself.
    tree.setInteger("PP.PP_2.SubstMode", 2);
    ASSERT_EQ(0, tree.refresh());
    EXPECT_EQ("PP.PP_2.Out", line.referenceText(7)) << "the last value stands in";
    // With Subst not in use and mode 0, level 7 has nothing to refer to.
    tree.host().setInUse("PP.PP_2.Subst", false);
    tree.setInteger("PP.PP_2.SubstMode", 0);
    ASSERT_EQ(0, tree.refresh());
    EXPECT_EQ("", line.referenceText(7)) << "no substitute in use";
}

}  // namespace
