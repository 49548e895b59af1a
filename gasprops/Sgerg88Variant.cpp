/*
 * Computes virial coefficients B and C and the compressibility factor Z for five input variants,
 * which differ in which of CO2, N2 and H2 are given alongside Hs and d. SgergZVariant first calls
 * SgergVirial in mode 1. That call solves the normal state at 273.15 K with nested iterations: the
 * calorific value H is adjusted until the normal density matches air density times d, and B until
 * it settles. The composition and H found there stay in the file-level g_work. SgergOperatingZ
 * then calls mode 0, which reads g_work to form B and C at the operating T and iterates Z = 1 +
 * B*rho + C*rho^2. Mode 0 therefore depends on a preceding mode-1 call, and every call shares
 * g_work.
 */
#include "Sgerg88Variant.h"

#include <cmath>

#include "GasInputChecks.h"
#include "GasTrace.h"
#include "Sgerg88Virial.h"

namespace {

constexpr double kNormalTemperature = 273.15;
// Caps the inner, outer and operating iterations.
constexpr int kMaxPasses = 30;
constexpr uint32_t kTraceResult = 5;

// Working composition written by the normal-state solution and read by the operating-state
// evaluation of the same call.
struct WorkingComposition {
    double xN2;
    double xCO2;
    double H;  // molar calorific value of the equivalent hydrocarbon, kJ/mol
    double xCH;
    double xCO;
};
// Single shared instance: each mode-1 call overwrites it, and later mode-0 calls read whatever the
// last one left.
WorkingComposition g_work{};

struct Contents {
    double CO2;
    double N2;
    double H2;
};

bool IsVariant(int variant) {
    return variant >= 0 && variant <= 4;
}

// Zeroes the contents the variant does not use.
Contents ApplyVariant(int variant, Contents c) {
    // Variant 0 keeps only CO2, 1 only N2, 2 CO2 and H2, 3 N2 and H2, and 4 (the default) CO2 and
    // N2.
    switch (variant) {
        case 0:
            c.H2 = 0.0;
            c.N2 = 0.0;
            break;
        case 1:
            c.H2 = 0.0;
            c.CO2 = 0.0;
            break;
        case 2:
            c.N2 = 0.0;
            break;
        case 3:
            c.CO2 = 0.0;
            break;
        default:
            c.H2 = 0.0;
            break;
    }
    return c;
}

// Contents a gas can hold: each 0 to 100 mol-%, together at most 100 mol-%.
bool PossibleContents(const Contents& c) {
    return IsPossibleContent(c.CO2) && IsPossibleContent(c.N2) && IsPossibleContent(c.H2) &&
           IsAtMostBound(c.CO2 + c.N2 + c.H2, 100.0);
}

// Range check, variant, and the physical domain (with or without the range check): finite
// positive Hs, d and T and possible contents among those the variant uses.
bool AcceptInputs(int variant, double Hs, double d, const Contents& c, double T, bool wide,
                  bool check) {
    // The range check runs only when check is set, and on the raw contents before ApplyVariant. An
    // H2 content that the variant ignores still counts against the narrow H2 limit.
    if (check && !SgergInputInRange(Hs, d, c.H2, wide)) {
        return false;
    }
    // Contents are checked after the variant has zeroed its unused ones.
    return IsVariant(variant) && IsPositiveFinite(Hs) && IsPositiveFinite(d) &&
           IsPositiveFinite(T) && PossibleContents(ApplyVariant(variant, c));
}

SgergFractions Fractions(double xH2) {
    return {g_work.xCH, g_work.xN2, g_work.xCO2, xH2, g_work.xCO};
}

// One inner pass: the composition implied by H at molar density rhoM; returns the normal density.
double NormalDensityForH(int variant, double Hs, double xH2, double rhoM, bool wide) {
    const double H = g_work.H;
    const double MCH = kSgergVariantMolarMassSlope * H + kSgergMolarMassOffset;
    if (variant != 4) {
        // Narrow mode ties CO to H2 by kSgergCOPerH2; wide mode has no CO. xCH then follows from
        // the heating balance Hs = rhoM*(H*xCH + H_H2*xH2 + H_CO*xCO).
        g_work.xCO = wide ? 0.0 : kSgergCOPerH2 * xH2;
        g_work.xCH =
            Hs / (H * rhoM) - (kSgergCalorificH2 * xH2 + kSgergCalorificCO * g_work.xCO) / H;
    }
    // The content the variant does not give is what is left over: N2 for variants 0 and 2, CO2 for
    // 3 and 1. Variant 4 keeps the xCH that SolveNormalState fixed.
    switch (variant) {
        case 0:
        case 2:
            g_work.xN2 = 1.0 - g_work.xCH - g_work.xCO2 - xH2 - g_work.xCO;
            break;
        case 3:
            g_work.xCO2 = 1.0 - g_work.xCH - g_work.xN2 - xH2 - g_work.xCO;
            break;
        case 1:
            g_work.xCO2 = 1.0 - g_work.xCH - g_work.xN2;
            break;
        default:
            break;
    }
    double M = g_work.xCH * MCH + kSgergMolarMassN2 * g_work.xN2 + kSgergMolarMassCO2 * g_work.xCO2;
    // Variants 1 and 4 have zero H2 after ApplyVariant and zero CO, so these mass terms would add
    // nothing.
    if (variant != 1 && variant != 4) {
        M += kSgergMolarMassH2 * xH2 + kSgergMolarMassCO * g_work.xCO;
    }
    // Normal density = molar density * molar mass.
    return rhoM * M;
}

// Inner passes: adjusts H until the normal density meets the target. False after 30 passes.
bool SolveCalorificValue(int variant, double Hs, double d, double xH2, double rhoM, bool wide,
                         double& step, bool& firstStep) {
    const double target = kSgergAirDensity * d;
    for (int pass = 1; pass <= kMaxPasses; ++pass) {
        const double rho = NormalDensityForH(variant, Hs, xH2, rhoM, wide);
        // Converged once the normal density is within 1e-6 of the target, an absolute tolerance.
        if (std::fabs(rho - target) < 1e-6) {
            return true;
        }
        // step and firstStep are references that survive across outer passes, so the caller's
        // fixed step is used only on the very first pass. Later steps are scaled by H and by the
        // relative-density error, with the opposite sign.
        if (!firstStep) {
            step = -g_work.H * (rho / kSgergAirDensity - d);
        }
        firstStep = false;
        g_work.H += step;
        // H must stay positive: it divides xCH and sets MCH. Otherwise the solve fails.
        if (!(g_work.H > 0.0)) {
            return false;
        }
    }
    return false;
}

// Mixture B of the stored composition at the terms' temperature; NaN when B11*B33 < 0.
double StoredMixtureB(const SgergTemperatureTerms& terms, double xH2) {
    return SgergMixtureB(terms, Fractions(xH2), SgergB11(terms, g_work.H));
}

int SolveNormalState(int variant, double Hs, double d, double xH2, double& B, double& C,
                     bool wide) {
    const SgergTemperatureTerms terms = SgergEvaluateAt(kSgergVirialTable, kNormalTemperature);
    // H starts at 1000 and the first step is 10. For variant 4, xCH is fixed by the given N2 and
    // CO2, with no CO.
    g_work.H = 1000.0;
    if (variant == 4) {
        g_work.xCH = 1.0 - g_work.xN2 - g_work.xCO2;
        g_work.xCO = 0.0;
    }
    double step = 10.0;
    bool firstStep = true;
    C = 0.0;
    // B starts at -0.065 in narrow mode and 0 in wide mode; C stays 0 in the normal state.
    B = wide ? 0.0 : -0.065;
    double rhoM = 1.0 / (B + kSgergVariantIdealMolarVolume);
    // Each outer pass solves H at the current molar density, recomputes B, and stops when B
    // changes by less than 1e-6.
    for (int outer = 1; outer <= kMaxPasses; ++outer) {
        if (!SolveCalorificValue(variant, Hs, d, xH2, rhoM, wide, step, firstStep)) {
            return 0;
        }
        const double previous = B;
        B = StoredMixtureB(terms, xH2);
        // B is NaN when B11*B33 is negative.
        if (!std::isfinite(B)) {
            return 0;
        }
        rhoM = 1.0 / (B + kSgergVariantIdealMolarVolume);
        if (std::fabs(B - previous) < 1e-6) {
            return 1;
        }
    }
    return 0;
}

// Reads the composition and H left in g_work by the last normal-state solve.
int OperatingCoefficients(double T, double xH2, double& B, double& C) {
    const SgergTemperatureTerms terms = SgergEvaluateAt(kSgergVirialTable, T);
    B = StoredMixtureB(terms, xH2);
    if (!std::isfinite(B)) {
        return 0;
    }
    const double C111 = SgergC111(terms, g_work.H);
    // A negative C111 is rejected here even though CubeRootNewton accepts negative arguments.
    if (C111 < 0.0) {
        return 0;
    }
    // CubeRootNewton keeps the sign of its argument, where the pow-based root would give NaN.
    C = SgergMixtureC(terms, Fractions(xH2), C111, CubeRootNewton);
    return std::isfinite(C) ? 1 : 0;
}

}  // namespace

