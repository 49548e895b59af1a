// A root of the DETAIL equation is judged exactly only where the bounds that a solve forms once
// per temperature leave it in doubt: the bounds must never accept a density the exact judgement
// rejects, and the floor of the ideal-gas Cv they rest on must hold at every temperature. The
// 12-component calculator rests on the same bounds; its status must follow DETAIL's for the
// mixtures whose roots the judgement rejects at gas densities. The half powers of the temperature
// terms are checked against std::pow.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Aga8Calculator12.h"
#include "Aga8Detail.h"
#include "Aga8DetailInternal.h"
#include "GasTestCompositions.h"
#include "TestGases.h"
#include "tables/aga8_detail_constants.h"

namespace {

Composition21 Gas(std::initializer_list<std::pair<int, double>> parts) {
    Composition21 gas{};
    for (const auto& part : parts) {
        gas[part.first] = part.second;
    }
    return gas;
}

// Natural gases, whose gas states the bounds accept, and mixtures whose roots the judgement
// rejects at gas densities: a monatomic gas's Cv falls just below 1.5 R, nonane in nitrogen at
// 10 degC and the hydrogen and helium mixtures at -130 degC bend the gas branch.
const Composition21 kGases[] = {
    kIsoGas1,
    kExampleGas21,
    kMethane,
    Gas({{0, 79.5}, {1, 0.5}, {2, 1.0}, {3, 12.0}, {4, 5.0}, {10, 0.8}, {11, 0.8}, {12, 0.2}}),
    Gas({{2, 100.0}}),
    Gas({{5, 100.0}}),
    Gas({{19, 100.0}}),
    Gas({{20, 100.0}}),
    Gas({{19, 50.0}, {20, 50.0}}),
    Gas({{1, 90.0}, {17, 10.0}}),
    Gas({{1, 90.0}, {18, 10.0}}),
    Gas({{2, 10.0}, {7, 90.0}}),
    Gas({{2, 10.0}, {19, 90.0}}),
    Gas({{0, 90.0}, {18, 10.0}}),
    Gas({{14, 100.0}}),
    Gas({{18, 100.0}}),
};

class Aga8RootBoundsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { InitPropertyTablesForTest(); }

    // Stores the gas's mixture and temperature terms at T in `state`.
    static void TakeGasAt(Aga8State& state, const Composition21& gas, double T) {
        Aga8RangeFlags flags{};
        double z = 0.0;
        Aga8ZDensity(state, 1.0, T, gas.data(), &z, flags, 0, kAga8SolveNewton, nullptr);
    }
};

TEST_F(Aga8RootBoundsTest, BoundsHoldAndAcceptNoDensityTheJudgementRejects) {
    int accepted = 0;
    int rejectedByJudgement = 0;
    for (const Composition21& gas : kGases) {
        auto state = std::make_unique<Aga8State>();
        for (double T = 143.15; T <= 673.15; T += 10.0) {
            TakeGasAt(*state, gas, T);
            ASSERT_EQ(state->compositionFailed, 0);
            Aga8DensityTerms terms;
            Aga8DensityTermsOf(*state, terms);
            Aga8TemperatureSecondTerms(*state);
            for (double rho = 0.0025; rho <= 1.0; rho += 0.0025) {
                const Aga8DensityPowers powers = Aga8PowersAt(state->K3, rho / state->K3);
                const double Z = Aga8ZAtDensity(terms, powers);
                const Aga8BoundedRoot bounds = Aga8BoundsAt(*state, powers, Z);
                Aga8ReducedDerivatives exact{};
                Aga8RootDerivatives(*state, terms, powers, Z, exact);
                const double dPdD = 1.0 + 2.0 * exact.first + exact.second;  // over RT
                const double residualCv = -kAga8GasConstant * exact.temperatureSecond;
                const double slack = 1e-9 * (1.0 + std::fabs(dPdD) + std::fabs(residualCv));
                ASSERT_LE(bounds.lowestDPdD, dPdD + slack)
                    << "gas " << (&gas - kGases) << ", " << T << " K, K3 D " << rho;
                ASSERT_GE(bounds.residualCvBound, std::fabs(residualCv) - slack)
                    << "gas " << (&gas - kGases) << ", " << T << " K, K3 D " << rho;
                const bool bounded = IsAga8FluidWithinBounds(bounds);
                const bool judged = Aga8IsFluidRoot(*state, terms, T, powers, Z);
                accepted += bounded ? 1 : 0;
                rejectedByJudgement += judged ? 0 : 1;
                ASSERT_TRUE(!bounded || judged)
                    << "gas " << (&gas - kGases) << ", " << T << " K, K3 D " << rho;
            }
        }
    }
    // Both outcomes occur: the check above is not empty on either side.
    EXPECT_GT(accepted, 10000);
    EXPECT_GT(rejectedByJudgement, 1000);
}

