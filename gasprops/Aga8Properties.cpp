// Speed of sound, isentropic exponent and heat-capacity ratio from AGA8-92 DETAIL (residual part)
// and the GERG-2008 ideal-gas heat capacities (ideal part).
#include <cmath>

#include "Aga8DetailInternal.h"
#include "GasTrace.h"
#include "tables/aga8_detail_constants.h"
#include "tables/aga8_detail_table4_terms.h"

namespace {

// Hyperbolic terms of the ideal-gas part: 4 and 6 sinh, 5 and 7 cosh.
constexpr bool kIsSinhTerm[4] = {true, false, true, false};

void ClearOutputs(double* speedOfSound, double* isentropicExponent, double* heatCapacityRatio) {
    *speedOfSound = 0.0;
    *isentropicExponent = 0.0;
    *heatCapacityRatio = 0.0;
}

}  // namespace

// Sums x_i (idealN0[i][2] + the sum of n (r/h)^2), where r = theta/T and h is the sinh or cosh of
// r as chosen by kIsSinhTerm, then scales the total by R. Absent components and non-positive theta
// values are skipped.
double Aga8IdealCv(double T, const double* x) {
    const Aga8SetupTables& t = gAga8Setup;
    double sum = 0.0;
    for (int i = 0; i < kAga8Components; ++i) {
        if (!(x[i] > 0.0)) {
            continue;
        }
        double hyperbolic = 0.0;
        for (int j = 0; j < 4; ++j) {
            const double theta = t.idealTheta[i][j];
            if (!(theta > 0.0)) {
                continue;
            }
            const double r = theta / T;
            const double e = std::exp(r);
            // Halving e - 1/e and e + 1/e gives sinh r and cosh r from one exponential.
            const double h = kIsSinhTerm[j] ? (e - 1.0 / e) / 2.0 : (e + 1.0 / e) / 2.0;
            hyperbolic += t.idealN0[i][3 + j] * (r / h) * (r / h);
        }
        sum += x[i] * (t.idealN0[i][2] + hyperbolic);
    }
    return kAga8GasConstant * sum;
}

// Cp = Cv + T (dP/dT / D)^2 / (dP/dD). At zero density that quotient is undefined, so the
// ideal-gas Cv + R is used instead. W2 = 1000 (Cp/Cv) dP/dD / M.
Aga8RootValues Aga8EvaluateRoot(const Aga8State& state, double T, double D, const double* tPowNegU,
                                double idealCv) {
    double ar[4][4];
    Aga8ResidualHelmholtz(state, T, D, tPowNegU, 2, ar);
    const double RT = kAga8GasConstant * T;
    Aga8RootValues values;
    values.Z = 1.0 + ar[0][1] / RT;
    values.dPdD = (2.0 * ar[0][1] + RT) + ar[0][2];
    values.Cv = idealCv - ar[2][0];
    const double dPdT = D * kAga8GasConstant + D * ar[1][1];
    values.Cp = D > 0.0 ? values.Cv + T * (dPdT / D) * (dPdT / D) / values.dPdD
                        : values.Cv + kAga8GasConstant;
    values.W2 = 1000.0 * (values.Cp / values.Cv) * values.dPdD / state.M;
    return values;
}

bool Aga8IsFluidRoot(Aga8State& state, const Aga8DensityTerms& terms, double T, double D) {
    const Aga8DensityPowers powers = Aga8PowersAt(terms.K3, D);
    return Aga8IsFluidRoot(state, terms, T, powers, Aga8ZAtDensity(terms, powers));
}

bool Aga8IsFluidRoot(Aga8State& state, const Aga8DensityTerms& terms, double T,
                     const Aga8DensityPowers& powers, double Z) {
    // This call writes to state before the derivatives are taken, so state is passed as non-const.
    Aga8TemperatureSecondTerms(state);
    Aga8ReducedDerivatives d;
    Aga8RootDerivatives(state, terms, powers, Z, d);
    const Aga8ResidualRoot root{powers.rho, 1.0 + 2.0 * d.first + d.second,
                                -kAga8GasConstant * d.temperatureSecond};
    // The ideal Cv is computed only if IsAga8StableRoot asks for it, and it is cached in state by
    // temperature. A cached value of zero counts as not yet computed.
    return IsAga8StableRoot(root, [&state, T]() {
        if (state.idealCv == 0.0 || state.idealCvT != T) {
            state.idealCv = Aga8IdealCv(T, state.x);
            state.idealCvT = T;
        }
        return state.idealCv;
    });
}

void Aga8Properties(const Aga8State& state, const double* T, const double* D, double* speedOfSound,
                    double* isentropicExponent, double* heatCapacityRatio) {
    GasTrace(0x10067, TraceFormat());
    const double temperature = *T;
    const double density = *D;
    // Only a state of a valid solve can be evaluated; anything else gives zero outputs rather
    // than a division by zero.
    if (!(temperature > 0.0) || !std::isfinite(temperature) || !(density >= 0.0) ||
        !std::isfinite(density) || !(state.M > 0.0)) {
        ClearOutputs(speedOfSound, isentropicExponent, heatCapacityRatio);
        return;
    }
    double tPowNegU[kAga8Terms];
    // T^-u for every term, which is the form Aga8ResidualHelmholtz takes when temperature
    // derivatives are requested.
    for (int n = 0; n < kAga8Terms; ++n) {
        tPowNegU[n] = std::pow(temperature, -kAga8DetailTerms[n].u);
    }
    const Aga8RootValues root =
        Aga8EvaluateRoot(state, temperature, density, tPowNegU, Aga8IdealCv(temperature, state.x));
    const double RT = kAga8GasConstant * temperature;
    // A Cv or Z that is not positive, or a slope that is not positive at non-zero density, clears
    // all outputs. At zero density the slope is not tested.
    if (!(root.Cv > 0.0) || !(root.Z > 0.0) || (density > 0.0 && !(root.dPdD > 0.0))) {
        ClearOutputs(speedOfSound, isentropicExponent, heatCapacityRatio);
        return;
    }
    *heatCapacityRatio = root.Cp / root.Cv;
    // A negative W2 is clamped to 0, and the clamped value feeds both outputs. The exponent works
    // out to (Cp/Cv) dP/dD / (Z R T), because the 1000 here cancels the one in W2.
    const double W2 = root.W2 < 0.0 ? 0.0 : root.W2;
    *speedOfSound = std::sqrt(W2);
    *isentropicExponent = W2 * state.M / (RT * 1000.0 * root.Z);
}