// Reduces |x| into [0.125, 1) by powers of 8 while the factor takes the matching powers of 2, then
// refines with Newton. For x = 27: m goes 27, 3.375, 0.421875 with factor 4, cbrt(0.421875) =
// 0.75, so the result is 3.
double CubeRootNewton(double x) {
    if (!std::isfinite(x)) {
        return std::nan("");
    }
    if (x == 0.0) {
        return 0.0;
    }
    double factor = x < 0.0 ? -1.0 : 1.0;
    double m = std::fabs(x);
    if (m == 1.0) {
        return factor;
    }
    while (m >= 1.0) {
        m *= 0.125;
        factor *= 2.0;
    }
    while (m < 0.125) {
        m *= 8.0;
        factor *= 0.5;
    }
    // Linear start on [0.125, 1): about 0.563 at m = 0.125 (true root 0.5) and 1.036 at m = 1.
    double y = 0.540528 * m + 0.495608;
    // Newton's method converges quadratically from this start; the bound only guards the loop.
    for (int pass = 0; pass < 100; ++pass) {
        // Newton step y - (y^3 - m)/(3y^2), rearranged.
        const double next = (m / y / y + y + y) / 3.0;
        const double change = std::fabs(next - y);
        y = next;
        // Written as !(change > tolerance), the test also stops the loop on NaN.
        if (!(change > 1e-14)) {
            break;
        }
    }
    return factor * y;
}

