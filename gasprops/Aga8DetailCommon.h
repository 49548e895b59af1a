// What the three implementations of the AGA8 DETAIL equation share besides the tables: the
// component and term counts (taken from the tables that define them) and the table of half
// powers from which each forms its temperature and mixture powers. Each solver body stays in its
// own implementation.
#pragma once

#include <cmath>

#include "tables/aga8_detail_table4_terms.h"
#include "tables/aga8_detail_table5_components.h"

inline constexpr int kAga8Components = kAga8ComponentCount;  // 21, AGA8 order
inline constexpr int kAga8Terms = kAga8DetailTermCount;      // 58 terms of the equation
inline constexpr int kAga8VirialTerms = 18;                  // terms 1 to 18 carry the B part
inline constexpr int kAga8HalfPowers = 47;                   // (sqrt x)^k for k = 0 to 46
inline constexpr int kAga8DensityPowers = 10;                // density exponents b_n: 0 to 9

// Lower end of the DETAIL equation's range of application, K: AGA Report No. 8 quotes its widest
// range of application as about -130 degC to 400 degC at pressures up to 280 MPa. Below it the
// temperature terms (down to T^-23) describe no gas; all three implementations fail there.
inline constexpr double kAga8LowestTemperature = 143.15;  // -130 degC

// Whether T (K) is not below the range of application. -130 degC as a user writes it reaches the
// equations as 143.14999999999998 K: a nanokelvin below the bound still counts as at it.
inline bool IsAga8TemperatureInRange(double T) {
    return T >= kAga8LowestTemperature - 1e-9;
}

// powers[k] = root^k for k = 0 to last (at most kAga8HalfPowers - 1; the rest is left as it
// is); with root = sqrt(x) these are the half powers x^(k/2) that the exponents u_n (multiples of
// 0.5 up to 23) need. Four interleaved chains of products by root^4 keep the dependent
// multiplications few.
inline void FillHalfPowers(double root, double (&powers)[kAga8HalfPowers], int last) {
    double power0 = 1.0;
    double power1 = root;
    double power2 = root * root;
    double power3 = power2 * root;
    const double fourth = power2 * power2;
    int k = 0;
    for (; k + 3 <= last; k += 4) {
        powers[k] = power0;
        powers[k + 1] = power1;
        powers[k + 2] = power2;
        powers[k + 3] = power3;
        power0 *= fourth;
        power1 *= fourth;
        power2 *= fourth;
        power3 *= fourth;
    }
    const double tail[3] = {power0, power1, power2};
    for (int j = 0; k + j <= last; ++j) {
        powers[k + j] = tail[j];
    }
}

// The same for k = 0 to 46.
inline void FillHalfPowers(double root, double (&powers)[kAga8HalfPowers]) {
    FillHalfPowers(root, powers, kAga8HalfPowers - 1);
}

// A root of the DETAIL equation is a result only where it is a state of a fluid. Below the
// mixture's critical temperature an isotherm of the equation rises from zero density, falls (the
// two-phase loop), and its low-temperature terms (down to T^-23) then raise a further branch near
// a reduced density K^3 D of 1 before the dense branch; at the lowest temperatures they also bend
// the gas branch. The roots of those branches carry heat capacities that no fluid has: above 5
// and up to 1e9 times the gas's ideal-gas Cv near K^3 D = 1, below half of it (and below 0) on the
// bent gas branch. The terms that raise the branch near K^3 D = 1 (u_n 21 to 23) carry
// exp(-(K^3 D)^4): beyond K^3 D = 2 they are below 1e-7 of their peak, and the dense liquids there
// reach up to 14 times the ideal Cv (CO2 at 250 K and 2800 bar). Every gas, liquid and
// supercritical root of the range (-130 to 400 degC, up to 2800 bar) clear of those branches has a
// Cv between 0.9 and 14 times its ideal-gas part.
inline constexpr double kAga8LowestHeatCapacityToIdeal = 0.5;         // Cv over the ideal-gas Cv
inline constexpr double kAga8HighestHeatCapacityToIdeal = 5.0;        // up to kAga8ArtefactBandEnd
inline constexpr double kAga8HighestDenseHeatCapacityToIdeal = 15.0;  // beyond it
inline constexpr double kAga8ArtefactBandEnd = 2.0;                   // reduced density K^3 D

// Ideal-gas Cv of a monatomic gas, J/(mol K) (1.5 R with the equation's R): no component has less,
// and no fluid has a Cv below it.
inline constexpr double kAga8LowestIdealCv = 1.5 * 8.31451;

// What a root is judged by: its reduced density K^3 D, dP/dD (any unit), the isochoric heat
// capacity and its ideal-gas part (J/(mol K)).
struct Aga8RootCheck {
    double reducedDensity;
    double dPdD;
    double Cv;
    double idealCv;
};

