// What the three implementations of the AGA8 DETAIL equation share besides the tables: the
// component and term counts (taken from the tables that define them) and the table of half
// powers from which each forms its temperature and mixture powers. Each solver body stays in its
// own implementation.
#pragma once

#include "tables/aga8_detail_table4_terms.h"
#include "tables/aga8_detail_table5_components.h"

inline constexpr int kAga8Components = kAga8ComponentCount;  // 21, AGA8 order
inline constexpr int kAga8Terms = kAga8DetailTermCount;      // 58 terms of the equation
inline constexpr int kAga8VirialTerms = 18;                  // terms 1 to 18 carry the B part
inline constexpr int kAga8HalfPowers = 47;                   // (sqrt x)^k for k = 0 to 46

// Lower end of the DETAIL equation's range of application, K: AGA Report No. 8 quotes its widest
// range of application as about -130 degC to 400 degC at pressures up to 280 MPa. Below it the
// temperature terms (down to T^-23) describe no gas; all three implementations fail there.
inline constexpr double kAga8LowestTemperature = 143.15;  // -130 degC

// Whether T (K) is not below the range of application. -130 degC as a user writes it reaches the
// equations as 143.14999999999998 K: a nanokelvin below the bound still counts as at it.
inline bool IsAga8TemperatureInRange(double T) {
    return T >= kAga8LowestTemperature - 1e-9;
}

// powers[k] = root^k for k = 0 to 46 by repeated multiplication; with root = sqrt(x) these are
// the half powers x^(k/2) that the exponents u_n (multiples of 0.5 up to 23) need.
inline void FillHalfPowers(double root, double (&powers)[kAga8HalfPowers]) {
    powers[0] = 1.0;
    for (int k = 1; k < kAga8HalfPowers; ++k) {
        powers[k] = powers[k - 1] * root;
    }
}

// The same values for k = 0 to last only (last below kAga8HalfPowers); the rest is left as it is.
inline void FillHalfPowers(double root, double (&powers)[kAga8HalfPowers], int last) {
    powers[0] = 1.0;
    for (int k = 1; k <= last; ++k) {
        powers[k] = powers[k - 1] * root;
    }
}

// A root of the DETAIL equation is a result only where it is a stable state of a fluid. Below
// its critical temperature an isotherm of the equation rises from zero density, falls (the
// two-phase loop), and its low-temperature terms (down to T^-23) then raise one or more steep
// branches near a reduced density K^3 D of 1 and above 5 before the dense branch: their roots
// rise with density but carry heat capacities 25 to 1e9 times the gas's ideal one and speeds of
// sound up to 1e6 m/s. The conditions below separate them from every gas and dense-fluid root of
// the range (-130 to 400 degC, up to 2800 bar), whose speed of sound stays below about 2500 m/s
// and whose heat capacity stays below 14 times the ideal one.
// The speed-of-sound bound holds up to the range's 400 degC; above, it grows with the square root
// of T as an ideal gas's speed of sound does.
inline constexpr double kAga8MaxFluidSpeedOfSound = 3000.0;     // m/s
inline constexpr double kAga8HighestRangeTemperature = 673.15;  // K
inline constexpr double kAga8MaxHeatCapacityToIdeal = 15.0;     // Cv over the ideal-gas Cv
// Molar density of each component's densest liquid, mol/dm3 (AGA8 order): the saturated liquid
// at the triple point (He: at the lambda point), times kAga8LiquidCompression for the
// compression up to 280 MPa; a mixture's is the mole-fraction mean of the molar volumes.
inline constexpr double kAga8TriplePointLiquidDensity[kAga8Components] = {
    28.15, 30.96, 26.80, 21.67, 16.63, 55.50, 29.12, 38.20, 30.33, 40.82, 12.74,
    12.65, 10.93, 10.57, 8.83,  7.77,  6.69,  6.05,  5.41,  36.50, 35.47};
