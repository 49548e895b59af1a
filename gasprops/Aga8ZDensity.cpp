// Entry of the AGA8-92 DETAIL compression factor: the per-site cache of mixture terms,
// temperature terms and result, and the choice of the solve mode.
#include <cmath>
#include <cstring>

#include "Aga8DetailInternal.h"
#include "GasTrace.h"
#include "tables/aga8_detail_constants.h"

namespace {

// Whether `composition` and `rangeCheck` are the ones the state holds (bitwise comparison).
bool IsCachedComposition(const Aga8State& state, const double* composition, uint8_t rangeCheck) {
    return state.valid != 0 && state.rangeCheck == rangeCheck &&
           std::memcmp(state.composition, composition, sizeof state.composition) == 0;
}

void TakeComposition(Aga8State& state, const double* composition, uint8_t rangeCheck,
                     Aga8RangeFlags& rangeFlags) {
    state.valid = 1;
    state.compositionChanged = 1;
    state.rangeCheck = rangeCheck;
    std::memcpy(state.composition, composition, sizeof state.composition);
    std::memset(rangeFlags.flags, 0, sizeof rangeFlags.flags);
    if (rangeCheck != 0 && Aga8RangeCheck(composition, rangeFlags) != 0) {
        GasTrace(0x10035, TraceFormat());
        state.compositionFailed = 1;
    } else if (Aga8MixTerms(composition, state) == 0) {
        GasTrace(0x10045, TraceFormat());
        state.compositionFailed = 1;
    } else {
        state.compositionFailed = 0;
    }
}

// T^u_n applied to `value` from the table of half powers of T: divides for positive u_n,
// multiplies by the reciprocal exponent for negative u_n.
double DivideByTPowU(double value, const double* Tpow, int twoU) {
    return twoU >= 0 ? value / Tpow[twoU] : value * Tpow[-twoU];
}

// Whether p (bar) at T (K) lies inside the bracket of solve mode 0: below the ideal pressure at
// its upper end.
bool IsInsideBracket(double p, double T) {
    return p * kMPaPerBar < kAga8BracketDensity * kAga8GasConstantMPa * T;
}

// The root of an isotherm with a single root by the solve mode's own iteration: Z and D into the
// state, the powers of its density into `powers`; false where the iteration ends on none (or, in
// mode 0, p lies beyond its bracket).
bool SolveSingleRoot(Aga8State& state, const Aga8DensityTerms& terms, double p, double T,
                     uint8_t solveMode, Aga8DensityPowers& powers) {
    int status = 0;
    if (solveMode == kAga8SolveNewton) {
        state.Z = Aga8Density(p, T, state.D, terms, status, powers);
    } else if (IsInsideBracket(p, T)) {
        state.Z = Aga8DensityBracketed(p, T, terms, status, powers);
        state.D = p * kMPaPerBar / (state.Z * kAga8GasConstantMPa * T);
    }
    return status > 0;
}

}  // namespace

void Aga8TemperatureTerms(double T, Aga8State& state, bool compositionChanged,
                          bool temperatureChanged) {
    if (temperatureChanged) {
        GasTrace(0x10007, TraceFormat());
        FillHalfPowers(std::sqrt(T), state.Tpow);
    }
    if (!compositionChanged && !temperatureChanged) {
        return;
    }
    GasTrace(0x10017, TraceFormat());
    state.idealCv = 0.0;
    state.temperatureSecondReady = 0;
    const Aga8SetupTables& t = gAga8Setup;
    double residualCvBound[kAga8DensityPowers] = {};
    double secondBound[kAga8DensityPowers] = {};
    // Each group's sum stays in a register; its terms are added in ascending n.
    int listed = 0;
    for (int g = 0; g < t.densityGroupCount; ++g) {
        double groupCt = 0.0;
        double groupT2Bound = 0.0;
        for (; listed < t.groupTermsEnd[g]; ++listed) {
            const int n = t.termsByGroup[listed];
            const double Ct = DivideByTPowU(state.Cs[n], state.Tpow, t.twoU[n]);
            state.Ct[n] = Ct;
            groupCt += Ct;
            groupT2Bound += std::fabs(Ct * t.temperatureWeight2[n]);
        }
        state.groupCt[g] = groupCt;
        residualCvBound[t.groupB[g]] += groupT2Bound;
        secondBound[t.groupB[g]] += std::fabs(groupCt) * t.groupSecondFactorBound[g];
    }
    double sumCt13to18 = 0.0;
    double linearT2Bound = 0.0;
    for (int n = kAga8FirstCTerm; n < kAga8VirialTerms; ++n) {
        sumCt13to18 += state.Ct[n];
        linearT2Bound += std::fabs(state.Ct[n] * t.temperatureWeight2[n]);
    }
    state.sumCt13to18 = sumCt13to18;
    double B = 0.0;
    double virialT2Bound = 0.0;
    for (int n = 0; n < kAga8VirialTerms; ++n) {
        if (state.Bs[n] != 0.0) {
            const double term = DivideByTPowU(state.Bs[n], state.Tpow, t.twoU[n]);
            B += term;
            virialT2Bound += std::fabs(term * t.temperatureWeight2[n]);
        }
    }
    state.B = B;
    // The linear terms B D and -rho sum(Ct, 13 to 18) add to the coefficient of rho^1.
    residualCvBound[1] += virialT2Bound / state.K3 + linearT2Bound;
    for (int b = 0; b < kAga8DensityPowers; ++b) {
        state.residualCvBound[b] = residualCvBound[b];
        state.secondBound[b] = secondBound[b];
    }
}

