// The DETAIL entries give a result only at a root that is a stable fluid state: the bounds of
// that judgement, the states at which the equation's roots describe no fluid, the search that
// finds a fluid's root where a solve mode's own iteration does not, the solve mode as part of
// the cache key, and a sweep against an independent evaluation of the equation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "Aga10Properties.h"
#include "Aga8Calculator12.h"
#include "Aga8Detail.h"
#include "Aga8Detail1994.h"
#include "GasTestCompositions.h"
#include "IndependentDetail.h"
#include "TestGases.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const uint8_t kModes[] = {kAga8SolveBracketed, kAga8SolveNewton};

Composition21 Gas(std::initializer_list<std::pair<int, double>> parts) {
    Composition21 gas{};
    for (const auto& part : parts) {
        gas[part.first] = part.second;
    }
    return gas;
}

const Composition21 kEthane = Gas({{3, 100.0}});
const Composition21 kMethaneEthane = Gas({{0, 90.0}, {3, 10.0}});
const Composition21 kHeavy = Gas({{3, 78.0}, {4, 12.0}, {11, 6.0}, {13, 4.0}});
const Composition21 kEthaneCO2 = Gas({{3, 50.0}, {2, 50.0}});
const Composition21 kEthaneMethane = Gas({{3, 90.0}, {0, 10.0}});

// A root at 300 K that passes every condition with room: the base of the bound cases.
Aga8RootCheck GoodRoot() {
    return {300.0, 10.0, 30.0, 1.0e4, 40.0, 30.0, 1.5, 500.0 * 500.0};
}

class Aga8FluidRootTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { InitPropertyTablesForTest(); }

    uint8_t Solve(const Composition21& gas, double p, double T, uint8_t mode) {
        return Aga8ZDensity(state, p, T, gas.data(), &z, flags, 0, mode, nullptr);
    }

    Aga8State state{};
    Aga8RangeFlags flags{};
    double z = -1.0;
};

TEST_F(Aga8FluidRootTest, EachConditionHasACaseOnEitherSideOfItsBound) {
    struct Case {
        const char* what;
        void (*alter)(Aga8RootCheck&);
        bool stable;
    };
    const Case cases[] = {
        {"as it is", [](Aga8RootCheck&) {}, true},
        {"dP/dD 0", [](Aga8RootCheck& r) { r.dPdD = 0.0; }, false},
        {"dP/dD just above 0", [](Aga8RootCheck& r) { r.dPdD = 1e-9; }, true},
        {"Cv 0", [](Aga8RootCheck& r) { r.Cv = 0.0; }, false},
        {"Cv just above 0",
         [](Aga8RootCheck& r) {
             r.Cv = 1e-9;
             r.heatCapacityRatio = 1.0;
         },
         true},
        {"Cv 15 times the ideal", [](Aga8RootCheck& r) { r.Cv = 15.0 * r.idealCv; }, true},
        {"Cv above 15 times", [](Aga8RootCheck& r) { r.Cv = 15.0001 * r.idealCv; }, false},
        {"cp/cv 1", [](Aga8RootCheck& r) { r.heatCapacityRatio = 1.0; }, true},
        {"cp/cv below 1", [](Aga8RootCheck& r) { r.heatCapacityRatio = 0.9999; }, false},
        {"w2 0", [](Aga8RootCheck& r) { r.speedOfSoundSquared = 0.0; }, false},
        {"w 3000 m/s", [](Aga8RootCheck& r) { r.speedOfSoundSquared = 3000.0 * 3000.0; }, true},
        {"w above 3000 m/s", [](Aga8RootCheck& r) { r.speedOfSoundSquared = 3000.01 * 3000.01; },
         false},
        {"w 3000 m/s at 400 degC",
         [](Aga8RootCheck& r) {
             r.T = 673.15;
             r.speedOfSoundSquared = 3000.0 * 3000.0;
         },
         true},
        {"w on the bound grown with sqrt(T) at 800 K",
         [](Aga8RootCheck& r) {
             r.T = 800.0;
             r.speedOfSoundSquared = 3000.0 * 3000.0 * 800.0 / 673.15 * (1.0 - 1e-12);
         },
         true},
        {"w above that bound",
         [](Aga8RootCheck& r) {
             r.T = 800.0;
             r.speedOfSoundSquared = 3000.0 * 3000.0 * 800.0 / 673.15 * 1.0001;
         },
         false},
        {"D at the densest liquid", [](Aga8RootCheck& r) { r.D = r.densestLiquid; }, true},
        {"D above it", [](Aga8RootCheck& r) { r.D = r.densestLiquid * 1.0001; }, false},
        {"NaN Cv", [](Aga8RootCheck& r) { r.Cv = kNaN; }, false},
    };
    for (const Case& c : cases) {
        Aga8RootCheck root = GoodRoot();
        c.alter(root);
        EXPECT_EQ(IsAga8FluidState(root), c.stable) << c.what;
    }
}

