/*
 * Computes a natural gas's compressibility factor Z from relative density rho, CO2 and N2 contents
 * in mol-%, pressure and temperature by a closed-form virial method, plus a kappa correlation and
 * a speed of sound. SgergZ scales the inputs (p divided by 10, contents to fractions) and takes a
 * starting Zn from rho and the contents. From Zn it gets the equivalent hydrocarbon's molar mass
 * and calorific value H, evaluates the form's table at T, builds mixture B and C, and solves the
 * cubic in closed form. SgergExtProperty2 takes Z and kappa as inputs, and its Zn is found the
 * same way SgergZ finds it. Each entry point returns 1 and writes its output only on success; on 0
 * the output is left untouched.
 */
#include "Sgerg88SecondForm.h"

#include <cmath>
#include <cstdint>

#include "GasInputChecks.h"
#include "GasTrace.h"
#include "Sgerg88Virial.h"
#include "tables/sgerg88_second_form.h"

namespace {

// Trace ids for the entry and for each of the three results; all of them share this file's number
// and the final argument 7.
constexpr uint32_t kFileNumber = 3;
constexpr uint32_t kTraceEntry = TraceId(kFileNumber, 0, 7);
constexpr uint32_t kTraceZ = TraceId(kFileNumber, 1, 7);
constexpr uint32_t kTraceKappa = TraceId(kFileNumber, 2, 7);
constexpr uint32_t kTraceSound = TraceId(kFileNumber, 3, 7);

void TraceOneDouble(uint32_t id, double value) {
    GasTrace(id, TraceFormat(kTraceArgDouble), value);
}

// Mixture B of this form; NaN when B11*B33 is negative.
double MixtureB(const SgergTemperatureTerms& t, double B11, double xCH, double xN2, double xCO2) {
    // B11*B33 goes under a square root, so a negative product gives NaN. That NaN carries through
    // ClosedFormZ and fails SgergZ's final check.
    const double product = B11 * t.B33;
    if (product < 0.0) {
        return std::nan("");
    }
    // The N2 cross factor 0.72 + 1.875e-5*dT^2 is 0.72 at 320 K; at 280 K, dT = 40 gives 0.72 +
    // 0.03 = 0.75.
    const double dT = 320.0 - t.T;
    // Gives the same sum as SgergMixtureB restricted to methane, N2 and CO2. The factor 2 and the
    // /2 of B12 cancel, and -1.73 is 2 * -0.865.
    return xCH * xCH * B11 + xCH * xN2 * (0.72 + 1.875e-5 * dT * dT) * (B11 + t.B22) -
           1.73 * xCH * xCO2 * std::sqrt(product) + xN2 * xN2 * t.B22 + 2.0 * xN2 * xCO2 * t.B23 +
           xCO2 * xCO2 * t.B33;
}

// Mixture C of this form; NaN when C111, C222 or C333 is negative.
double MixtureC(const SgergTemperatureTerms& t, double C111, double xCH, double xN2, double xCO2) {
    // SgergPowCubeRoot uses pow with a fractional exponent, which gives NaN for a negative base,
    // so negative inputs are turned away here.
    if (C111 < 0.0 || t.C222 < 0.0 || t.C333 < 0.0) {
        return std::nan("");
    }
    // y is 0.92 at 270 K and 0.92 + 0.0013*30 = 0.959 at 300 K.
    const double y = 0.92 + 0.0013 * (t.T - 270.0);
    const auto cbrt = SgergPowCubeRoot;
    const double xCH2 = xCH * xCH;
    // Same terms as SgergMixtureC for three components: 2.76 is 3 * 0.92 and 6.6 is 6 * 1.1.
    return xCH2 * xCH * C111 + 3.0 * xCH2 * xN2 * y * cbrt(C111 * C111 * t.C222) +
           2.76 * xCH2 * xCO2 * cbrt(C111 * C111 * t.C333) +
           3.0 * xCH * xN2 * xN2 * y * cbrt(C111 * t.C222 * t.C222) +
           2.76 * xCH * xCO2 * xCO2 * cbrt(C111 * t.C333 * t.C333) +
           6.6 * xCH * xN2 * xCO2 * cbrt(C111 * t.C222 * t.C333) + xN2 * xN2 * xN2 * t.C222 +
           3.0 * xN2 * xN2 * xCO2 * t.C223 + 3.0 * xN2 * xCO2 * xCO2 * t.C233 +
           xCO2 * xCO2 * xCO2 * t.C333;
}

// Real root of the virial equation in closed form; NaN when there is none.
double ClosedFormZ(double P, double T, double B, double C) {
    // b turns P and T into a density scale, so B0 and C0 are the dimensionless first and second
    // virial terms of the cubic in Z.
    const double b = 1000.0 * P / (kSgergSecondFormPressureFactor * T);
    const double B0 = b * B;
    const double C0 = b * b * C;
    const double A0 = 1.0 + 1.5 * (B0 + C0);
    const double A1 = 1.0 + B0;
    // A negative discriminant leaves this closed form without a real root. Written as !(>= 0), the
    // test also catches NaN from a NaN B or C.
    const double discriminant = A0 * A0 - A1 * A1 * A1;
    if (!(discriminant >= 0.0)) {
        return std::nan("");
    }
    const double A2base = A0 - std::sqrt(discriminant);
    // The cube root is taken with pow, which needs a base that is not negative.
    if (!(A2base >= 0.0)) {
        return std::nan("");
    }
    const double A2 = SgergPowCubeRoot(A2base);
    // A2 divides A1 in the result.
    if (A2 == 0.0) {
        return std::nan("");
    }
    // With B = C = 0: A0 = A1 = 1, the discriminant is 0, A2 = 1 and Z = (1+1+1)/3 = 1, the ideal
    // gas.
    return (1.0 + A2 + A1 / A2) / 3.0;
}

}  // namespace