inline constexpr double kAga8LiquidCompression = 1.15;

// What a root is judged by: its temperature (K), its molar density with the mixture's densest
// liquid (mol/dm3), dP/dD (any unit), the isochoric heat capacity with its ideal-gas part (J/(mol
// K)), cp/cv and the squared speed of sound (m2/s2).
struct Aga8RootCheck {
    double T;
    double D;
    double densestLiquid;
    double dPdD;
    double Cv;
    double idealCv;
    double heatCapacityRatio;
    double speedOfSoundSquared;
};

// Whether the root is a stable fluid state: dP/dD above 0, Cv above 0 and at most
// kAga8MaxHeatCapacityToIdeal times its ideal-gas part, cp/cv not below 1, a squared speed of
// sound above 0 and at most kAga8MaxFluidSpeedOfSound squared (scaled above
// kAga8HighestRangeTemperature), and a density not above the mixture's densest liquid. NaN
// anywhere fails.
inline bool IsAga8FluidState(const Aga8RootCheck& root) {
    const double temperatureScale =
        root.T > kAga8HighestRangeTemperature ? root.T / kAga8HighestRangeTemperature : 1.0;
    return root.dPdD > 0.0 && root.Cv > 0.0 &&
           root.Cv <= kAga8MaxHeatCapacityToIdeal * root.idealCv && root.heatCapacityRatio >= 1.0 &&
           root.speedOfSoundSquared > 0.0 &&
           root.speedOfSoundSquared <=
               kAga8MaxFluidSpeedOfSound * kAga8MaxFluidSpeedOfSound * temperatureScale &&
           root.D <= root.densestLiquid;
}

// The densest liquid of a mixture (mol/dm3) from its mole fractions x (AGA8 order, summing to 1).
inline double Aga8DensestLiquid(const double* x) {
    double volume = 0.0;
    for (int i = 0; i < kAga8Components; ++i) {
        if (x[i] > 0.0) {
            volume += x[i] / kAga8TriplePointLiquidDensity[i];
        }
    }
    return kAga8LiquidCompression / volume;
}

// Ideal-gas Cv of a monatomic gas, J/(mol K) (1.5 R with the equation's R): no component has less.
inline constexpr double kAga8LowestIdealCv = 1.5 * 8.31451;

// What the residual part of the equation gives at a root: T (K), D (mol/dm3), dP/dD (J/mol),
// Cp - Cv and the residual Cv (J/(mol K)), the molar mass (g/mol).
struct Aga8ResidualRoot {
    double T;
    double D;
    double dPdD;
    double CpMinusCv;
    double residualCv;
    double M;
};

// IsAga8FluidState of a root whose ideal-gas Cv `idealCv()` gives (J/(mol K)); idealCv is called
// only where the ideal-gas Cv of a monatomic gas, the lowest any mixture has, does not decide (for
// the gas states of the ranges it does).
template <typename IdealCv>
bool IsAga8StableRoot(const Aga8ResidualRoot& root, double densestLiquid, IdealCv idealCv) {
    if (!(root.dPdD > 0.0)) {
        return false;
    }
    const double lowestCv = kAga8LowestIdealCv + root.residualCv;
    if (root.residualCv <= (kAga8MaxHeatCapacityToIdeal - 1.0) * kAga8LowestIdealCv &&
        lowestCv > 0.0 && root.D <= densestLiquid &&
        1000.0 * (1.0 + root.CpMinusCv / lowestCv) * root.dPdD / root.M <=
            kAga8MaxFluidSpeedOfSound * kAga8MaxFluidSpeedOfSound) {
        return true;
    }
    const double ideal = idealCv();
    const double Cv = ideal + root.residualCv;
    const double ratio = (Cv + root.CpMinusCv) / Cv;
    return IsAga8FluidState({root.T, root.D, densestLiquid, root.dPdD, Cv, ideal, ratio,
                             1000.0 * ratio * root.dPdD / root.M});
}