TEST_F(Aga8FluidRootTest, TheDensestLiquidIsThatOfTheComponentsByVolume) {
    // Triple-point liquids with 15 % for compression: methane 28.15, ethane 21.67 mol/dm3.
    double methane[kAga8Components] = {1.0};
    EXPECT_NEAR(Aga8DensestLiquid(methane), 28.15 * 1.15, 1e-12);
    double half[kAga8Components] = {0.5, 0.0, 0.0, 0.5};
    EXPECT_NEAR(Aga8DensestLiquid(half), 1.15 / (0.5 / 28.15 + 0.5 / 21.67), 1e-12);
}

// States of the sweep at which the equation has roots but none is a fluid's: every DETAIL entry
// fails there, in both solve modes, and the independent evaluation finds no stable root either.
TEST_F(Aga8FluidRootTest, NoResultWhereNoRootIsAStableFluidState) {
    struct Case {
        const char* what;
        Composition21 gas;
        double p;
        double T;
    };
    const Case cases[] = {
        {"gas 1, -130 degC, 2800 bar (roots at 11.0, 15.0 and 30.0 mol/dm3)", kIsoGas1, 2800.0,
         143.15},
        {"gas 1, 150 K, 200 bar (artefact at 10.2 mol/dm3, Z 1.568)", kIsoGas1, 200.0, 150.0},
        {"gas 1, 150 K, 100 bar (artefact, Z 0.794)", kIsoGas1, 100.0, 150.0},
        {"gas 1, 150 K, 20 bar", kIsoGas1, 20.0, 150.0},
        {"ethane, -120 degC, 50 bar (root at 35.5 mol/dm3)", kEthane, 50.0, 153.15},
        {"CH4 90 / C2H6 10, -130 degC, 10 bar (cp/cv below 1)", kMethaneEthane, 10.0, 143.15},
        {"CH4 90 / C2H6 10, -130 degC, 13 bar", kMethaneEthane, 13.0, 143.15},
        {"CH4 90 / C2H6 10, -130 degC, 20 bar", kMethaneEthane, 20.0, 143.15},
        {"C2H6 90 / CH4 10, -130 degC, 2000 bar", kEthaneMethane, 2000.0, 143.15},
    };
    for (const Case& c : cases) {
        const IndependentDetail independent(c.gas);
        EXPECT_FALSE(independent.roots(c.p, c.T).empty()) << c.what;
        EXPECT_TRUE(independent.stableRoots(c.p, c.T).empty()) << c.what;
        for (uint8_t mode : kModes) {
            state = Aga8State{};
            EXPECT_EQ(Solve(c.gas, c.p, c.T, mode), 1) << c.what << ", mode " << int(mode);
            EXPECT_EQ(z, 1.0) << c.what;
        }
    }
    // Gas 1 at 400 degC and 1e6 bar: no root below a reduced density of 6, nor a result.
    EXPECT_TRUE(IndependentDetail(kIsoGas1).stableRoots(1e6, 673.15).empty());
    for (uint8_t mode : kModes) {
        state = Aga8State{};
        EXPECT_EQ(Solve(kIsoGas1, 1e6, 673.15, mode), 1);
    }
}