// Starting Zn from rho and the fractions; it always returns 1. For rho = 0.6 with no N2 or CO2,
// term = 0.04446 - 0.006 = 0.03846, so Zn is about 1 - 0.00148 = 0.99852.
int SgergStartZn(const double* rho, const double* xN2, const double* xCO2, double* Zn) {
    const double term = 0.0741 * *rho - 0.006 - 0.063 * *xN2 - 0.0575 * *xCO2;
    *Zn = 1.0 - term * term;
    return 1;
}

int SgergZ(const double* rho, const double* CO2, const double* N2, const double* p, const double* T,
           double* Z) {
    // The inputs are traced before validation, so rejected calls are traced as well.
    GasTrace(kTraceEntry, TraceFormat(kTraceArgDouble, kTraceArgDouble, kTraceArgDouble), *rho,
             *CO2, *N2);
    if (!IsPositiveFinite(*rho) || !ArePossibleContents(*CO2, *N2) || !IsPositiveFinite(*p) ||
        !IsPositiveFinite(*T)) {
        return 0;
    }
    // P is p / 10; contents go from mol-% to fractions, so 2.5 becomes 0.025.
    const double P = *p / 10.0;
    const double xN2 = *N2 / 100.0;
    const double xCO2 = *CO2 / 100.0;
    double Zn = 1.0;
    SgergStartZn(rho, &xN2, &xCO2, &Zn);
    const double xCH = 1.0 - xN2 - xCO2;
    // xCH divides the molar mass below. Only an exact zero is rejected at this point.
    if (xCH == 0.0) {
        return 0;
    }
    // Molar mass per mole of equivalent hydrocarbon: the gas's molar mass (ideal molar volume * Zn
    // * rho) less the N2 and CO2 shares, divided by xCH.
    const double MCH = (kSgergSecondFormIdealMolarVolume * Zn * *rho - kSgergMolarMassN2 * xN2 -
                        kSgergMolarMassCO2 * xCO2) /
                       xCH;
    const double H = kSgergSecondFormCalorificSlope * MCH + kSgergSecondFormCalorificOffset;
    // Terms are evaluated at the operating temperature, since this form has no separate
    // normal-state solve.
    const SgergTemperatureTerms terms = SgergEvaluateAt(kSgergSecondFormTable, *T);
    const double B = MixtureB(terms, SgergB11(terms, H), xCH, xN2, xCO2);
    const double C = MixtureC(terms, SgergC111(terms, H), xCH, xN2, xCO2);
    const double z = ClosedFormZ(P, *T, B, C);
    // NaN from any earlier step fails here, and Z keeps its old value.
    if (!IsPositiveFinite(z)) {
        return 0;
    }
    *Z = z;
    TraceOneDouble(kTraceZ, z);
    return 1;
}

int SgergExtProperty1(const double* rho, const double* N2, const double* p, const double* T,
                      double* kappa) {
    // Unlike SgergZ, a zero pressure is accepted here; it only needs to be non-negative and
    // finite.
    if (!IsPositiveFinite(*rho) || !IsPossibleContent(*N2) || !(*p >= 0.0) || !std::isfinite(*p) ||
        !IsPositiveFinite(*T)) {
        return 0;
    }
    const double x = *N2 / 100.0;
    // At p = 0 both pow terms vanish. Then x = 0, T = 280 and rho = 0.6 give 1.556 - 0.1092 -
    // 0.1248 = 1.322.
    const double reduced = (*p / 10.0) / *T;
    const double value =
        1.556 * (1.0 + 0.074 * x) - 0.00039 * *T * (1.0 - 0.68 * x) - 0.208 * *rho +
        std::pow(reduced, 1.43) * (384.0 * (1.0 - x) * std::pow(reduced, 0.8) + 26.4 * x);
    if (!IsPositiveFinite(value)) {
        return 0;
    }
    *kappa = value;
    TraceOneDouble(kTraceKappa, value);
    return 1;
}

int SgergExtProperty2(const double* rho, const double* CO2, const double* N2, const double* T,
                      const double* Z, const double* kappa, double* w) {
    if (!IsPositiveFinite(*rho) || !ArePossibleContents(*CO2, *N2) || !IsPositiveFinite(*T) ||
        !IsPositiveFinite(*Z) || !IsPositiveFinite(*kappa)) {
        return 0;
    }
    const double xN2 = *N2 / 100.0;
    const double xCO2 = *CO2 / 100.0;
    double Zn = 1.0;
    // Zn is recomputed from rho and the contents exactly as SgergZ does it, so both functions see
    // the same Zn.
    SgergStartZn(rho, &xN2, &xCO2, &Zn);
    const double denominator = Zn * *rho;
    if (!IsPositiveFinite(denominator)) {
        return 0;
    }
    // w scales with sqrt(T*Z*kappa / (Zn*rho)); the denominator was checked to be positive and
    // finite first.
    const double value = kSgergSecondFormSoundFactor * std::sqrt(*T * *Z * *kappa / denominator);
    if (!IsPositiveFinite(value)) {
        return 0;
    }
    *w = value;
    TraceOneDouble(kTraceSound, value);
    return 1;
}