// Cv over the ideal-gas Cv that a root at this reduced density may have at most.
inline double Aga8HighestHeatCapacityToIdeal(double reducedDensity) {
    return reducedDensity <= kAga8ArtefactBandEnd ? kAga8HighestHeatCapacityToIdeal
                                                  : kAga8HighestDenseHeatCapacityToIdeal;
}

// Whether the root is a state of a fluid: dP/dD above 0, and Cv not below
// kAga8LowestHeatCapacityToIdeal times its ideal-gas part nor below kAga8LowestIdealCv, and not
// above Aga8HighestHeatCapacityToIdeal times its ideal-gas part. NaN anywhere fails.
inline bool IsAga8FluidState(const Aga8RootCheck& root) {
    return root.dPdD > 0.0 && root.Cv >= kAga8LowestHeatCapacityToIdeal * root.idealCv &&
           root.Cv >= kAga8LowestIdealCv &&
           root.Cv <= Aga8HighestHeatCapacityToIdeal(root.reducedDensity) * root.idealCv;
}

// What the residual part of the equation gives at a root: its reduced density K^3 D, dP/dD (any
// unit) and the residual Cv (J/(mol K)).
struct Aga8ResidualRoot {
    double reducedDensity;
    double dPdD;
    double residualCv;
};

// IsAga8FluidState of a root whose ideal-gas Cv `idealCv()` gives (J/(mol K)); idealCv is called
// only where the residual Cv does not decide alone: a residual Cv from 0 up to the allowed excess
// over a monatomic gas's ideal Cv, the lowest any mixture has, passes whatever the ideal part
// (the gas and dense states of the ranges).
template <typename IdealCv>
bool IsAga8StableRoot(const Aga8ResidualRoot& root, IdealCv idealCv) {
    if (!(root.dPdD > 0.0)) {
        return false;
    }
    const double highest = Aga8HighestHeatCapacityToIdeal(root.reducedDensity);
    if (root.residualCv >= 0.0 && root.residualCv <= (highest - 1.0) * kAga8LowestIdealCv) {
        return true;
    }
    const double ideal = idealCv();
    return IsAga8FluidState({root.reducedDensity, root.dPdD, ideal + root.residualCv, ideal});
}

// A root whose values are only bounded, for the roots that cannot be an artefact: up to the
// reduced density kAga8BoundedReducedDensity the residual Cv and dP/dD of a root follow from sums
// over the terms whose bounds a solve forms once per temperature and composition, and where those
// bounds keep the root inside IsAga8FluidState whatever the values within them, the root is a
// fluid's state without its exact judgement.
inline constexpr double kAga8BoundedReducedDensity = 1.0;

// reducedDensity: K^3 D; lowestDPdD: a lower bound of dP/dD (any unit); residualCvBound: a bound
// of |residual Cv| (J/(mol K)); idealCvFloor: a lower bound of the ideal-gas Cv at every
// temperature of the range (J/(mol K)).
struct Aga8BoundedRoot {
    double reducedDensity;
    double lowestDPdD;
    double residualCvBound;
    double idealCvFloor;
};

// Whether every root within the bounds is a fluid's state (IsAga8FluidState): its Cv lies within
// the residual bound of an ideal part of at least the floor, which keeps it above half the ideal
// part and above kAga8LowestIdealCv and below 1.5 times the ideal part. The bounds are widened by
// a millionth against their rounding. False says nothing: such a root is judged exactly.
inline bool IsAga8FluidWithinBounds(const Aga8BoundedRoot& root) {
    constexpr double kWiden = 1.0 + 1e-6;
    const double residualCv = kWiden * root.residualCvBound;
    return root.reducedDensity <= kAga8BoundedReducedDensity && root.lowestDPdD > 1e-6 &&
           residualCv <= 0.5 * root.idealCvFloor &&
           root.idealCvFloor - residualCv >= kAga8LowestIdealCv;
}

// Where an isotherm has a single root. Every isotherm of the equation rises monotonically up to a
// reduced density of kAga8ScanReducedDensity from 1.4 times the mixture's energy parameter U on
// (its loops and the branches of its low-temperature terms end below 1.35 U, for water; at 1.26 U
// for methane), unless hydrogen's high-temperature terms (13 and 35, growing with T^6 and T^13)
// reach kAga8HydrogenTermLimit in C*_n: pure hydrogen from about 45 degC. Below, or with them, the
// roots are sought along the isotherm and the stable phase among them is taken.
inline constexpr double kAga8SingleRootTemperatureToU = 1.4;
inline constexpr double kAga8HydrogenTermLimit = 0.01;
inline constexpr double kAga8ScanReducedDensity = 6.0;

inline bool IsAga8SingleRootIsotherm(double T, double U, double hydrogenTerm13,
                                     double hydrogenTerm35) {
    return T >= kAga8SingleRootTemperatureToU * U &&
           std::fabs(hydrogenTerm13) + std::fabs(hydrogenTerm35) <= kAga8HydrogenTermLimit;
}