// Where the equation has a stable root the solve finds it, also where its own iteration ends on
// another root or on none (the dense liquid-like branch); mode 0 only up to 40 R T.
TEST_F(Aga8FluidRootTest, AStableRootIsFoundWhereTheIterationMissesIt) {
    struct Case {
        const char* what;
        Composition21 gas;
        double p;
        double T;
        bool mode0;  // inside the bracket of mode 0
    };
    const Case cases[] = {
        {"liquid ethane, -60 degC, 10 bar (Z 0.027: below any gas's Z)", kEthane, 10.0, 213.15,
         true},
        {"methane, -130 degC, 15.85 bar (compressed liquid)", kMethane, 15.85, 143.15, true},
        {"gas 1, 0 degC, 925 bar", kIsoGas1, 925.0, 273.15, false},
        {"gas 1, 300 K, 1000 bar", kIsoGas1, 1000.0, 300.0, false},
        {"heavy mixture, 300 K, 1400 bar", kHeavy, 1400.0, 300.0, false},
        {"C2H6 / CO2 50 / 50, -23 degC, 1400 bar", kEthaneCO2, 1400.0, 250.15, false},
        {"methane, -130 degC, 2800 bar", kMethane, 2800.0, 143.15, false},
    };
    for (const Case& c : cases) {
        const IndependentDetail independent(c.gas);
        const auto stable = independent.stableRoots(c.p, c.T);
        ASSERT_EQ(stable.size(), 1u) << c.what;
        for (uint8_t mode : kModes) {
            state = Aga8State{};
            const bool expected = mode == kAga8SolveNewton || c.mode0;
            EXPECT_EQ(Solve(c.gas, c.p, c.T, mode), expected ? 0 : 1) << c.what << " " << int(mode);
            if (expected) {
                EXPECT_NEAR(z, stable[0].Z, 1e-7 * stable[0].Z) << c.what << " " << int(mode);
                EXPECT_NEAR(state.D, stable[0].D, 1e-7 * stable[0].D) << c.what;
            }
        }
    }
    // Mode 0 fails above the ideal pressure at 40 mol/dm3 (40 R T: 997.7 bar at 300 K), mode 1
    // goes on.
    state = Aga8State{};
    EXPECT_EQ(Solve(kIsoGas1, 997.0, 300.0, kAga8SolveBracketed), 0);
    state = Aga8State{};
    EXPECT_EQ(Solve(kIsoGas1, 998.0, 300.0, kAga8SolveBracketed), 1);
}

// Pure hydrogen: its compressed fluid passes the densest liquid (43.9 mol/dm3) at -130 degC
// between 1280 and 1300 bar, and the equation's hydrogen term, which grows with T^6, leaves its
// isotherm no stable root at 400 degC between 100 and 115 bar. Solve mode 1 (mode 0 ends at 40 R
// T).
TEST_F(Aga8FluidRootTest, HydrogenHasAResultUpToItsEdges) {
    const Composition21 hydrogen = Gas({{7, 100.0}});
    struct Case {
        double T;
        double p;
        bool result;
    };
    const Case cases[] = {{143.15, 1280.0, true},
                          {143.15, 1300.0, false},
                          {673.15, 100.0, true},
                          {673.15, 115.0, false}};
    const IndependentDetail independent(hydrogen);
    for (const Case& c : cases) {
        state = Aga8State{};
        EXPECT_EQ(Solve(hydrogen, c.p, c.T, kAga8SolveNewton), c.result ? 0 : 1)
            << c.T << " K, " << c.p;
        EXPECT_EQ(independent.stableRoots(c.p, c.T).empty(), !c.result) << c.T << " K, " << c.p;
    }
}

