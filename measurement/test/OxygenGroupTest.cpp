/*
 * Tests OxygenGroup, which builds either a single-sensor or a two-sensor input layout according to
 * the Oxygen choice node, and drives it with GroupFixture's cycle and cycleEndingHour. Each test
 * loads a fresh tree from the model file with warning and alarm limits above the samples and life
 * times above their warning limit. make then selects the choice, builds the group from the General
 * and Oxygen nodes, connects revisionDisplaySlot to a recording RevisionDisplay and restores with
 * no saved data. The checks cover layout selection, outputs and collective flags, non-finite
 * samples, revision mode, life-time resets, save and restore of the average, signal receivers, and
 * construction refused for a bad choice or a missing node.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "GroupFixture.h"
#include "HostFramework.h"
#include "HostTrace.h"
#include "OxygenGroup.h"
#include "util/Buffer.h"

namespace {

// Stands in for the revision screen's combo box.
struct RevisionDisplay {
    // Records every state the group sends, so a revision switched on and then off reads as {true,
    // false}.
    void setRevisionState(bool on) { told.push_back(on); }
    std::vector<bool> told;
};

class OxygenGroupTest : public GroupFixture {
  protected:
    // Grants all access rights, which revision mode needs, before any tree is loaded.
    OxygenGroupTest() {
        addressSpace();
        host::setAccessRights(0xFFFFFFFF);
        resetTree();
    }
    // Puts full rights back after each test, since one test withdraws a bit.
    ~OxygenGroupTest() override { host::setAccessRights(0xFFFFFFFF); }

    // A fresh tree with limits above the values, a life-time preset of 365 days and life
    // times of 200.
    void resetTree() {
        tree = host::HostTree::fromFile(VESK_MODEL_FILE);
        for (const char* alternative : {"Oxygen.SNo1.", "Oxygen.SNo2."}) {
            // Both layouts get a warning limit of 10.0 and an alarm limit of 100.0, above every
            // sample the tests use except the non-finite ones.
            tree->setDouble(std::string(alternative) + "UWL_O2", 10.0);
            tree->setDouble(std::string(alternative) + "UAL_O2", 100.0);
            tree->setDouble(std::string(alternative) + "LTP_O2", 365.0);
            // The life-time warning limit is 30.0. With life times at 200.0 nothing warns, and
            // setting a life time to exactly 30.0 raises the warning.
            tree->setDouble(std::string(alternative) + "LWL_LT", 30.0);
        }
        tree->setDouble("Oxygen.SNo1.LT_O2d", 200.0);
        tree->setDouble("Oxygen.SNo2.LT_O2dM", 200.0);
        tree->setDouble("Oxygen.SNo2.LT_O2dS", 200.0);
    }

    std::unique_ptr<OxygenGroup> make(uint32_t choice) {
        // The choice is set before construction because the constructor reads it; choice 2 makes
        // the constructor throw.
        tree->setSelectedChoice("Oxygen", choice);
        Vesk_Root root(tree->root());
        auto group = std::make_unique<OxygenGroup>(root.getGeneral(), root.getOxygen());
        // Connected before restore, so every revision change the group reports reaches the
        // recorder.
        group->revisionDisplaySlot =
            MemberSlot<void(bool)>(&display, &RevisionDisplay::setRevisionState);
        // A null buffer starts the group with no saved state, unlike the restarted group that is
        // given one.
        group->restore(nullptr);
        return group;
    }
    bool flag(const std::string& path) const { return tree->boolValue(path); }

    RevisionDisplay display;
};

TEST_F(OxygenGroupTest, ChoiceSelectsTheSensorLayout) {
    struct Case {
        uint32_t choice;
        bool single;
        const char* valueOutput;  // the current value the input part writes
    };
    // Choices 0x8000 and 0x8001 lay out the same as 0 and 1.
    for (const Case& c :
         {Case{0, true, "Oxygen.SNo1.CV_O2"}, Case{1, false, "Oxygen.SNo2.CV_O2M"},
          Case{0x8001, false, "Oxygen.SNo2.CV_O2M"}, Case{0x8000, true, "Oxygen.SNo1.CV_O2"}}) {
        SCOPED_TRACE(c.choice);
        tree->setDouble("Oxygen.SNo1.Imp_O2", 2.5);
        tree->setDouble("Oxygen.SNo2.Imp_O2M", 2.5);
        // Preset true so the test can see whether the group writes it. The two-sensor group clears
        // it because no sensor fails, while the single-sensor group leaves it alone.
        tree->setBool("Oxygen.SNo2.mySensorFailureAlarm", true);
        auto group = make(c.choice);
        EXPECT_EQ(group->isSingleSensor(), c.single);
        cycle(*group);
        EXPECT_DOUBLE_EQ(tree->doubleValue(c.valueOutput), 2.5);
        // With one sensor the sensor-failure output of the other layout is left alone.
        EXPECT_EQ(flag("Oxygen.SNo2.mySensorFailureAlarm"), c.single);
        if (c.single) {
            host::enableTrace(0xb0023);
            host::TraceCapture traces;
            // The inner catch checks the message and then rethrows, so EXPECT_THROW still sees the
            // runtime_error type.
            EXPECT_THROW(
                {
                    try {
                        group->isFirstSensorInUse();
                    } catch (const std::runtime_error& error) {
                        EXPECT_STREQ(error.what(), "Oxygen is in single sensor mode");
                        throw;
                    }
                },
                std::runtime_error);
            EXPECT_TRUE(traces.contains(0xb0023));
            host::resetTraceSettings();
        } else {
            // Both layouts start with good samples, so the two-sensor group has sensor 1 in use.
            EXPECT_TRUE(group->isFirstSensorInUse());
        }
    }
}

// With one sensor the group has no sensor-failure node and never writes through its null
// handle, whatever the sensor does.
TEST_F(OxygenGroupTest, OneSensorWritesThroughNoMissingNode) {
    auto group = make(0);
    ASSERT_TRUE(group->isSingleSensor());
    // The null-write counter is read before the cycles so that only writes from this group count.
    const uint64_t before = host::nullNodeWriteCount();
    // These statuses cover a good sample, a failure (0x4) and a status that is not a failure
    // (0x1), each run through a cycle and an hour end.
    for (uint32_t status : {0u, 0x4u, 0x1u}) {
        setInput("Oxygen.SNo1.Imp_O2", 2.5, status);
        cycle(*group);
        cycleEndingHour(*group);
    }
    EXPECT_EQ(host::nullNodeWriteCount(), before);
}

TEST_F(OxygenGroupTest, AChoiceOtherThanOneOrTwoSensorsIsRefused) {
    tree->setSelectedChoice("Oxygen", 2);
    Vesk_Root root(tree->root());
    // The member count is read before the failed constructor, to show it left no registration
    // behind.
    const size_t members = UpdatableRegistry::instance().memberCount();
    try {
        OxygenGroup group(root.getGeneral(), root.getOxygen());
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Invalid oxygen choice");
    }
    EXPECT_EQ(UpdatableRegistry::instance().memberCount(), members);
}

TEST_F(OxygenGroupTest, OutputsAndCollectiveFlags) {
    struct Case {
        const char* name;
        uint32_t choice;
        std::function<void(host::HostTree&)> setUp;
        bool alarm, warning, inputFailure, sensorFailure;
        Collective expected;
    };
    // The collective flags are compared field by field as alarm, warning and inputFailure. An
    // unusable flow raises the collective alarm and input failure while all of the group's own
    // flags stay false. A life time equal to its warning limit of 30.0 already warns.
    const std::vector<Case> cases = {
        {"one sensor, good", 0, [](host::HostTree&) {}, false, false, false, false, {}},
        {"one sensor failed",
         0,
         [](host::HostTree& t) { t.setStatus("Oxygen.SNo1.Imp_O2", 0x4); },
         true,
         false,
         true,
         false,
         {true, false, false}},
        {"two sensors, sensor 2 failed",
         1,
         [](host::HostTree& t) { t.setStatus("Oxygen.SNo2.Imp_O2S", 0x4); },
         false,
         true,
         false,
         true,
         {false, true, false}},
        {"flow unusable",
         1,
         [](host::HostTree& t) { t.setStatus("General.Imp_Qn", 0x8); },
         false,
         false,
         false,
         false,
         {true, false, true}},
        {"life time at its warning limit",
         0,
         [](host::HostTree& t) { t.setDouble("Oxygen.SNo1.LT_O2d", 30.0); },
         false,
         true,
         false,
         false,
         {false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case changes the tree in setUp, so the tree is reloaded first.
        resetTree();
        c.setUp(*tree);
        auto group = make(c.choice);
        const std::string prefix = c.choice == 0 ? "Oxygen.SNo1." : "Oxygen.SNo2.";
        const Collective flags = cycle(*group);
        EXPECT_EQ(flag(prefix + "myAlarm"), c.alarm);
        EXPECT_EQ(flag(prefix + "myWarning"), c.warning);
        EXPECT_EQ(flag(prefix + "myInputFailureAlarm"), c.inputFailure);
        // The single-sensor layout has no sensor-failure node to check.
        if (c.choice != 0) {
            EXPECT_EQ(flag(prefix + "mySensorFailureAlarm"), c.sensorFailure);
        }
        EXPECT_EQ(flags.alarm, c.expected.alarm);
        EXPECT_EQ(flags.warning, c.expected.warning);
        EXPECT_EQ(flags.inputFailure, c.expected.inputFailure);
    }
}

// Every sensor NaN, in either set-up: the sensor and best-value outputs carry OOO, the means
// leave the samples out, no input fails; with the warning limit in use the samples count as at
// it (the warning in the sixth cycle; two sensors at the limit are the group alarm).
TEST_F(OxygenGroupTest, SamplesThatAreNoNumberAreOutOfOrderInEitherSetUp) {
    struct Case {
        const char* name;
        uint32_t choice;
        bool limitInUse;
        bool alarm;
        bool warning;  // after six cycles
    };
    const std::vector<Case> cases = {
        {"one sensor", 0, true, false, true},
        {"two sensors", 1, true, true, true},
        {"one sensor, no limit", 0, false, false, false},
        {"two sensors, no limit", 1, false, false, false},
    };
    // A local NaN, since this file has no shared constant.
    const double kNaN = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetTree();
        const std::string prefix = c.choice == 0 ? "Oxygen.SNo1." : "Oxygen.SNo2.";
        // The single layout has one raw input, while the two-sensor layout has a main and a second
        // sensor.
        const std::vector<std::string> sensors =
            c.choice == 0 ? std::vector<std::string>{"O2"} : std::vector<std::string>{"O2M", "O2S"};
        for (const std::string& sensor : sensors) {
            tree->setDouble(prefix + "Imp_" + sensor, kNaN);
        }
        tree->setInUse(prefix + "UWL_O2", c.limitInUse);
        auto group = make(c.choice);
        Collective flags;
        // Six cycles are enough for the debounced warning to come on when the limit is in use.
        for (int cycleNo = 1; cycleNo <= 6; ++cycleNo) {
            flags = cycle(*group);
        }
        for (const std::string& sensor : sensors) {
            EXPECT_EQ(tree->status(prefix + "CV_" + sensor), 0x80u) << sensor;
        }
        // No sample is countable, so the best value is NaN, and it and the average carry 0x80.
        EXPECT_TRUE(std::isnan(tree->doubleValue(prefix + "CV_O2BV")));
        EXPECT_EQ(tree->status(prefix + "CV_O2BV"), 0x80u);
        EXPECT_EQ(tree->status(prefix + "ChA_O2"), 0x80u);
        EXPECT_EQ(flag(prefix + "myAlarm"), c.alarm);
        EXPECT_EQ(flag(prefix + "myWarning"), c.warning);
        EXPECT_EQ(flag(prefix + "UW_O2"), c.warning);
        EXPECT_FALSE(flag(prefix + "myInputFailureAlarm"));
        EXPECT_EQ(flags.alarm, c.alarm);
        EXPECT_FALSE(flags.inputFailure);
    }
}

TEST_F(OxygenGroupTest, RevisionHoldsTheBestValueAndWarns) {
    for (uint32_t choice : {0u, 1u}) {
        SCOPED_TRACE(choice);
        resetTree();
        display.told.clear();
        const std::string prefix = choice == 0 ? "Oxygen.SNo1." : "Oxygen.SNo2.";
        const std::string input = choice == 0 ? "Oxygen.SNo1.Imp_O2" : "Oxygen.SNo2.Imp_O2M";
        auto group = make(choice);
        tree->setDouble(input, 3.0);
        // Outside revision, the best value follows the sample of 3.0.
        cycle(*group);
        EXPECT_DOUBLE_EQ(tree->doubleValue(prefix + "CV_O2BV"), 3.0);

        host::enableTrace(0xb0017);
        host::TraceCapture traces;
        // Switching revision on writes trace 0xb0017 with the text argument "ON"; switching it off
        // writes a second one with "OFF".
        group->setRevision(1);
        ASSERT_EQ(traces.withId(0xb0017).size(), 1u);
        EXPECT_EQ(traces.withId(0xb0017)[0].textArg(0), "ON");
        tree->setDouble(input, 4.0);
        // During revision the sample moves to 4.0 with status 0x8, yet the best value holds 3.0
        // with status 0 and the group warns.
        tree->setStatus(input, 0x8);
        const Collective during = cycle(*group);
        EXPECT_TRUE(flag(prefix + "Rev_O2"));
        EXPECT_TRUE(flag(prefix + "myWarning"));
        EXPECT_TRUE(during.warning);
        EXPECT_DOUBLE_EQ(tree->doubleValue(prefix + "CV_O2BV"), 3.0);
        EXPECT_EQ(tree->status(prefix + "CV_O2BV"), 0u);
        EXPECT_EQ(tree->wordValue(prefix + "CStatus_O2") & 0x4, 0x4u);  // revision bit

        group->setRevision(0);
        EXPECT_EQ(traces.withId(0xb0017)[1].textArg(0), "OFF");
        // Once revision is off and the status is cleared, the next cycle lets the best value
        // follow 4.0.
        tree->setStatus(input, 0);
        cycle(*group);
        EXPECT_FALSE(flag(prefix + "Rev_O2"));
        EXPECT_DOUBLE_EQ(tree->doubleValue(prefix + "CV_O2BV"), 4.0);
        EXPECT_EQ(display.told, (std::vector<bool>{true, false}));
        host::resetTraceSettings();
    }
}

TEST_F(OxygenGroupTest, WithdrawnAccessRightEndsRevisionInTheNextCycle) {
    auto group = make(0);
    // Revision is switched on and kept through one cycle with all rights granted.
    group->setRevision(1);
    cycle(*group);
    // Withdrawing only right bit 12 ends revision at the next cycle. The best value then follows
    // 6.0 and the display is told false.
    host::setAccessRights(0xFFFFFFFF & ~(1u << 12));
    tree->setDouble("Oxygen.SNo1.Imp_O2", 6.0);
    cycle(*group);
    EXPECT_FALSE(flag("Oxygen.SNo1.Rev_O2"));
    EXPECT_DOUBLE_EQ(tree->doubleValue("Oxygen.SNo1.CV_O2BV"), 6.0);
    EXPECT_EQ(display.told, (std::vector<bool>{true, false}));
}

TEST_F(OxygenGroupTest, LifeTimeResetsReachTheLifeTimesAndTheStatusWord) {
    struct Case {
        uint32_t choice;
        bool second;  // reset sensor 2
        const char* lifeTime;
        const char* untouched;
        uint32_t bit;
    };
    // Each case gives the life time that the reset sets to its preset of 365, the other sensor's
    // life time that must stay at 200, and the status-word bit that marks the reset: bit 3 for the
    // first reset and bit 4 for the second.
    const std::vector<Case> cases = {
        {0, false, "Oxygen.SNo1.LT_O2d", nullptr, 1u << 3},
        {1, false, "Oxygen.SNo2.LT_O2dM", "Oxygen.SNo2.LT_O2dS", 1u << 3},
        {1, true, "Oxygen.SNo2.LT_O2dS", "Oxygen.SNo2.LT_O2dM", 1u << 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lifeTime);
        resetTree();
        auto group = make(c.choice);
        const std::string prefix = c.choice == 0 ? "Oxygen.SNo1." : "Oxygen.SNo2.";
        cycle(*group);
        if (c.second) {
            group->resetLifeTime2();
        } else {
            group->resetLifeTime1();
        }
        // The preset is written by the reset call itself, before any cycle.
        EXPECT_DOUBLE_EQ(tree->doubleValue(c.lifeTime), 365.0);
        if (c.untouched != nullptr) {
            EXPECT_DOUBLE_EQ(tree->doubleValue(c.untouched), 200.0);
        }
        cycle(*group);
        // The reset bit appears in the status word at the next cycle. Masking with 0x18 looks at
        // both reset bits at once.
        EXPECT_EQ(tree->wordValue(prefix + "CStatus_O2") & 0x18, c.bit);
        cycleEndingHour(*group);
        cycle(*group);
        // After an hour ends, the next cycle clears both reset bits.
        EXPECT_EQ(tree->wordValue(prefix + "CStatus_O2") & 0x18, 0u);
    }
}

TEST_F(OxygenGroupTest, OnlyTheAverageIsSavedAndRestored) {
    auto group = make(1);
    tree->setDouble("Oxygen.SNo2.Imp_O2M", 8.0);
    cycle(*group);
    // The group writes exactly 64 bytes. The double at offset 16 is the hour's sum after one
    // sample of 8.0.
    ManagedBuff saved(64);
    group->save(saved);
    EXPECT_EQ(saved.offset(), 64u);
    saved.setPosition(16);
    EXPECT_DOUBLE_EQ(saved.readValue<double>(), 8.0);  // the hour's plain sum

    Vesk_Root root(tree->root());
    OxygenGroup restarted(root.getGeneral(), root.getOxygen());
    saved.rewind();
    // Restore reads the same 64 bytes back.
    restarted.restore(&saved);
    EXPECT_EQ(saved.offset(), 64u);
    tree->setDouble("Oxygen.SNo2.Imp_O2M", 2.0);
    cycle(restarted);
    // The restored sum of 8.0 plus the new sample of 2.0, over two samples, gives an average of
    // 5.0, so the sample count was restored as well.
    EXPECT_DOUBLE_EQ(tree->doubleValue("Oxygen.SNo2.ChA_O2"), 5.0);
}

TEST_F(OxygenGroupTest, DestructionDisconnectsEverythingFromTheSignals) {
    host::enableTrace(0xb0007);
    host::TraceCapture traces;
    auto group = make(1);
    // Life times and status object on both reset signals, the best value on the revision.
    EXPECT_EQ(group->resetSignal1.receiverCount(), 2u);
    EXPECT_EQ(group->resetSignal2.receiverCount(), 2u);
    EXPECT_EQ(group->revisionSignal.receiverCount(), 1u);
    // Destroying the group must write trace 0xb0007 exactly once.
    group.reset();
    EXPECT_EQ(traces.withId(0xb0007).size(), 1u);
    host::resetTraceSettings();
}

TEST(OxygenGroupNodes, AMissingNodeStopsTheConstruction) {
    // Each entry removes one node under its parent; the lambda then builds a group from that tree,
    // and construction must stop.
    expectEachMissingNodeStops(
        {
            {"Oxygen.SNo1", "Imp_O2", "singleInputChoice.getImp_O2()"},
            {"Oxygen.SNo1", "LT_O2d", "singleInputChoice.getLT_O2d()"},
            {"Oxygen.SNo1", "myAlarm", "myAlarm"},
            {"Oxygen.SNo1", "myWarning", "myWarning"},
            {"Oxygen.SNo1", "LhStatus_O2", "singleInputChoice.getLhStatus_O2()"},
            {"Oxygen.SNo2", "CV_O2S", "twofoldInputChoice.getCV_O2S()"},
            {"Oxygen.SNo2", "mySensorFailureAlarm", "mySensorFailureAlarm"},
            {"Oxygen.SNo2", "myInputFailureAlarm", "myInputFailureAlarm"},
        },
        [](host::HostTree& tree, const MissingNode& c) {
            // The single-sensor layout for its own nodes, else the two-sensor one.
            tree.setSelectedChoice("Oxygen", std::string(c.parent) == "Oxygen.SNo1" ? 0 : 1);
            Vesk_Root root(tree.root());
            OxygenGroup group(root.getGeneral(), root.getOxygen());
        });
}

}  // namespace