void Aga8TemperatureSecondTerms(Aga8State& state) {
    if (state.temperatureSecondReady != 0) {
        return;
    }
    const Aga8SetupTables& t = gAga8Setup;
    for (int g = 0; g < t.densityGroupCount; ++g) {
        state.groupT2[g] = 0.0;
    }
    state.virialT2 = 0.0;
    for (int n = kAga8FirstCTerm; n < kAga8Terms; ++n) {
        const double weighted2 = state.Ct[n] * t.temperatureWeight2[n];
        state.groupT2[t.densityGroupOfTerm[n]] += weighted2;
        if (n < kAga8VirialTerms) {
            state.virialT2 += weighted2;
        }
    }
    double BT2 = 0.0;
    for (int n = 0; n < kAga8VirialTerms; ++n) {
        if (state.Bs[n] != 0.0) {
            BT2 += DivideByTPowU(state.Bs[n], state.Tpow, t.twoU[n]) * t.temperatureWeight2[n];
        }
    }
    state.BT2 = BT2;
    state.temperatureSecondReady = 1;
}

Aga8BoundedRoot Aga8BoundsAt(const Aga8State& state, const Aga8DensityPowers& powers, double Z) {
    double residualCv = 0.0;
    double second = 0.0;
    for (int b = 0; b < kAga8DensityPowers; ++b) {
        residualCv += state.residualCvBound[b] * powers.pow[b];
        second += state.secondBound[b] * powers.pow[b];
    }
    // dP/dD / RT = 1 + 2 D d(ar/RT)/dD + D^2 d2(ar/RT)/dD2, the first being Z - 1.
    return {powers.rho, 1.0 + 2.0 * (Z - 1.0) - second, kAga8GasConstant * residualCv,
            state.idealCvFloor};
}

uint8_t Aga8FinishResult(Aga8State& state, uint8_t failed, double* zOut) {
    state.failed = failed;
    if (failed != 0) {
        state.Z = 1.0;
    }
    if (zOut != nullptr) {
        *zOut = state.Z;
    }
    return failed;
}

uint8_t Aga8ZDensity(Aga8State& state, double p, double T, const double* composition, double* zOut,
                     Aga8RangeFlags& rangeFlags, uint8_t rangeCheck, uint8_t solveMode,
                     uint8_t* recalculated) {
    if (!IsCachedComposition(state, composition, rangeCheck)) {
        TakeComposition(state, composition, rangeCheck, rangeFlags);
    }
    if (state.compositionFailed != 0) {
        return Aga8FinishResult(state, 1, zOut);
    }
    // The temperature terms divide by powers of T and the solves take logarithms: a condition
    // that is not a finite number, or a T below the equation's range of application, fails here,
    // and the next valid call solves afresh.
    if (!std::isfinite(p) || !std::isfinite(T) || !IsAga8TemperatureInRange(T)) {
        state.hasResult = 0;
        return Aga8FinishResult(state, 1, zOut);
    }
    const bool compositionChanged = state.compositionChanged != 0;
    const bool pressureChanged = p != state.p;
    const bool temperatureChanged = T != state.T;
    const bool modeChanged = solveMode != state.solveMode;
    if (!compositionChanged && !pressureChanged && !temperatureChanged && !modeChanged &&
        state.hasResult != 0) {
        return Aga8FinishResult(state, state.failed, zOut);
    }
    Aga8TemperatureTerms(T, state, compositionChanged, temperatureChanged);
    GasTrace(0x10057, TraceFormat());
    state.hasResult = 1;
    state.compositionChanged = 0;
    state.p = p;
    state.T = T;
    state.solveMode = solveMode;
    if (recalculated != nullptr) {
        *recalculated = 1;
    }
    if (!(p > 0.0)) {
        return Aga8FinishResult(state, 1, zOut);
    }
    Aga8DensityTerms terms;
    Aga8DensityTermsOf(state, terms);
    // On an isotherm with a single root the iteration's root is the only candidate; elsewhere both
    // modes take the stable phase found along the isotherm.
    // The iteration's last evaluation is reused for the judgement of its root.
    bool fluid = false;
    Aga8DensityPowers powers;
    if (Aga8HasSingleRoot(state, T) && SolveSingleRoot(state, terms, p, T, solveMode, powers)) {
        fluid = IsAga8FluidWithinBounds(Aga8BoundsAt(state, powers, state.Z)) ||
                Aga8IsFluidRoot(state, terms, T, powers, state.Z);
    } else {
        fluid = Aga8StablePhaseRoot(state, terms, p, T, state.D, state.Z);
    }
    return Aga8FinishResult(state, fluid ? 0 : 1, zOut);
}