TEST_F(Aga8FluidRootTest, TheSolveModeIsPartOfTheCacheKey) {
    // Gas 1 at 0 degC and 925 bar: mode 0 fails (above 40 R T), mode 1 gives 1.87494.
    ASSERT_EQ(Solve(kIsoGas1, 925.0, 273.15, kAga8SolveBracketed), 1);
    ASSERT_EQ(Solve(kIsoGas1, 925.0, 273.15, kAga8SolveNewton), 0);
    EXPECT_NEAR(z, 1.87494, 5e-6);
    // Methane at -130 degC and 2800 bar: mode 1's 7.61475 is not served to mode 0.
    state = Aga8State{};
    ASSERT_EQ(Solve(kMethane, 2800.0, 143.15, kAga8SolveNewton), 0);
    EXPECT_NEAR(z, 7.61475, 5e-6);
    EXPECT_EQ(Solve(kMethane, 2800.0, 143.15, kAga8SolveBracketed), 1);
    EXPECT_EQ(z, 1.0);
}

// The sweep: gases from pipeline quality to pure ethane, -130 to 400 degC, 0.01 to 2800 bar.
// Every valid result is a stable root of the independent evaluation; where it has one, mode 1
// gives one (mode 0 where p is inside its bracket); the properties at the root agree.
TEST_F(Aga8FluidRootTest, EveryResultIsAStableRootAndEveryStableRootIsFound) {
    const Composition21 gases[] = {kIsoGas1, kExampleGas21, kMethaneEthane,
                                   kEthane,  kHeavy,        kEthaneCO2};
    const double temperatures[] = {143.15, 150.0, 173.15, 213.15, 250.15, 300.0, 400.0, 673.15};
    const double pressures[] = {0.01, 1.0, 10.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2800.0};
    int stableStates = 0;
    for (const Composition21& gas : gases) {
        const IndependentDetail independent(gas);
        for (double T : temperatures) {
            for (double p : pressures) {
                const auto stable = independent.stableRoots(p, T);
                stableStates += stable.empty() ? 0 : 1;
                for (uint8_t mode : kModes) {
                    state = Aga8State{};
                    const uint8_t failed = Solve(gas, p, T, mode);
                    const bool inReach =
                        mode == kAga8SolveNewton || p * 0.1 < 40.0 * 0.00831451 * T;
                    EXPECT_EQ(failed == 0, !stable.empty() && inReach)
                        << p << " bar " << T << " K mode " << int(mode);
                    if (failed != 0) {
                        continue;
                    }
                    bool isStableRoot = false;
                    for (const auto& root : stable) {
                        isStableRoot |= std::fabs(root.Z - z) <= 1e-6 * root.Z;
                    }
                    EXPECT_TRUE(isStableRoot) << p << " bar " << T << " K mode " << int(mode);
                    double w = 0.0, kappa = 0.0, cpcv = 0.0;
                    Aga8Properties(state, &T, &state.D, &w, &kappa, &cpcv);
                    const auto root = independent.evaluate(T, state.D);
                    EXPECT_NEAR(w, std::sqrt(root.W2), 1e-5 * w) << p << " bar " << T << " K";
                    EXPECT_NEAR(cpcv, root.CpCv, 1e-5 * cpcv) << p << " bar " << T << " K";
                }
            }
        }
    }
    EXPECT_GT(stableStates, 0);
}

// The 1994-structure form: its root is judged as the others are, and where its 10-point rule
// does not resolve cv (dense heavy gases) it fails rather than give another speed of sound.
TEST_F(Aga8FluidRootTest, The1994FormFailsWhereItsRootOrItsQuadratureCannotHold) {
    auto data = std::make_unique<Aga8Detail1994Data>();
    struct Case {
        const char* what;
        Composition21 gas;
        double p;
        double T;
        int32_t status;
    };
    const Case cases[] = {
        {"gas 1, -130 degC, 2800 bar: root at 11.0 mol/dm3", kIsoGas1, 2800.0, 143.15,
         kAga8Detail1994NoFluidState},
        {"heavy mixture, 300 K, 1400 bar: cv 40 where the equation gives 168", kHeavy, 1400.0,
         300.0, kAga8Detail1994HeatCapacityUnresolved},
        {"C2H6 / CO2 50 / 50, -23 degC, 1400 bar", kEthaneCO2, 1400.0, 250.15,
         kAga8Detail1994HeatCapacityUnresolved},
        {"gas 1, 200 K, 1000 bar: k off by 3e-3", kIsoGas1, 1000.0, 200.0,
         kAga8Detail1994HeatCapacityUnresolved},
        {"gas 1, 0 degC, 925 bar: resolved", kIsoGas1, 925.0, 273.15, kAga8Detail1994Ok},
        {"example gas, 250 K, 5000 bar: k within 4e-5", kExampleGas21, 5000.0, 250.0,
         kAga8Detail1994Ok},
    };
    for (const Case& c : cases) {
        Aga8Detail1994Props(*data, 1.01325, 273.15, c.p, c.T, c.gas.data());
        EXPECT_EQ(data->result.status, c.status) << c.what;
        if (c.status == kAga8Detail1994Ok) {
            const IndependentDetail independent(c.gas);
            const auto root = independent.evaluate(c.T, data->result.Df);
            EXPECT_NEAR(data->result.w, std::sqrt(root.W2), 1e-4 * data->result.w) << c.what;
        }
    }
}

