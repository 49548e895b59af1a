// Checks of the inputs of the gas property methods: values that no real gas or state can have.
// Every method refuses them, whatever its range-check option, so that a result is never made
// from an impossible input. Pure functions, any task.
#pragma once

#include <cmath>

// A finite number above zero (false for NaN and for both zeros).
inline bool IsPositiveFinite(double value) {
    return value > 0.0 && std::isfinite(value);
}

// Relative margin within which a value counts as lying on a bound: a value typed on the bound
// that normalisation or a unit conversion moved off it by rounding alone (20 mol-% normalised to
// 20.000000000000007, -25 degC as 248.14999999999998 K) stays inside. A billionth of the bound
// is far below any resolution of an analysis or a measurement.
inline constexpr double kBoundRoundingMargin = 1e-9;

// Whether value is at least the inclusive lower bound lo, up to rounding (NaN does not pass).
inline bool IsAtLeastBound(double value, double lo) {
    return value >= lo - kBoundRoundingMargin * std::fabs(lo);
}

// Whether value is at most the inclusive upper bound hi, up to rounding (NaN does not pass).
inline bool IsAtMostBound(double value, double hi) {
    return value <= hi + kBoundRoundingMargin * std::fabs(hi);
}

// Whether value lies within the inclusive bounds lo to hi, up to rounding (NaN does not pass).
inline bool IsWithinBounds(double value, double lo, double hi) {
    return IsAtLeastBound(value, lo) && IsAtMostBound(value, hi);
}

// A content in mol-% that a gas can hold: 0 to 100 (negative zero counts as 0; NaN does not pass).
inline bool IsPossibleContent(double percent) {
    return percent >= 0.0 && IsAtMostBound(percent, 100.0);
}

// Two contents (mol-%) a gas can hold together: each IsPossibleContent, their sum at most 100
// mol-% up to rounding.
inline bool ArePossibleContents(double first, double second) {
    return IsPossibleContent(first) && IsPossibleContent(second) &&
           IsAtMostBound(first + second, 100.0);
}

// Bounds (mol-%) of the sum of a composition that a method uses as it comes, without normalising
// it: a sum further from 100 than one mol-% is not an analysis of the whole gas.
inline constexpr double kUnnormalisedSumMin = 99.0;
inline constexpr double kUnnormalisedSumMax = 101.0;

// True when each of the `count` values (mol-%) is a possible content and their sum lies within
// kUnnormalisedSumMin to kUnnormalisedSumMax.
inline bool IsWholeComposition(const double* percent, int count) {
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        if (!IsPossibleContent(percent[i])) {
            return false;
        }
        sum += percent[i];
    }
    return IsWithinBounds(sum, kUnnormalisedSumMin, kUnnormalisedSumMax);
}
