// The DETAIL entries give a result only at a root that is a stable fluid state: the bounds of
// that judgement, the states at which the equation's roots describe no fluid, the search that
// finds a fluid's root where a solve mode's own iteration does not, the solve mode as part of
// the cache key, and a sweep against an independent evaluation of the equation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Aga10Properties.h"
#include "Aga8Calculator12.h"
#include "Aga8Detail.h"
#include "Aga8Detail1994.h"
#include "Aga8DetailInternal.h"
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
const Composition21 kCO2 = Gas({{2, 100.0}});
const Composition21 kHydrogen = Gas({{7, 100.0}});
const Composition21 kPropane = Gas({{4, 100.0}});
const Composition21 kWater = Gas({{5, 100.0}});
const Composition21 kHydrogenSulfide = Gas({{6, 100.0}});
const Composition21 kArgon = Gas({{20, 100.0}});
const Composition21 kMethaneDecane = Gas({{0, 90.0}, {18, 10.0}});
const Composition21 kMethaneHydrogen = Gas({{0, 50.0}, {7, 50.0}});
const Composition21 kCO2Methane = Gas({{2, 80.0}, {0, 20.0}});
const Composition21 kEthaneCO2Methane = Gas({{3, 70.0}, {2, 20.0}, {0, 10.0}});

// A root that passes every condition with room: the base of the bound cases.
Aga8RootCheck GoodRoot() {
    return {1.0, 1.0e4, 40.0, 30.0};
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
        {"Cv half the ideal", [](Aga8RootCheck& r) { r.Cv = 0.5 * r.idealCv; }, true},
        {"Cv below half", [](Aga8RootCheck& r) { r.Cv = 0.4999 * r.idealCv; }, false},
        {"Cv 1.5 R above half a small ideal Cv",
         [](Aga8RootCheck& r) {
             r.idealCv = 20.0;
             r.Cv = 1.5 * 8.31451;
         },
         true},
        {"Cv below 1.5 R, above half the ideal",
         [](Aga8RootCheck& r) {
             r.idealCv = 20.0;
             r.Cv = 1.4999 * 8.31451;
         },
         false},
        {"Cv 5 times the ideal at K3 D 2",
         [](Aga8RootCheck& r) {
             r.reducedDensity = 2.0;
             r.Cv = 5.0 * r.idealCv;
         },
         true},
        {"Cv above 5 times at K3 D 2",
         [](Aga8RootCheck& r) {
             r.reducedDensity = 2.0;
             r.Cv = 5.0001 * r.idealCv;
         },
         false},
        {"Cv above 5 times beyond K3 D 2",
         [](Aga8RootCheck& r) {
             r.reducedDensity = 2.0001;
             r.Cv = 5.0001 * r.idealCv;
         },
         true},
        {"Cv 15 times beyond K3 D 2",
         [](Aga8RootCheck& r) {
             r.reducedDensity = 3.0;
             r.Cv = 15.0 * r.idealCv;
         },
         true},
        {"Cv above 15 times beyond K3 D 2",
         [](Aga8RootCheck& r) {
             r.reducedDensity = 3.0;
             r.Cv = 15.0001 * r.idealCv;
         },
         false},
        {"NaN Cv", [](Aga8RootCheck& r) { r.Cv = kNaN; }, false},
        {"NaN dP/dD", [](Aga8RootCheck& r) { r.dPdD = kNaN; }, false},
    };
    for (const Case& c : cases) {
        Aga8RootCheck root = GoodRoot();
        c.alter(root);
        EXPECT_EQ(IsAga8FluidState(root), c.stable) << c.what;
    }
}