int SgergVirial(int variant, double T, double Hs, double d, double CO2, double N2, double H2,
                double& B, double& C, int mode, uint8_t wide, uint8_t check) {
    Contents contents{CO2, N2, H2};
    if (!AcceptInputs(variant, Hs, d, contents, T, wide != 0, check != 0)) {
        return 0;
    }
    contents = ApplyVariant(variant, contents);
    const double xH2 = contents.H2 / 100.0;
    // Mode 1 always loads N2 and CO2 into g_work. In mode 0 only variant 4 reloads them; other
    // variants keep the contents solved in the normal state.
    if (mode == 1 || variant == 4) {
        g_work.xN2 = contents.N2 / 100.0;
        g_work.xCO2 = contents.CO2 / 100.0;
    }
    // Mode 1 ignores T and solves at 273.15 K; any other mode evaluates at T.
    if (mode == 1) {
        return SolveNormalState(variant, Hs, d, xH2, B, C, wide != 0);
    }
    return OperatingCoefficients(T, xH2, B, C);
}

double SgergOperatingZ(int variant, double Hs, double d, double CO2, double N2, double H2, double p,
                       double T, uint8_t wide, uint8_t check) {
    double B = 0.0;
    double C = 0.0;
    // Mode 0 builds B and C from g_work, so a mode-1 solve must have run first. Every failure here
    // returns 0.0.
    if (SgergVirial(variant, T, Hs, d, CO2, N2, H2, B, C, 0, wide, check) == 0 ||
        !IsPositiveFinite(p)) {
        return 0.0;
    }
    const double RT = kSgergVariantGasConstant * T;
    double Z = 1.0;
    // Fixed-point iteration from Z = 1 with rho = p/(Z*RT), stopping at an absolute change of
    // 1e-6. With B = C = 0 it returns 1 on the first pass.
    for (int pass = 1; pass <= kMaxPasses; ++pass) {
        const double denominator = Z * RT;
        if (!(denominator > 0.0)) {
            return 0.0;
        }
        const double rho = p / denominator;
        const double next = 1.0 + B * rho + C * rho * rho;
        if (std::fabs(Z - next) <= 1e-6) {
            return next;
        }
        Z = next;
    }
    return 0.0;
}

int SgergZVariant(int variant, double Hs, double d, double CO2, double N2, double H2, double p,
                  double T, double* Z, uint8_t wide, uint8_t check) {
    if (Z == nullptr) {
        return 0;
    }
    double B = 0.0;
    double C = 0.0;
    // The normal state is solved first to fill g_work; on failure Z is set to 1.
    if (SgergVirial(variant, kNormalTemperature, Hs, d, CO2, N2, H2, B, C, 1, wide, check) == 0) {
        *Z = 1.0;
        return 0;
    }
    const double z = SgergOperatingZ(variant, Hs, d, CO2, N2, H2, p, T, wide, check);
    // SgergOperatingZ signals failure with 0.0, so only positive finite z counts.
    const int ok = (z > 0.0 && std::isfinite(z)) ? 1 : 0;
    // The trace logs the normal density (air density * d), not d itself.
    GasTrace(kTraceResult,
             TraceFormat(kTraceArgInt, kTraceArgDouble, kTraceArgDouble, kTraceArgDouble,
                         kTraceArgDouble, kTraceArgDouble, kTraceArgDouble, kTraceArgDouble,
                         kTraceArgDouble),
             ok, z, p, T, Hs, kSgergAirDensity * d, CO2, H2, N2);
    *Z = ok ? z : 1.0;
    return ok;
}
