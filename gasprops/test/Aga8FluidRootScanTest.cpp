// The scan along an isotherm that finds a fluid's root where a solve mode's own iteration does not:
// its step must be fine enough for the narrow windows in which the equation's pressure dips below
// the target and rises through it again. A dense heavy mixture (C2H6 78, C3H8 12, n-C4H10 6,
// n-C5H12 4 mol-%) near 25 and 30 degC has its one stable root about 0.2 mol/dm3 beyond an
// unstable one (independent evaluation of the equation); a scan ten times coarser steps over
// both and fails.
#include <gtest/gtest.h>

#include "Aga8Detail.h"
#include "GasTestCompositions.h"
#include "IndependentDetail.h"
#include "TestGases.h"

namespace {

TEST(Aga8FluidRootScan, FindsTheStableRootInANarrowWindow) {
    InitPropertyTablesForTest();
    Composition21 heavy{};
    heavy[3] = 78.0;
    heavy[4] = 12.0;
    heavy[11] = 6.0;
    heavy[13] = 4.0;
    const IndependentDetail independent(heavy);
    const struct {
        double p;  // bar
        double T;  // K
    } states[] = {{42.0, 298.15}, {43.0, 298.15}, {53.0, 303.15}, {54.0, 303.15}};
    for (const auto& s : states) {
        const std::vector<IndependentDetail::Root> stable = independent.stableRoots(s.p, s.T);
        ASSERT_EQ(stable.size(), 1u) << s.p << " bar " << s.T << " K";
        for (const uint8_t mode : {kAga8SolveBracketed, kAga8SolveNewton}) {
            Aga8State state{};
            Aga8RangeFlags flags{};
            double z = -1.0;
            EXPECT_EQ(Aga8ZDensity(state, s.p, s.T, heavy.data(), &z, flags, 0, mode, nullptr), 0)
                << s.p << " bar " << s.T << " K, mode " << int{mode};
            EXPECT_NEAR(z, stable[0].Z, 1e-8) << s.p << " bar " << s.T << " K, mode " << int{mode};
        }
    }
}

}  // namespace