// The judgement from the residual Cv alone, where it skips the ideal part, decides as the full one.
TEST_F(Aga8FluidRootTest, TheJudgementWithoutTheIdealCvDecidesAsTheFullOne) {
    const double residuals[] = {-30.0, -12.0, -1e-9, 0.0,   10.0,  49.8,
                                49.9,  100.0, 174.6, 174.7, 400.0, 900.0};
    const double ideals[] = {1.5 * 8.31451, 20.0, 29.0, 60.0};
    const double reducedDensities[] = {0.5, 2.0, 3.0};
    for (double residual : residuals) {
        for (double ideal : ideals) {
            for (double rho : reducedDensities) {
                int idealCalls = 0;
                const bool quick = IsAga8StableRoot({rho, 1.0, residual}, [&]() {
                    ++idealCalls;
                    return ideal;
                });
                EXPECT_EQ(quick, IsAga8FluidState({rho, 1.0, ideal + residual, ideal}))
                    << residual << " " << ideal << " " << rho;
                const double quickEnd = (rho <= 2.0 ? 4.0 : 14.0) * 1.5 * 8.31451;
                EXPECT_EQ(idealCalls, residual >= 0.0 && residual <= quickEnd ? 0 : 1)
                    << residual << " " << rho;
            }
        }
    }
    EXPECT_FALSE(IsAga8StableRoot({1.0, 0.0, 1.0}, []() { return 30.0; }));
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
        {"example gas, -130 degC, 1.1 bar (Z 1.0013, Cv 0.022 times the ideal)", kExampleGas21, 1.1,
         143.15},
        {"gas 1, -95 degC, 40 bar (Z 0.2253 with Cv 7.4 times the ideal at K3 D 1.2, Z 0.1443 with "
         "Cv 0.06 times it)",
         kIsoGas1, 40.0, 178.15},
        {"CH4 90 / n-C10H22 10, 362 K (1.41 U), 500 bar: the single root has Cv 0.40 times the "
         "ideal",
         kMethaneDecane, 500.0, 362.0},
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

// Where the equation has a fluid's root both solve modes give the stable phase, also where the
// mode's own iteration ends on another root or on none (the dense liquid-like branch) and, in
// mode 0, beyond its bracket (above 40 R T).
TEST_F(Aga8FluidRootTest, BothModesGiveTheStablePhase) {
    struct Case {
        const char* what;
        Composition21 gas;
        double p;
        double T;
    };
    const Case cases[] = {
        {"liquid ethane, -60 degC, 10 bar (Z 0.027: below any gas's Z)", kEthane, 10.0, 213.15},
        {"methane, -130 degC, 15.85 bar (compressed liquid)", kMethane, 15.85, 143.15},
        {"gas 1, 0 degC, 925 bar (above 40 R T)", kIsoGas1, 925.0, 273.15},
        {"gas 1, 300 K, 1000 bar", kIsoGas1, 1000.0, 300.0},
        {"heavy mixture, 40 degC, 100 bar (roots with Cv 1.02 and 14.5 times the ideal)", kHeavy,
         100.0, 313.15},
        {"C2H6 / CO2 50 / 50, -23 degC, 1400 bar", kEthaneCO2, 1400.0, 250.15},
        {"CO2, 250 K, 1400 bar (Cv 9.8 times the ideal at K3 D 3.0)", kCO2, 1400.0, 250.0},
        {"CO2, 250 K, 2800 bar", kCO2, 2800.0, 250.0},
        {"hydrogen, 300 K, 2800 bar (denser than its triple-point liquid)", kHydrogen, 2800.0,
         300.0},
        {"hydrogen, 400 K, 2000 bar (3009 m/s)", kHydrogen, 2000.0, 400.0},
        {"methane, -130 degC, 2800 bar", kMethane, 2800.0, 143.15},
        {"methane, 180 K, 34 bar (liquid Z 0.128584; a metastable gas root at Z 0.5355)", kMethane,
         34.0, 180.0},
        {"methane, 180 K, 32 bar (gas Z 0.597278; a metastable liquid root at Z 0.1221)", kMethane,
         32.0, 180.0},
    };
    for (const Case& c : cases) {
        IndependentDetail::Root expected{};
        ASSERT_TRUE(IndependentDetail(c.gas).stablePhase(c.p, c.T, expected)) << c.what;
        for (uint8_t mode : kModes) {
            state = Aga8State{};
            EXPECT_EQ(Solve(c.gas, c.p, c.T, mode), 0) << c.what << " " << int(mode);
            EXPECT_NEAR(z, expected.Z, 1e-7 * expected.Z) << c.what << " " << int(mode);
            EXPECT_NEAR(state.D, expected.D, 1e-7 * expected.D) << c.what;
        }
    }
}

// The values these states publish, against the independent evaluation's stable phase above.
TEST_F(Aga8FluidRootTest, TheStatesOfTheRulesGiveTheirValues) {
    struct Case {
        Composition21 gas;
        double p;
        double T;
        double Z;
    };
    const Case cases[] = {
        {kIsoGas1, 925.0, 273.15, 1.874942068},
        {kHydrogen, 2800.0, 300.0, 2.535978},
        {kHeavy, 100.0, 313.15, 0.3282305},
    };
    for (const Case& c : cases) {
        for (uint8_t mode : kModes) {
            state = Aga8State{};
            ASSERT_EQ(Solve(c.gas, c.p, c.T, mode), 0);
            EXPECT_NEAR(z, c.Z, 1e-6 * c.Z) << c.p << " bar " << c.T << " K " << int(mode);
        }
    }
}

// Along 40 degC the heavy mixture's isotherm holds a gas branch, a branch of the low-temperature
// terms near K3 D = 1 (Cv 5 to 15 times the ideal) and the liquid-like branch: both modes give the
// stable phase at every pressure, and no result where only the middle branch has a root.
TEST_F(Aga8FluidRootTest, BothModesFollowTheStablePhaseAlongAnIsotherm) {
    const IndependentDetail independent(kHeavy);
    int results = 0;
    for (double p = 20.0; p <= 120.0; p += 2.5) {
        IndependentDetail::Root expected{};
        const bool has = independent.stablePhase(p, 313.15, expected);
        results += has ? 1 : 0;
        for (uint8_t mode : kModes) {
            state = Aga8State{};
            EXPECT_EQ(Solve(kHeavy, p, 313.15, mode), has ? 0 : 1) << p << " bar " << int(mode);
            if (has) {
                EXPECT_NEAR(z, expected.Z, 1e-7 * expected.Z) << p << " bar " << int(mode);
            }
        }
    }
    EXPECT_GT(results, 10);
    EXPECT_LT(results, 41);
}

// Pure hydrogen: its compressed fluid has a result at -130 degC up to 2800 bar, and the
// equation's hydrogen terms, which grow with T^6 and T^13, give its isotherm no fluid's root at
// 400 degC from about 110 bar.
TEST_F(Aga8FluidRootTest, HydrogenHasAResultUpToItsEdges) {
    struct Case {
        double T;
        double p;
        bool result;
    };
    const Case cases[] = {{143.15, 1300.0, true},
                          {143.15, 2800.0, true},
                          {673.15, 100.0, true},
                          {673.15, 115.0, false}};
    const IndependentDetail independent(kHydrogen);
    for (const Case& c : cases) {
        IndependentDetail::Root expected{};
        EXPECT_EQ(independent.stablePhase(c.p, c.T, expected), c.result) << c.T << " K, " << c.p;
        for (uint8_t mode : kModes) {
            state = Aga8State{};
            EXPECT_EQ(Solve(kHydrogen, c.p, c.T, mode), c.result ? 0 : 1)
                << c.T << " K, " << c.p << " mode " << int(mode);
        }
    }
}

TEST_F(Aga8FluidRootTest, TheSolveModeIsPartOfTheCacheKey) {
    uint8_t recalculated = 0;
    ASSERT_EQ(Aga8ZDensity(state, 925.0, 273.15, kIsoGas1.data(), &z, flags, 0, kAga8SolveBracketed,
                           &recalculated),
              0);
    EXPECT_EQ(recalculated, 1);
    recalculated = 0;
    ASSERT_EQ(Aga8ZDensity(state, 925.0, 273.15, kIsoGas1.data(), &z, flags, 0, kAga8SolveBracketed,
                           &recalculated),
              0);
    EXPECT_EQ(recalculated, 0);
    ASSERT_EQ(Aga8ZDensity(state, 925.0, 273.15, kIsoGas1.data(), &z, flags, 0, kAga8SolveNewton,
                           &recalculated),
              0);
    EXPECT_EQ(recalculated, 1);
    EXPECT_NEAR(z, 1.874942068, 2e-9);
}

// Where an isotherm has a single root (from 1.4 U, without hydrogen's high-temperature terms) it
// rises monotonically up to the reduced density the search covers: the independent evaluation's
// dP/dD is positive at every step of its scan, for gases from hydrogen to water and decane.
TEST_F(Aga8FluidRootTest, FromOnePointFourUTheIsothermRisesMonotonically) {
    const Composition21 gases[] = {kIsoGas1,       kExampleGas21,   kMethane,         kEthane,
                                   kPropane,       kHeavy,          kEthaneCO2,       kCO2,
                                   kHydrogen,      kWater,          kHydrogenSulfide, kArgon,
                                   kMethaneDecane, kMethaneHydrogen};
    int checked = 0;
    for (const Composition21& gas : gases) {
        const IndependentDetail independent(gas);
        const double U = independent.energyParameter();
        const double K3 = independent.sizeCubed();
        for (double ratio = 1.4; ratio <= 6.0; ratio *= 1.07) {
            const double T = ratio * U;
            if (T < 143.15 || T > 900.0) {
                continue;
            }
            state = Aga8State{};
            ASSERT_EQ(Solve(gas, 1.0, T, kAga8SolveNewton), 0) << T;
            if (!Aga8HasSingleRoot(state, T)) {
                continue;
            }
            ++checked;
            for (double rho = 0.01; rho <= kAga8ScanReducedDensity; rho += 0.01) {
                ASSERT_GT(independent.evaluate(T, rho / K3).dPdD, 0.0)
                    << "U " << U << " T " << T << " K3 D " << rho;
            }
        }
    }
    EXPECT_GT(checked, 100);
    // Hydrogen's terms end the single-root isotherms at about 45 degC for pure hydrogen.
    state = Aga8State{};
    ASSERT_EQ(Solve(kHydrogen, 1.0, 310.0, kAga8SolveNewton), 0);
    EXPECT_TRUE(Aga8HasSingleRoot(state, 310.0));
    ASSERT_EQ(Solve(kHydrogen, 1.0, 330.0, kAga8SolveNewton), 0);
    EXPECT_FALSE(Aga8HasSingleRoot(state, 330.0));
}

// The sweep: gases from pipeline quality to pure ethane, -130 to 400 degC, 0.01 to 2800 bar.
// Both modes give a result exactly where the independent evaluation has a stable phase, and it is
// that root, with its speed of sound and cp/cv.
TEST_F(Aga8FluidRootTest, EveryResultIsTheStablePhaseAndEveryStablePhaseIsFound) {
    const Composition21 gases[] = {kIsoGas1, kExampleGas21, kMethaneEthane,
                                   kEthane,  kHeavy,        kEthaneCO2};
    const double temperatures[] = {143.15, 150.0, 173.15, 213.15, 250.15, 300.0, 400.0, 673.15};
    const double pressures[] = {0.01, 1.0, 10.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2800.0};
    int stableStates = 0;
    for (const Composition21& gas : gases) {
        const IndependentDetail independent(gas);
        for (double T : temperatures) {
            for (double p : pressures) {
                IndependentDetail::Root expected{};
                const bool has = independent.stablePhase(p, T, expected);
                stableStates += has ? 1 : 0;
                for (uint8_t mode : kModes) {
                    state = Aga8State{};
                    const uint8_t failed = Solve(gas, p, T, mode);
                    EXPECT_EQ(failed == 0, has) << p << " bar " << T << " K mode " << int(mode);
                    if (failed != 0 || !has) {
                        continue;
                    }
                    EXPECT_NEAR(z, expected.Z, 1e-6 * expected.Z)
                        << p << " bar " << T << " K mode " << int(mode);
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
    // 150 K, 200 bar: no root of the isotherm is a fluid's (its Newton iteration would end at
    // 16.4 mol/dm3, where dP/dD is negative).
    EXPECT_EQ(calculator->solveDensity(200.0, 150.0, Z), 0);
    EXPECT_EQ(Z, 1.0);
    EXPECT_EQ(calculator->solveDensity(60.0, 270.0, Z), 1);
    EXPECT_NEAR(Z, 0.84053, 1e-5);
}

// The calculator's sweep, for gases of its twelve components: it gives a result exactly where the
// independent evaluation has a stable phase, at that root, with its Z and speed of sound; and over
// dense ethane and CO2 mixtures at 0 to 60 degC up to 120 bar it gives a result wherever DETAIL
// does, with DETAIL's Z.
TEST_F(Aga8FluidRootTest, TheCalculatorGivesTheStablePhaseWhereDetailDoes) {
    const Composition21 gases[] = {kIsoGas1,   kMethane, kMethaneEthane, kEthane,          kHeavy,
                                   kEthaneCO2, kCO2,     kCO2Methane,    kEthaneCO2Methane};
    struct Grid {
        std::vector<double> temperatures;
        std::vector<double> pressures;
    };
    std::vector<double> sweepPressures;
    for (double p = 5.0; p <= 120.0; p += 5.0) {
        sweepPressures.push_back(p);
    }
    const Grid grids[] = {
        {{143.15, 150.0, 173.15, 213.15, 250.15, 300.0, 400.0, 673.15},
         {0.01, 1.0, 10.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2800.0}},
        {{273.15, 283.15, 293.15, 303.15, 313.15, 323.15, 333.15}, sweepPressures},
    };
    auto calculator = std::make_unique<Aga8Calculator12>();
    int results = 0;
    for (const Composition21& gas : gases) {
        const IndependentDetail independent(gas);
        FullGas full{};
        std::copy(gas.begin(), gas.end(), full.begin());
        calculator->setComposition(full.data());
        const double K = calculator->sizeParameter();
        for (const Grid& grid : grids) {
            for (double T : grid.temperatures) {
                for (double p : grid.pressures) {
                    IndependentDetail::Root expected{};
                    const bool has = independent.stablePhase(p, T, expected);
                    double Z = 0.0;
                    const uint8_t ok = calculator->solveDensity(p, T, Z);
                    state = Aga8State{};
                    const uint8_t detailFailed = Solve(gas, p, T, kAga8SolveNewton);
                    ASSERT_EQ(ok == 1, has) << gas[0] << " " << p << " bar " << T << " K";
                    ASSERT_EQ(ok == 1, detailFailed == 0) << p << " bar " << T << " K";
                    if (ok == 0) {
                        continue;
                    }
                    ++results;
                    EXPECT_NEAR(Z, expected.Z, 2e-6 * expected.Z) << p << " bar " << T << " K";
                    EXPECT_NEAR(Z, z, 2e-6 * z) << p << " bar " << T << " K";
                    double reducedDensity = 0.0;
                    double derivative = 0.0;
                    calculator->getResults(reducedDensity, derivative);
                    const auto root = independent.evaluate(T, reducedDensity / (K * K * K));
                    double kappa = 0.0;
                    double w = 0.0;
                    ASSERT_EQ(calculator->properties(T, Z, reducedDensity, derivative, kappa, w),
                              1);
                    EXPECT_NEAR(w, std::sqrt(root.W2), 1e-5 * w) << p << " bar " << T << " K";
                }
            }
        }
    }
    EXPECT_GT(results, 100);
}

}  // namespace
