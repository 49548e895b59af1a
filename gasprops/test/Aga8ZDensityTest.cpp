/*
 * Checks Aga8ZDensity against its own earlier results and its failure rules. The fixture keeps one
 * Aga8State across every Solve call in a test, so a second call can reuse what the first cached.
 * Tests that loop over both solver modes reset that state first, so one mode's cache never answers
 * for the other. The trace ids captured show which parts of the evaluation a call redid. Failures
 * are checked by the return value 1 with z set to 1.0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Aga8Detail.h"
#include "ComponentPropertyTables.h"
#include "HostTrace.h"
#include "TestGases.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Both solver modes; a test that loops over them repeats its checks in each.
const uint8_t kModes[] = {kAga8SolveBracketed, kAga8SolveNewton};

class Aga8ZDensityTest : public ::testing::Test {
  protected:
    // Loads the component tables once for the suite, before any test solves.
    static void SetUpTestSuite() { InitPropertyTablesForTest(); }
    // Sets trace level 7 before each test; TearDown restores the defaults so the setting does not
    // leak into later tests.
    void SetUp() override { host::setTraceLevel(7); }
    void TearDown() override { host::resetTraceSettings(); }

    // Passes the fixture's state, z, flags and recalculated to every call; rangeCheck 0 asks for
    // no range check.
    uint8_t Solve(const Aga8Gas& gas, double p, double T, uint8_t mode, uint8_t rangeCheck = 0) {
        return Aga8ZDensity(state, p, T, gas.data(), &z, flags, rangeCheck, mode, &recalculated);
    }

    Aga8State state{};
    Aga8RangeFlags flags{};
    // Starts at -1 so a call that never writes z shows up.
    double z = -1.0;
    uint8_t recalculated = 0;
};

// A repeat with the same gas, p, T and mode must leave recalculated at 0 and still write the
// cached z. Each of the three trace ids must appear once over both calls, so the second call emits
// none of them.
TEST_F(Aga8ZDensityTest, IdenticalCallsSolveOnce) {
    for (uint8_t mode : kModes) {
        state = Aga8State{};
        host::TraceCapture capture;
        ASSERT_EQ(Solve(PipelineGas(), 50.0, 280.0, mode), 0);
        EXPECT_EQ(recalculated, 1);
        const double first = z;
        // Both outputs are cleared, so the second call has to write z itself and recalculated can
        // be seen staying 0.
        recalculated = 0;
        z = 0.0;
        ASSERT_EQ(Solve(PipelineGas(), 50.0, 280.0, mode), 0);
        EXPECT_EQ(recalculated, 0);
        EXPECT_EQ(z, first);
        EXPECT_EQ(capture.withId(0x10057).size(), 1u);
        EXPECT_EQ(capture.withId(0x10007).size(), 1u);
        EXPECT_EQ(capture.withId(0x10017).size(), 1u);
    }
}

// Only 0x10057 is emitted when just the pressure changes from 50 to 60 bar at 280 K, yet Z is
// solved again and differs.
TEST_F(Aga8ZDensityTest, NewPressureOnlyKeepsTheTemperatureTerms) {
    ASSERT_EQ(Solve(PipelineGas(), 50.0, 280.0, kAga8SolveBracketed), 0);
    const double z50 = z;
    host::TraceCapture capture;
    recalculated = 0;
    ASSERT_EQ(Solve(PipelineGas(), 60.0, 280.0, kAga8SolveBracketed), 0);
    EXPECT_EQ(recalculated, 1);
    EXPECT_NE(z, z50);
    EXPECT_TRUE(capture.contains(0x10057));
    EXPECT_FALSE(capture.contains(0x10007));
    EXPECT_FALSE(capture.contains(0x10017));
    // A new temperature recomputes both temperature traces; a new composition only the second.
    capture.clear();
    ASSERT_EQ(Solve(PipelineGas(), 60.0, 290.0, kAga8SolveBracketed), 0);
    EXPECT_TRUE(capture.contains(0x10007));
    EXPECT_TRUE(capture.contains(0x10017));
    capture.clear();
    Aga8Gas other = PipelineGas();
    // Moves one unit from component 0 to component 1, so the total is unchanged and only the
    // composition differs.
    other[0] -= 1.0;
    other[1] += 1.0;
    ASSERT_EQ(Solve(other, 60.0, 290.0, kAga8SolveBracketed), 0);
    EXPECT_FALSE(capture.contains(0x10007));
    EXPECT_TRUE(capture.contains(0x10017));
    EXPECT_TRUE(capture.contains(0x10057));
}

// The state keeps each fraction as gas[i] divided by the sum, together with p, T, the returned Z
// and a positive density.
TEST_F(Aga8ZDensityTest, StateKeepsMolarMassAndNormalisedFractions) {
    ASSERT_EQ(Solve(PipelineGas(), 10.0, 280.0, kAga8SolveNewton), 0);
    const Aga8Gas gas = PipelineGas();
    double sum = 0.0;
    for (double v : gas) {
        sum += v;
    }
    for (int i = 0; i < kAga8Components; ++i) {
        EXPECT_DOUBLE_EQ(state.x[i], gas[i] / sum);
    }
    EXPECT_EQ(state.p, 10.0);
    EXPECT_EQ(state.T, 280.0);
    EXPECT_EQ(state.Z, z);
    EXPECT_GT(state.D, 0.0);
}

// A gas of 50 mol-% methane alone sums to 50, outside 80 to 120, so the call fails with z 1.0 and
// trace 0x10045. The second call changes p and T but not the gas, and 0x10045 is not emitted
// again.
TEST_F(Aga8ZDensityTest, CompositionOutsideEightyToOneHundredTwentyFails) {
    for (uint8_t mode : kModes) {
        state = Aga8State{};
        host::TraceCapture capture;
        Aga8Gas half = PureMethane();
        half[0] = 50.0;
        EXPECT_EQ(Solve(half, 50.0, 300.0, mode), 1);
        EXPECT_EQ(z, 1.0);
        EXPECT_EQ(capture.withId(0x10045).size(), 1u);
        EXPECT_EQ(recalculated, 0);
        // The failure stays without a new mixture evaluation while the composition is the same.
        EXPECT_EQ(Solve(half, 60.0, 310.0, mode), 1);
        EXPECT_EQ(capture.withId(0x10045).size(), 1u);
        EXPECT_EQ(z, 1.0);
    }
}

// Scaling every value by 1.1 is normalised away when no range check is asked for, so Z must match
// the unscaled gas to 1e-14. With rangeCheck 1 the same gas fails and sets the sum flag.
TEST_F(Aga8ZDensityTest, CompositionSummingTo110IsNormalisedUnlessRangeChecked) {
    Aga8Gas gas = PipelineGas();
    for (double& v : gas) {
        v *= 1.1;
    }
    ASSERT_EQ(Solve(gas, 50.0, 300.0, kAga8SolveNewton), 0);
    const double normalised = z;
    Aga8State reference{};
    double zReference = 0.0;
    // A separate state, so the reference is solved from scratch; recalculated may be null.
    Aga8ZDensity(reference, 50.0, 300.0, PipelineGas().data(), &zReference, flags, 0,
                 kAga8SolveNewton, nullptr);
    EXPECT_NEAR(normalised, zReference, 1e-14);

    host::TraceCapture capture;
    EXPECT_EQ(Solve(gas, 50.0, 300.0, kAga8SolveNewton, 1), 1);
    EXPECT_EQ(z, 1.0);
    EXPECT_EQ(flags.flags[kAga8SumFlag], 1);
    EXPECT_TRUE(capture.contains(0x10035));
}

// Moving 22 mol-% from methane to nitrogen flags component 1 only, not the sum. Setting flags[3]
// to 7 shows whether a cache hit rewrites the array. Turning the check off makes the call solve
// and clear all flags.
TEST_F(Aga8ZDensityTest, RangeFlagsAreClearedOnNewCompositionAndLeftOnCacheHit) {
    Aga8Gas nitrogenRich = PipelineGas();
    nitrogenRich[0] -= 22.0;
    nitrogenRich[1] += 22.0;  // 25 mol-% nitrogen
    EXPECT_EQ(Solve(nitrogenRich, 50.0, 300.0, kAga8SolveBracketed, 1), 1);
    EXPECT_EQ(flags.flags[1], 1);
    EXPECT_EQ(flags.flags[kAga8SumFlag], 0);
    flags.flags[3] = 7;  // a cache hit leaves the array alone
    EXPECT_EQ(Solve(nitrogenRich, 50.0, 300.0, kAga8SolveBracketed, 1), 1);
    EXPECT_EQ(flags.flags[3], 7);
    // The option is part of the cache key: without the check the same gas is computed.
    EXPECT_EQ(Solve(nitrogenRich, 50.0, 300.0, kAga8SolveBracketed, 0), 0);
    for (uint8_t f : flags.flags) {
        EXPECT_EQ(f, 0);
    }
    EXPECT_LT(z, 1.0);
}

// Each case moves part of methane's share to one component. The count of set flags must equal the
// listed ones, so no other flag may be set. The case {17, 0.06} must set flags 16, 17 and 18
// together.
TEST_F(Aga8ZDensityTest, RangeCheckFlagsEachViolation) {
    struct Case {
        int component;
        double value;    // replaces methane's share
        int flagged[3];  // flags expected, -1 ends
    };
    const Case cases[] = {
        {2, 20.5, {2, -1, -1}},   {3, 10.5, {3, -1, -1}},   {4, 3.6, {4, -1, -1}},
        {10, 1.6, {10, 11, -1}},  {13, 0.6, {12, 13, -1}},  {14, 0.2, {14, -1, -1}},
        {15, 0.06, {15, -1, -1}}, {17, 0.06, {16, 17, 18}}, {7, 10.5, {7, -1, -1}},
        {8, 3.1, {8, -1, -1}},    {19, 0.6, {19, -1, -1}},  {5, 0.02, {5, -1, -1}},
        {0, -31.0, {0, -1, -1}},  // methane 69 mol-%
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        Aga8Gas gas{};
        gas[0] = 100.0;
        if (c.component == 0) {
            gas[0] += c.value;
            // For value -31 this puts 31 on component 20 and leaves 69 on methane, a total of 100.
            gas[20] = -c.value;  // argon has no upper limit
        } else {
            gas[0] -= c.value;
            gas[c.component] = c.value;
        }
        Aga8RangeFlags f{};
        EXPECT_NE(Aga8RangeCheck(gas.data(), f), 0);
        int expected = 0;
        for (int k : c.flagged) {
            if (k >= 0) {
                EXPECT_EQ(f.flags[k], 1) << k;
                ++expected;
            }
        }
        int set = 0;
        for (uint8_t flag : f.flags) {
            set += flag;
        }
        EXPECT_EQ(set, expected);
    }
    Aga8RangeFlags f{};
    Aga8Gas sulfurous = PipelineGas();
    sulfurous[0] -= 15.0;  // 75 mol-% methane
    sulfurous[6] = 5.0;    // hydrogen sulfide, oxygen and argon have no upper limit
    sulfurous[9] = 5.0;
    sulfurous[20] = 5.0;
    // 5 mol-% each of components 6, 9 and 20 with 75 mol-% methane passes.
    EXPECT_EQ(Aga8RangeCheck(sulfurous.data(), f), 0);
    Aga8Gas negative = PipelineGas();
    negative[20] = -0.001;
    negative[0] += 0.001;
    // Even -0.001 on component 20 fails and sets its flag.
    EXPECT_NE(Aga8RangeCheck(negative.data(), f), 0);
    EXPECT_EQ(f.flags[20], 1);
    Aga8Gas negativeZero = PipelineGas();
    negativeZero[20] = -0.0;
    // A fresh flag set, so the earlier flag on f cannot hide the result.
    Aga8RangeFlags g{};
    EXPECT_EQ(Aga8RangeCheck(negativeZero.data(), g), 0);
}

// Values within four epsilon of a bound count as on it; one millionth beyond fails.
TEST(Aga8RangeCheck, AValueARoundingOffItsBoundIsOnIt) {
    // Nitrogen typed as 20 mol-% in an analysis that normalisation scales by 1 + 2e-16 comes as
    // 20.000000000000004 (and the methane that makes up the rest a rounding below 80): inside.
    // A millionth beyond the bound is outside, and so is a sum a millionth beyond its own.
    const double up = 1.0 + 4.0 * std::numeric_limits<double>::epsilon();
    Aga8Gas gas{};
    gas[0] = 80.0;
    gas[1] = 20.0 * up;
    Aga8RangeFlags f{};
    EXPECT_EQ(Aga8RangeCheck(gas.data(), f), 0);
    // Methane a rounding below 70 with 10 of component 2 keeps the total at a rounding of 100.
    gas[0] = 70.0 * (1.0 - 4.0 * std::numeric_limits<double>::epsilon());
    gas[2] = 10.0;
    EXPECT_EQ(Aga8RangeCheck(gas.data(), f), 0);
    gas[1] = 20.0 * (1.0 + 1e-6);
    // Methane gives up the 20e-6 that nitrogen gains, so only nitrogen's bound is crossed and the
    // sum flag stays 0.
    gas[0] = 70.0 - 20.0e-6;
    EXPECT_NE(Aga8RangeCheck(gas.data(), f), 0);
    EXPECT_EQ(f.flags[1], 1);
    EXPECT_EQ(f.flags[kAga8SumFlag], 0);
    Aga8Gas sum{};
    // A lone methane share of 100.01 times up passes; at a millionth above 100.01 only the sum
    // flag is set.
    sum[0] = 100.01 * up;
    Aga8RangeFlags s{};
    EXPECT_EQ(Aga8RangeCheck(sum.data(), s), 0);
    sum[0] = 100.01 * (1.0 + 1e-6);
    EXPECT_NE(Aga8RangeCheck(sum.data(), s), 0);
    EXPECT_EQ(s.flags[kAga8SumFlag], 1);
}

// A negative component fails with trace 0x10045; -0.0 on the same component solves.
TEST_F(Aga8ZDensityTest, NegativeComponentFailsTheMixtureTerms) {
    Aga8Gas gas = PipelineGas();
    gas[5] = -0.01;
    gas[0] += 0.01;
    host::TraceCapture capture;
    EXPECT_EQ(Solve(gas, 50.0, 300.0, kAga8SolveNewton), 1);
    EXPECT_TRUE(capture.contains(0x10045));
    // Negative zero is not negative.
    Aga8Gas negativeZero = PipelineGas();
    negativeZero[5] = -0.0;
    EXPECT_EQ(Solve(negativeZero, 50.0, 300.0, kAga8SolveNewton), 0);
}

// NaN, +Inf or -Inf in component 3 fails with z 1.0 whether or not the range check runs; with it,
// flag 3 is set. The state is reset each time, so no cached result can answer.
TEST_F(Aga8ZDensityTest, NonFiniteCompositionFailsCleanly) {
    for (double bad : {kNaN, kInf, -kInf}) {
        for (uint8_t rangeCheck : {0, 1}) {
            state = Aga8State{};
            Aga8Gas gas = PipelineGas();
            gas[3] = bad;
            EXPECT_EQ(Solve(gas, 50.0, 300.0, kAga8SolveNewton, rangeCheck), 1);
            EXPECT_EQ(z, 1.0);
            if (rangeCheck != 0) {
                EXPECT_EQ(flags.flags[3], 1);
            }
        }
    }
}

// After each non-finite, zero or negative condition state.failed is 1. The next call with the
// earlier valid conditions solves again (recalculated 1) and returns the earlier z.
TEST_F(Aga8ZDensityTest, NonFiniteConditionsFailAndTheNextValidCallSolves) {
    for (uint8_t mode : kModes) {
        state = Aga8State{};
        ASSERT_EQ(Solve(PipelineGas(), 50.0, 300.0, mode), 0);
        const double valid = z;
        const double conditions[][2] = {{kNaN, 300.0}, {50.0, kNaN}, {kInf, 300.0},
                                        {50.0, kInf},  {50.0, 0.0},  {50.0, -10.0}};
        for (const auto& c : conditions) {
            EXPECT_EQ(Solve(PipelineGas(), c[0], c[1], mode), 1);
            EXPECT_EQ(z, 1.0);
            EXPECT_EQ(state.failed, 1);
            // The same valid conditions as before solve again and give the same result.
            recalculated = 0;
            EXPECT_EQ(Solve(PipelineGas(), 50.0, 300.0, mode), 0);
            EXPECT_EQ(recalculated, 1);
            EXPECT_EQ(z, valid);
        }
    }
}

// Below -130 degC, the lower end of the equation's range of application, both modes fail
// wherever their roots lie (without the bound mode 0 gives Z 6.8e21 at 1.5 K and 1 bar, mode 1
// Z 4.6e16 at 1.15 K and 50 bar); at the bound itself a dilute gas still solves.
TEST_F(Aga8ZDensityTest, TemperatureBelowTheRangeOfApplicationFailsInBothModes) {
    struct State {
        double p, T;
    };
    for (uint8_t mode : kModes) {
        for (const State& c :
             {State{1.0, 1.5}, State{1.0, 5.0}, State{50.0, 20.0}, State{50.0, 1.15},
              State{0.011, 90.0}, State{10.0, 5.0}, State{1.0, 143.14}}) {
            // Fresh state each time, and z 0.5 so the 1.0 checked next must have been written by
            // the failing call.
            state = Aga8State{};
            z = 0.5;
            EXPECT_EQ(Solve(PipelineGas(), c.p, c.T, mode), 1) << c.p << " bar " << c.T << " K";
            EXPECT_EQ(z, 1.0);
        }
        // -130 degC converted to kelvin lies a rounding below 143.15 K and is at the bound too.
        for (const double T : {kAga8LowestTemperature, -130.0 + 273.15}) {
            state = Aga8State{};
            ASSERT_EQ(Solve(PipelineGas(), 1.0, T, mode), 0) << T;
            EXPECT_GT(z, 0.9);
            EXPECT_LT(z, 1.0);
        }
    }
}

// Pressures 0, -0.0 and -5 fail in both modes with z 1.0.
TEST_F(Aga8ZDensityTest, PressureNotPositiveFailsInBothModes) {
    for (uint8_t mode : kModes) {
        for (double p : {0.0, -0.0, -5.0}) {
            state = Aga8State{};
            EXPECT_EQ(Solve(PipelineGas(), p, 300.0, mode), 1) << p;
            EXPECT_EQ(z, 1.0);
        }
    }
}

// Methane at 1200 bar and 300 K lies above 40 R T, beyond the bracket of mode 0: mode 0 gives the
// root mode 1 gives (2.15338), and caches it.
TEST_F(Aga8ZDensityTest, BracketModeSolvesAboveTheIdealPressureAt40MolPerLitre) {
    EXPECT_EQ(Solve(PureMethane(), 1200.0, 300.0, kAga8SolveNewton), 0);
    const double newton = z;
    // A fresh state, so the bracketed solve cannot take the Newton result from the cache.
    state = Aga8State{};
    EXPECT_EQ(Solve(PureMethane(), 1200.0, 300.0, kAga8SolveBracketed), 0);
    EXPECT_NEAR(z, newton, 1e-10 * newton);
    EXPECT_NEAR(z, 2.15338, 5e-6);
    EXPECT_EQ(recalculated, 1);
    recalculated = 0;
    // The repeat is a cache hit and returns the same root.
    EXPECT_EQ(Solve(PureMethane(), 1200.0, 300.0, kAga8SolveBracketed), 0);
    EXPECT_EQ(recalculated, 0);
    EXPECT_NEAR(z, newton, 1e-10 * newton);
}

// With null z and recalculated the call still succeeds and leaves Z in the state.
TEST_F(Aga8ZDensityTest, NullOutputsAreAllowed) {
    EXPECT_EQ(Aga8ZDensity(state, 50.0, 300.0, PipelineGas().data(), nullptr, flags, 0,
                           kAga8SolveNewton, nullptr),
              0);
    EXPECT_GT(state.Z, 0.5);
}

// Newton mode emits 0x10027 per iteration, between 2 and 20 times here; 50 bar is 5000 kPa. The
// last trace's third argument must equal exp of minus its first.
TEST_F(Aga8ZDensityTest, NewtonModeTracesEachIteration) {
    host::TraceCapture capture;
    ASSERT_EQ(Solve(PipelineGas(), 50.0, 300.0, kAga8SolveNewton), 0);
    const auto iterations = capture.withId(0x10027);
    ASSERT_GE(iterations.size(), 2u);
    EXPECT_LE(iterations.size(), 20u);
    EXPECT_NEAR(iterations[0].doubleArg(1), std::log(5000.0), 1e-12);  // ln P, P in kPa
    EXPECT_DOUBLE_EQ(iterations.back().doubleArg(2), std::exp(-iterations.back().doubleArg(0)));
}

TEST_F(Aga8ZDensityTest, PropertiesEmitTheirTracePoint) {
    ASSERT_EQ(Solve(PipelineGas(), 50.0, 300.0, kAga8SolveNewton), 0);
    // Capture starts after the solve, so only the properties call's traces are seen; it uses the
    // density stored in the state.
    host::TraceCapture capture;
    const double T = 300.0;
    double w = 0.0, kappa = 0.0, ratio = 0.0;
    Aga8Properties(state, &T, &state.D, &w, &kappa, &ratio);
    EXPECT_TRUE(capture.contains(0x10067));
    EXPECT_GT(w, 0.0);
}

}  // namespace