TEST_F(Aga8FluidRootTest, TheCalculatorGivesNoResultAtARootNoFluidHas) {
    auto calculator = std::make_unique<Aga8Calculator12>();
    FullGas gas{};
    for (int i = 0; i < kAga8Components; ++i) {
        gas[i] = kIsoGas1[i];
    }
    calculator->setComposition(gas.data());
    double Z = 0.0;
    // 150 K, 200 bar: its Newton iteration ends at 16.4 mol/dm3, where dP/dD is negative.
    EXPECT_EQ(calculator->solveDensity(200.0, 150.0, Z), 0);
    EXPECT_EQ(Z, 1.0);
    EXPECT_EQ(calculator->solveDensity(60.0, 270.0, Z), 1);
    EXPECT_NEAR(Z, 0.84053, 1e-5);
}

// The calculator's sweep, for gases of its twelve components: every result is at a root that the
// independent evaluation finds stable, with that root's Z and speed of sound. (Where it fails, its
// Newton iteration may also have run out of steps, so a failure is not judged here.)
TEST_F(Aga8FluidRootTest, EveryResultOfTheCalculatorIsAStableRoot) {
    const Composition21 gases[] = {kIsoGas1, kMethaneEthane, kEthane, kHeavy, kEthaneCO2};
    const double temperatures[] = {143.15, 150.0, 173.15, 213.15, 250.15, 300.0, 400.0, 673.15};
    const double pressures[] = {0.01, 1.0, 10.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2800.0};
    auto calculator = std::make_unique<Aga8Calculator12>();
    int results = 0;
    for (const Composition21& gas : gases) {
        const IndependentDetail independent(gas);
        FullGas full{};
        std::copy(gas.begin(), gas.end(), full.begin());
        calculator->setComposition(full.data());
        const double K = calculator->sizeParameter();
        for (double T : temperatures) {
            for (double p : pressures) {
                double Z = 0.0;
                const uint8_t ok = calculator->solveDensity(p, T, Z);
                double reducedDensity = 0.0;
                double derivative = 0.0;
                calculator->getResults(reducedDensity, derivative);
                const double D = reducedDensity / (K * K * K);
                const auto root = independent.evaluate(T, D);
                const double P = p * 100.0;  // kPa
                const double misfit = std::fabs(independent.pressure(T, D) - P) / P;
                if (ok == 0) {
                    continue;
                }
                ++results;
                EXPECT_TRUE(root.stable) << p << " bar " << T << " K";
                EXPECT_LT(misfit, 2e-6) << p << " bar " << T << " K";
                EXPECT_NEAR(Z, root.Z, 2e-6 * root.Z) << p << " bar " << T << " K";
                double kappa = 0.0;
                double w = 0.0;
                ASSERT_EQ(calculator->properties(T, Z, reducedDensity, derivative, kappa, w), 1);
                EXPECT_NEAR(w, std::sqrt(root.W2), 1e-5 * w) << p << " bar " << T << " K";
            }
        }
    }
    EXPECT_GT(results, 0);
}

}  // namespace