// Each condition of IsAga8FluidWithinBounds at its edge, from a root that passes them all.
TEST(Aga8BoundedRootTest, EachConditionAtItsEdge) {
    const Aga8BoundedRoot passing{0.5, 0.5, 5.0, 25.0};
    const struct {
        const char* what;
        Aga8BoundedRoot root;
        bool accepted;
    } cases[] = {
        {"all conditions with room", passing, true},
        {"reduced density at the limit", {1.0, 0.5, 5.0, 25.0}, true},
        {"reduced density beyond the limit", {1.0001, 0.5, 5.0, 25.0}, false},
        {"dP/dD bound above the margin", {0.5, 2e-6, 5.0, 25.0}, true},
        {"dP/dD bound within the margin", {0.5, 1e-6, 5.0, 25.0}, false},
        {"dP/dD bound negative", {0.5, -0.1, 5.0, 25.0}, false},
        {"residual bound just below half the floor", {0.5, 0.5, 12.49, 25.0}, true},
        {"residual bound just above half the floor", {0.5, 0.5, 12.51, 25.0}, false},
        {"floor less the bound just above 1.5 R", {0.5, 0.5, 7.5, 20.0}, true},
        {"floor less the bound just below 1.5 R", {0.5, 0.5, 7.6, 20.0}, false},
        {"monatomic floor with any residual", {0.5, 0.5, 1e-6, kAga8LowestIdealCv}, false},
        {"NaN residual bound", {0.5, 0.5, std::nan(""), 25.0}, false},
        {"NaN dP/dD bound", {0.5, std::nan(""), 5.0, 25.0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsAga8FluidWithinBounds(c.root), c.accepted) << c.what;
    }
}

TEST_F(Aga8RootBoundsTest, NaturalGasStatesAreAcceptedByTheBounds) {
    // ISO 12213-2 gas 1 at -10 to 60 degC up to 64 bar: the exact judgement is left out at every
    // state (at higher pressures the bounds widen and the judgement decides).
    auto state = std::make_unique<Aga8State>();
    Aga8RangeFlags flags{};
    for (double T = 263.15; T <= 333.15; T += 10.0) {
        for (double p = 1.0; p <= 64.0; p += 7.0) {
            double z = 0.0;
            ASSERT_EQ(Aga8ZDensity(*state, p, T, kIsoGas1.data(), &z, flags, 0, kAga8SolveBracketed,
                                   nullptr),
                      0);
            const Aga8DensityPowers powers = Aga8PowersAt(state->K3, state->D);
            EXPECT_TRUE(IsAga8FluidWithinBounds(Aga8BoundsAt(*state, powers, z)))
                << p << " bar " << T << " K";
        }
    }
}

TEST_F(Aga8RootBoundsTest, IdealCvFloorHoldsAtEveryTemperature) {
    for (int i = 0; i < kAga8Components; ++i) {
        double x[kAga8Components] = {};
        x[i] = 1.0;
        const double floor = gAga8Setup.idealCvFloor[i];
        EXPECT_GE(floor, kAga8LowestIdealCv * (1.0 - 1e-9)) << "component " << i;
        for (double T = kAga8LowestTemperature; T <= 3000.0; T += 0.5) {
            ASSERT_GE(Aga8IdealCv(T, x), floor) << "component " << i << " at " << T << " K";
        }
    }
}

TEST_F(Aga8RootBoundsTest, TheCalculatorFailsWhereDetailsJudgementRejectsTheRoot) {
    // Mixtures of the calculator's components whose roots the judgement rejects at gas densities
    // (helium's Cv below 1.5 R, the bent gas branch of hydrogen and helium with CO2 at -130 degC),
    // and a natural gas: the calculator's status is DETAIL's at every state.
    const Composition21 gases[] = {Gas({{19, 100.0}}), Gas({{2, 10.0}, {7, 90.0}}),
                                   Gas({{2, 10.0}, {19, 90.0}}), kIsoGas1};
    auto calculator = std::make_unique<Aga8Calculator12>();
    int failures = 0;
    int results = 0;
    for (const Composition21& gas : gases) {
        FullGas full{};
        std::copy(gas.begin(), gas.end(), full.begin());
        calculator->setComposition(full.data());
        for (double T : {143.15, 150.0, 173.15, 223.15, 293.15, 373.15, 473.15}) {
            for (double p : {0.5, 2.0, 10.0, 40.0, 100.0, 200.0, 400.0}) {
                auto state = std::make_unique<Aga8State>();
                Aga8RangeFlags flags{};
                double z = 0.0;
                const uint8_t detailFailed =
                    Aga8ZDensity(*state, p, T, gas.data(), &z, flags, 0, kAga8SolveNewton, nullptr);
                double Z = 0.0;
                const uint8_t solved = calculator->solveDensity(p, T, Z);
                ASSERT_EQ(solved == 1, detailFailed == 0)
                    << "gas " << (&gas - gases) << ", " << p << " bar " << T << " K";
                failures += solved == 1 ? 0 : 1;
                results += solved == 1 ? 1 : 0;
            }
        }
    }
    EXPECT_GT(failures, 20);
    EXPECT_GT(results, 100);
}

TEST(Aga8HalfPowers, FourChainsGivePowersOfTheRoot) {
    for (double x : {143.15, 288.15, 673.15, 1.0 / 143.15, 1.0 / 673.15, 4.0}) {
        const double root = std::sqrt(x);
        double powers[kAga8HalfPowers];
        FillHalfPowers(root, powers);
        for (int k = 0; k < kAga8HalfPowers; ++k) {
            EXPECT_NEAR(powers[k], std::pow(root, k), 1e-14 * std::pow(root, k))
                << x << "^(" << k << "/2)";
        }
        // A partial fill writes up to its last power and leaves the rest.
        for (int last : {0, 1, 2, 3, 4, 5, 7, 26, 45}) {
            double partial[kAga8HalfPowers];
            for (double& value : partial) {
                value = -1.0;
            }
            FillHalfPowers(root, partial, last);
            for (int k = 0; k < kAga8HalfPowers; ++k) {
                EXPECT_EQ(partial[k], k <= last ? powers[k] : -1.0)
                    << "last " << last << " k " << k;
            }
        }
    }
}

}  // namespace
