/*
 * Tests the measurement input parts against a tree built by TreeFixture. Each test builds a part
 * from tree nodes and parameters, sets raw sample values and statuses with setInput, and calls
 * process once per cycle. It then checks the four flags returned through pointers, along with the
 * status, value and warning nodes the part publishes. The rules covered are the power-on delay
 * hiding failures, statuses deciding input failure, non-finite samples published with OOO and
 * counted as at the warning limit, the six-sample warning debounce, and the choice between two
 * sensors. Parameter changes reach a built part through UpdatableRegistry's markChanged and
 * updateAllIfChanged before the next cycle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "HostTrace.h"
#include "InputParts.h"
#include "TreeFixture.h"

namespace {

// A quiet NaN compares unequal to everything, itself included, so the tests check it with
// std::isnan rather than EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Adds part factories and a one-cycle helper to the tree fixture. Each factory call builds a new
// part with its own counters, so a test that needs a fresh start calls it again.
class InputPartsTest : public TreeFixture {
  protected:
    // A dew-point quantity read by a SimpleInput.
    SimpleInput simpleInput() const {
        // The arguments are the raw input, the current-value output and the power-on delay
        // parameter. The fixture's tree gives a delay of 0, so failures are reported from the
        // first cycle.
        return SimpleInput(node("DPs.Imp_tdps"), node("DPs.CV_tdps"),
                           unsignedParameter("General.PowerOn_Delay"));
    }
    // A sulfur quantity with its upper warning.
    InputWithUpperWarning warningInput() const {
        // The arguments are the raw input, the current-value output, the warning limit, the
        // warning node it writes, the zero-flow node and the power-on delay.
        return InputWithUpperWarning(node("Sulfur.Imp_H2S"), node("Sulfur.CV_H2S"),
                                     doubleParameter("Sulfur.UWL_H2S"), node("Sulfur.UW_H2S"),
                                     node("General.Imp_zeroQn"),
                                     unsignedParameter("General.PowerOn_Delay"));
    }
    template <typename Part>
    static Flags run(Part& part) {
        Flags f;
        part.process(&f.alarm, &f.warning, &f.inputFailure, &f.sensorFailure);
        return f;
    }
};

TEST_F(InputPartsTest, FailuresAreHiddenForPowerOnDelayCycles) {
    // Turns on trace 0x40007 so the capture below can count it; resetTraceSettings at the end
    // undoes this for later tests.
    host::enableTrace(0x40007);
    // With delay 3, cycles 1 to 3 are hidden and cycles 4 and 5 report, with three traces. With
    // delay 0, both cycles report and no trace is written.
    for (uint32_t delay : {0u, 3u}) {
        tree->setUnsigned("General.PowerOn_Delay", delay);
        // Rebuilt for each delay so the part's cycle count starts again from zero.
        SimpleInput input = simpleInput();
        // The status table below treats 0x4 as an input failure, so every cycle after the delay
        // reports one.
        setInput("DPs.Imp_tdps", 1.0, 0x4);
        // A capture per delay keeps the second delay's trace count from including the first's.
        host::TraceCapture traces;
        for (uint32_t cycleNo = 1; cycleNo <= delay + 2; ++cycleNo) {
            Flags f = run(input);
            const bool reported = cycleNo > delay;
            EXPECT_EQ(f.alarm, reported) << "delay " << delay << " cycle " << cycleNo;
            EXPECT_EQ(f.inputFailure, reported) << "delay " << delay << " cycle " << cycleNo;
        }
        // One trace is expected for each cycle whose failure was hidden.
        EXPECT_EQ(traces.withId(0x40007).size(), delay) << "delay " << delay;
    }
    host::resetTraceSettings();
}

TEST_F(InputPartsTest, LoweringTheDelayMidPhaseEndsThePhase) {
    // After five hidden cycles the delay drops to 2, which the counter has already passed, so the
    // very next cycle reports the failure.
    tree->setUnsigned("General.PowerOn_Delay", 10);
    SimpleInput input = simpleInput();
    setInput("DPs.Imp_tdps", 1.0, 0x4);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FALSE(run(input).inputFailure);
    }
    tree->setUnsigned("General.PowerOn_Delay", 2);  // already passed by the counter
    // The new parameter value reaches the part only through this update. The ASSERT stops the test
    // if updateAllIfChanged reports that nothing was applied.
    UpdatableRegistry::instance().markChanged();
    ASSERT_TRUE(UpdatableRegistry::instance().updateAllIfChanged());
    EXPECT_TRUE(run(input).inputFailure);
}

// PowerOn_Delay is judged against its current value every cycle, as StartUp_Delay is: raised
// from 0 to 15 after ten reported cycles, it hides the failures again until fifteen cycles have
// passed since the start.
TEST_F(InputPartsTest, RaisingTheDelayAtRunTimeOpensThePhaseAgain) {
    SimpleInput input = simpleInput();
    setInput("DPs.Imp_tdps", 1.0, 0x4);
    // The delay is still 0 here, so all ten cycles report.
    for (int cycleNo = 1; cycleNo <= 10; ++cycleNo) {
        EXPECT_TRUE(run(input).inputFailure) << cycleNo;
    }
    tree->setUnsigned("General.PowerOn_Delay", 15);
    UpdatableRegistry::instance().markChanged();
    ASSERT_TRUE(UpdatableRegistry::instance().updateAllIfChanged());
    // Cycles 11 to 15 are hidden again because the count since the start, not since the change, is
    // compared with 15. Cycles 16 and 17 report.
    for (int cycleNo = 11; cycleNo <= 17; ++cycleNo) {
        const Flags f = run(input);
        EXPECT_EQ(f.inputFailure, cycleNo > 15) << cycleNo;
        EXPECT_EQ(f.alarm, cycleNo > 15) << cycleNo;
    }
}

TEST_F(InputPartsTest, StatusDecidesFlagsAndPublishedStatus) {
    struct Case {
        uint32_t status;
        bool inUse;
        bool failure;
        uint32_t published;
    };
    // Statuses 0x0, 0x70, 0x800, 0x1 and 0x201 are not failures, while 0x4, 0x1000 and 0x80 are.
    // The published status equals the raw status in every in-use case. An input that is not in use
    // publishes 0x1 and raises no failure.
    const std::vector<Case> cases = {
        {0x0, true, false, 0x0},      {0x70, true, false, 0x70},   {0x800, true, false, 0x800},
        {0x1, true, false, 0x1},      {0x201, true, false, 0x201}, {0x4, true, true, 0x4},
        {0x1000, true, true, 0x1000}, {0x80, true, true, 0x80},    {0x0, false, false, 0x1},
    };
    // A single part is reused across cases, with the delay 0.
    SimpleInput input = simpleInput();  // PowerOn_Delay 0: reporting from the first cycle
    for (const Case& c : cases) {
        setInput("DPs.Imp_tdps", 12.5, c.status);
        tree->setInUse("DPs.Imp_tdps", c.inUse);
        Flags f = run(input);
        EXPECT_EQ(f.alarm, c.failure) << std::hex << c.status << " in use " << c.inUse;
        EXPECT_EQ(f.inputFailure, c.failure) << std::hex << c.status;
        // SimpleInput has no warning limit, so its warning flag stays false in every case.
        EXPECT_FALSE(f.warning);
        EXPECT_EQ(tree->status("DPs.CV_tdps"), c.published) << std::hex << c.status;
        // The value is asserted only for in-use inputs. For the input that is not in use, only the
        // published status is checked.
        if (c.inUse) {
            EXPECT_EQ(input.getValue(), 12.5);
            EXPECT_EQ(tree->doubleValue("DPs.CV_tdps"), 12.5);
        }
    }
}

TEST_F(InputPartsTest, UpperWarningIsDebouncedOverFiveSamples) {
    // With the limit at 5.0, a sample of exactly 5.0 already counts.
    tree->setDouble("Sulfur.UWL_H2S", 5.0);
    InputWithUpperWarning input = warningInput();
    struct Step {
        double value;
        bool zeroFlow;
        bool warning;
    };
    // Traced by index: steps 0 to 4 give five counts, and the 4.0 at step 5 keeps the warning off
    // and restarts the count. Steps 6 to 11 turn it on at step 11. The NaN at step 12 holds it.
    // Zero flow at step 14 clears it, so steps 15 to 20 need six fresh counts and it comes on at
    // step 20.
    const std::vector<Step> steps = {
        // five cycles at or above the limit (the limit itself counts), one below: still off
        {5.0, false, false},
        {6.0, false, false},
        {7.0, false, false},
        {8.0, false, false},
        {9.0, false, false},
        {4.0, false, false},
        // six above: on in the sixth
        {6.0, false, false},
        {6.0, false, false},
        {6.0, false, false},
        {6.0, false, false},
        {6.0, false, false},
        {6.0, false, true},
        // a NaN counts as at the limit: the warning holds
        {kNaN, false, true},
        {6.0, false, true},
        // zero flow holds the warning off; afterwards the debounce starts from zero
        {6.0, true, false},
        {6.0, false, false},
        {6.0, false, false},
        {6.0, false, false},
        {6.0, false, false},
        {6.0, false, false},
        {6.0, false, true},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        // The zero-flow node is rewritten every step, so it is true only at step 14.
        tree->setBool("General.Imp_zeroQn", steps[i].zeroFlow);
        setInput("Sulfur.Imp_H2S", steps[i].value);
        Flags f = run(input);
        // The warning node is checked alongside the returned flag after every step.
        EXPECT_EQ(tree->boolValue("Sulfur.UW_H2S"), steps[i].warning) << "step " << i;
        // zero flow leaves the flag alone: it is set only by a warning
        EXPECT_EQ(f.warning, steps[i].warning) << "step " << i;
    }
}

// A sample that is NaN or infinite is never published as good: its output carries OOO on top of
// the input's status. With a usable status it is no input failure.
TEST_F(InputPartsTest, AValueThatIsNoNumberIsPublishedOutOfOrder) {
    struct Case {
        double value;
        uint32_t status;
        bool inUse;
        bool failure;
        uint32_t published;
    };
    // The published status is the input status with 0x80 ORed in. For example, -inf with 0x40
    // gives 0xC0, and NaN with 0x4 gives 0x84, still a failure. An input that is not in use
    // publishes 0x1 regardless of its value. -0.0 is finite and keeps status 0.
    const std::vector<Case> cases = {
        {kNaN, 0x0, true, false, 0x80},   {kInf, 0x0, true, false, 0x80},
        {-kInf, 0x40, true, false, 0xC0}, {kNaN, 0x4, true, true, 0x84},
        {kNaN, 0x80, true, true, 0x80},   {kNaN, 0x0, false, false, 0x1},
        {-0.0, 0x0, true, false, 0x0},
    };
    SimpleInput input = simpleInput();
    InputWithUpperWarning sulfur = warningInput();
    for (const Case& c : cases) {
        // Both parts get the same sample and status, so one row of expectations holds for both.
        for (const char* name : {"DPs.Imp_tdps", "Sulfur.Imp_H2S"}) {
            setInput(name, c.value, c.status);
            tree->setInUse(name, c.inUse);
        }
        // Runs each part once per case and checks both results the same way.
        for (const Flags& f : {run(input), run(sulfur)}) {
            EXPECT_EQ(f.alarm, c.failure) << c.value << " " << std::hex << c.status;
            EXPECT_EQ(f.inputFailure, c.failure) << c.value << " " << std::hex << c.status;
        }
        EXPECT_EQ(tree->status("DPs.CV_tdps"), c.published) << c.value << " " << c.inUse;
        EXPECT_EQ(tree->status("Sulfur.CV_H2S"), c.published) << c.value << " " << c.inUse;
    }
}

// While the warning limit is in use, NaN and both infinities count as at the limit: six of
// them raise the warning, and no number of them clears it.
TEST_F(InputPartsTest, SamplesThatAreNoNumberCountAtTheWarningLimit) {
    tree->setDouble("Sulfur.UWL_H2S", 5.0);
    for (double noNumber : {kNaN, kInf, -kInf}) {
        // A new part for each non-finite kind, so each starts its debounce from zero.
        InputWithUpperWarning input = warningInput();
        setInput("Sulfur.Imp_H2S", noNumber);
        for (int cycleNo = 1; cycleNo <= 6; ++cycleNo) {
            EXPECT_EQ(run(input).warning, cycleNo == 6) << noNumber << " cycle " << cycleNo;
        }
        // Once the warning is on, any mix of NaN and either infinity keeps it on for every cycle.
        for (double sample : {kNaN, kInf, -kInf}) {
            setInput("Sulfur.Imp_H2S", sample);
            for (int cycleNo = 1; cycleNo <= 6; ++cycleNo) {
                EXPECT_TRUE(run(input).warning) << noNumber << " then " << sample;
                EXPECT_TRUE(tree->boolValue("Sulfur.UW_H2S"));
            }
        }
        // Clearing is debounced too. Below the limit at 4.0, the warning holds for cycles 1 to 5
        // and clears in the sixth.
        setInput("Sulfur.Imp_H2S", 4.0);
        for (int cycleNo = 1; cycleNo <= 6; ++cycleNo) {
            EXPECT_EQ(run(input).warning, cycleNo < 6) << noNumber << " below, cycle " << cycleNo;
        }
    }
}

TEST_F(InputPartsTest, WarningLimitNotInUseWritesFalse) {
    // The limit of 1.0 is set but marked not in use, and the warning node is preset true, so every
    // cycle must overwrite it with false.
    tree->setDouble("Sulfur.UWL_H2S", 1.0);
    tree->setInUse("Sulfur.UWL_H2S", false);
    tree->setBool("Sulfur.UW_H2S", true);
    InputWithUpperWarning input = warningInput();
    setInput("Sulfur.Imp_H2S", 50.0);
    // Seven cycles at 50.0 are more than the six the debounce needs, so no warning can build up.
    for (int i = 0; i < 7; ++i) {
        EXPECT_FALSE(run(input).warning);
        EXPECT_FALSE(tree->boolValue("Sulfur.UW_H2S"));
    }
}

TEST_F(InputPartsTest, LiveValueInputReadsValueAndStatus) {
    // This part reads its value and status from the current-value node itself, not from a raw
    // input.
    SimpleInputBasedOnLiveValue input(node("Oxygen.SNo1.CV_O2BV"));
    tree->setDouble("Oxygen.SNo1.CV_O2BV", 3.25);
    // The status includes bit 0x4, which SimpleInput reports as an input failure, yet this part
    // raises none of the four flags.
    tree->setStatus("Oxygen.SNo1.CV_O2BV", 0x204);
    Flags f = run(input);
    EXPECT_EQ(input.getValue(), 3.25);
    EXPECT_EQ(input.getStatus(), 0x204u);
    EXPECT_FALSE(f.alarm || f.warning || f.inputFailure || f.sensorFailure);
}

class TwofoldInputTest : public InputPartsTest {
  protected:
    // A warning limit of 10.0 for the pair: 12.0 is above it and 5.0 and 6.0 are below it.
    TwofoldInputTest() { tree->setDouble("Oxygen.SNo2.UWL_O2", 10.0); }

    TwofoldInputWithUpperWarning twofold() {
        // The arguments are the two raw inputs, their two current-value outputs, the limit, the
        // warning node, the zero-flow node, the query slot and the power-on delay.
        return TwofoldInputWithUpperWarning(
            node("Oxygen.SNo2.Imp_O2M"), node("Oxygen.SNo2.Imp_O2S"), node("Oxygen.SNo2.CV_O2M"),
            node("Oxygen.SNo2.CV_O2S"), doubleParameter("Oxygen.SNo2.UWL_O2"),
            node("Oxygen.SNo2.UW_O2"), node("General.Imp_zeroQn"), &query,
            unsignedParameter("General.PowerOn_Delay"));
    }

    // The part fills this slot so the test can ask which sensor is in use.
    // SensorQueryNamesTheLastCopy checks that it follows the latest copy.
    MemberSlot<bool()> query;
};

TEST_F(TwofoldInputTest, ChoiceRulesAndPairFlags) {
    struct Case {
        const char* name;
        double x1;
        uint32_t s1;
        double x2;
        uint32_t s2;
        uint32_t rule;
        bool first;
        uint32_t chosenStatus;
        bool alarm;
        bool warning;
        bool inputFailure;
        bool sensorFailure;
    };
    // Examples from the table: one sensor at the limit and the other below gives that sensor's
    // rule with only a warning. Both at the limit gives rule 3 and an alarm. A bad sensor paired
    // with one below the limit gives a warning plus a sensor failure. Both bad gives rule 5, an
    // input failure and an alarm, with 0x84 ORed onto sensor 1's status: 0x84 | 0x4 = 0x84.
    const std::vector<Case> cases = {
        {"both good, below", 5.0, 0, 6.0, 0, 1, true, 0, false, false, false, false},
        {"sensor 1 high", 12.0, 0, 6.0, 0, 2, false, 0, false, true, false, false},
        {"both high", 12.0, 0, 11.0, 0, 3, true, 0, true, false, false, false},
        {"sensor 2 bad, 1 below", 5.0, 0, 6.0, 0x4, 1, true, 0, false, true, false, true},
        {"sensor 2 bad, 1 high", 12.0, 0, 6.0, 0x4, 3, true, 0, true, false, false, true},
        {"sensor 1 bad, 2 high", 5.0, 0x8, 12.0, 0, 4, false, 0, true, false, false, true},
        {"both bad", 5.0, 0x4, 6.0, 0x2, 5, true, 0x84, true, false, true, false},
        // a NaN or infinite sample counts as at the limit and gives way to a countable one
        {"sensor 1 NaN", kNaN, 0, 6.0, 0, 2, false, 0, false, true, false, false},
        {"sensor 1 +inf", kInf, 0, 6.0, 0, 2, false, 0, false, true, false, false},
        {"sensor 1 -inf", -kInf, 0, 6.0, 0, 2, false, 0, false, true, false, false},
        {"sensor 2 NaN", 5.0, 0, kNaN, 0, 1, true, 0, false, true, false, false},
        {"sensor 1 NaN, 2 high", kNaN, 0, 12.0, 0, 4, false, 0, true, false, false, false},
        {"sensor 1 high, 2 -inf", 12.0, 0, -kInf, 0, 3, true, 0, true, false, false, false},
        {"both NaN", kNaN, 0, kNaN, 0, 3, true, 0, true, false, false, false},
        {"sensor 1 NaN, 2 bad", kNaN, 0, 6.0, 0x4, 3, true, 0, true, false, false, true},
        {"sensor 1 bad, 2 NaN", 5.0, 0x8, kNaN, 0, 4, false, 0, true, false, false, true},
    };
    // Raises the trace level so that the choice-rule trace for each case is written and captured.
    host::setTraceLevel(7);
    for (const Case& c : cases) {
        TwofoldInputWithUpperWarning input = twofold();
        setInput("Oxygen.SNo2.Imp_O2M", c.x1, c.s1);
        setInput("Oxygen.SNo2.Imp_O2S", c.x2, c.s2);
        host::TraceCapture traces;
        // every flag starts at the opposite of its expectation: the part assigns all four
        Flags f{!c.alarm, !c.warning, false, !c.inputFailure, !c.sensorFailure, false};
        input.process(&f.alarm, &f.warning, &f.inputFailure, &f.sensorFailure);
        // The trace id depends on the rule. Rule 1 gives 0x40007 + 0x10 + 0x10 = 0x40027, and rule
        // 5 gives 0x40007 + 0x50 + 0x10 = 0x40067.
        EXPECT_TRUE(traces.contains(0x40007 + (c.rule << 4) + 0x10)) << c.name;
        EXPECT_EQ(input.isFirstSensorInUse(), c.first) << c.name;
        // A chosen NaN can't be compared for equality, so its NaN-ness is checked first and the
        // value only when it is a number.
        EXPECT_EQ(std::isnan(input.getValue()), std::isnan(c.first ? c.x1 : c.x2)) << c.name;
        if (!std::isnan(c.first ? c.x1 : c.x2)) {
            EXPECT_EQ(input.getValue(), c.first ? c.x1 : c.x2) << c.name;
        }
        // The chosen status is the rule's extra bits ORed with the chosen sensor's raw status. For
        // "sensor 1 bad, 2 high", sensor 2 is chosen, so the result is 0.
        EXPECT_EQ(input.getStatus(), c.chosenStatus | (c.first ? c.s1 : c.s2)) << c.name;
        EXPECT_EQ(f.alarm, c.alarm) << c.name;
        EXPECT_EQ(f.warning, c.warning) << c.name;
        EXPECT_EQ(f.inputFailure, c.inputFailure) << c.name;
        EXPECT_EQ(f.sensorFailure, c.sensorFailure) << c.name;
        // a sample that is NaN or infinite is published with OOO
        EXPECT_EQ(tree->status("Oxygen.SNo2.CV_O2M"), c.s1 | (std::isfinite(c.x1) ? 0 : 0x80))
            << c.name;
        EXPECT_EQ(tree->status("Oxygen.SNo2.CV_O2S"), c.s2 | (std::isfinite(c.x2) ? 0 : 0x80))
            << c.name;
    }
    host::resetTraceSettings();
}

// Without a warning limit nothing is at it and nothing warns, but a good sample that is no
// finite number is still used only when the other sensor has no countable one.
TEST_F(TwofoldInputTest, WithoutALimitANonFiniteSampleGivesWayToACountableOne) {
    tree->setInUse("Oxygen.SNo2.UWL_O2", false);
    struct Case {
        const char* name;
        double x1;
        double x2;
        bool first;
    };
    // With both samples NaN sensor 1 is kept. With both finite, sensor 1 is kept even at 50.0 and
    // 60.0, because no limit is in use.
    const std::vector<Case> cases = {
        {"sensor 1 NaN", kNaN, 6.0, false},  {"sensor 1 +inf", kInf, 6.0, false},
        {"sensor 2 -inf", 5.0, -kInf, true}, {"both NaN", kNaN, kNaN, true},
        {"both finite", 50.0, 60.0, true},
    };
    for (const Case& c : cases) {
        TwofoldInputWithUpperWarning input = twofold();
        setInput("Oxygen.SNo2.Imp_O2M", c.x1);
        setInput("Oxygen.SNo2.Imp_O2S", c.x2);
        const Flags f = run(input);
        EXPECT_EQ(input.isFirstSensorInUse(), c.first) << c.name;
        // getStatus stays 0 even when the chosen sample is NaN, as in "both NaN".
        EXPECT_EQ(input.getStatus(), 0u) << c.name;
        EXPECT_FALSE(f.alarm || f.warning || f.inputFailure || f.sensorFailure) << c.name;
        EXPECT_FALSE(tree->boolValue("Oxygen.SNo2.UW_O2")) << c.name;
    }
}

TEST_F(TwofoldInputTest, FailuresDuringStartUpOnlyChoose) {
    // Both sensors are bad with a delay of 2. The choice and its status 0x84 appear from cycle 1,
    // but the failure and alarm appear only in cycle 3. No sensor failure is raised at any point.
    tree->setUnsigned("General.PowerOn_Delay", 2);
    TwofoldInputWithUpperWarning input = twofold();
    setInput("Oxygen.SNo2.Imp_O2M", 5.0, 0x4);
    setInput("Oxygen.SNo2.Imp_O2S", 6.0, 0x4);
    for (int cycleNo = 1; cycleNo <= 3; ++cycleNo) {
        Flags f = run(input);
        EXPECT_EQ(f.inputFailure, cycleNo == 3) << cycleNo;
        EXPECT_EQ(f.alarm, cycleNo == 3) << cycleNo;
        EXPECT_FALSE(f.sensorFailure);
        EXPECT_EQ(input.getStatus(), 0x84u);
    }
}

TEST_F(TwofoldInputTest, WarningOnTheChosenValueIsDebounced) {
    // both at or above the limit; a chosen NaN or infinity counts as at it
    for (const auto& [x1, x2] : std::vector<std::pair<double, double>>{
             {12.0, 13.0}, {kNaN, kNaN}, {-kInf, 13.0}, {-kInf, -kInf}}) {
        TwofoldInputWithUpperWarning input = twofold();
        setInput("Oxygen.SNo2.Imp_O2M", x1);
        setInput("Oxygen.SNo2.Imp_O2S", x2);
        for (int cycleNo = 1; cycleNo <= 6; ++cycleNo) {
            Flags f = run(input);
            EXPECT_TRUE(f.alarm);
            EXPECT_EQ(f.warning, cycleNo == 6) << x1 << " " << x2 << " cycle " << cycleNo;
            EXPECT_EQ(tree->boolValue("Oxygen.SNo2.UW_O2"), cycleNo == 6) << x1 << " " << x2;
        }
    }
}

TEST_F(TwofoldInputTest, SensorQueryNamesTheLastCopy) {
    std::unique_ptr<TwofoldInputWithUpperWarning> copy;
    {
        // The temporary is destroyed when the block ends. Only the copy then remains to serve the
        // query slot.
        TwofoldInputWithUpperWarning temporary = twofold();
        copy = std::make_unique<TwofoldInputWithUpperWarning>(temporary);
    }
    // Sensor 1's status 0x4 makes the copy choose sensor 2, so the query answers false.
    setInput("Oxygen.SNo2.Imp_O2M", 5.0, 0x4);
    run(*copy);
    // The slot must have been connected by a part before it can be called.
    ASSERT_FALSE(query.empty());
    EXPECT_FALSE(query());  // the copy chose sensor 2; the temporary is gone
    // With sensor 1 good again, the next cycle chooses it, and the query reflects that change in
    // the copy.
    setInput("Oxygen.SNo2.Imp_O2M", 5.0, 0);
    run(*copy);
    EXPECT_TRUE(query());
}

}  // namespace
