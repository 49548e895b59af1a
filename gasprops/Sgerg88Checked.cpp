/*
 * Computes the SGERG-88 compression factor from the calorific value Hs, the relative density d and
 * the CO2 and H2 contents. SgergCore first fixes the normal state: secant steps on the hydrocarbon
 * parameter H make the normal density from SgergDensityForH match d times the air density. Each
 * pass then recomputes the molar density from the second virial coefficient at 273.15 K, until the
 * calorific value of the composition meets Hs. With that composition, B and C are taken at T and
 * SgergMolarVolumeZ solves the virial equation. SgergZChecked guards the inputs, maps failures to
 * error codes and traces every call that passes its range check.
 */
#include "Sgerg88Checked.h"

#include <cmath>

#include "GasInputChecks.h"
#include "GasTrace.h"
#include "Sgerg88Virial.h"
#include "tables/sgerg88_checked.h"

namespace {

constexpr double kNormalTemperature = 273.15;
constexpr int kMaxSteps = 100;
constexpr uint32_t kTraceResult = TraceId(5, 0, 5);

// Composition of the normal state as the secant steps leave it: xCO is set once per solve, and
// SgergDensityForH rewrites the others at each step.
struct NormalState {
    double H;
    double rhoM;
    double MCH;
    double xCH;
    double xN2;
    double xCO;
    double rho;  // normal density of the last step, kg/m3
};

// Secant steps on H until the normal density meets the target. Counts into `steps`; false when
// the limit is reached or a step is not defined.
bool SecantOnH(NormalState& s, double Hs, double target, double xCO2, double xH2, int& steps) {
    // Uses a forward difference with an increment of 1.0 in H; the probe writes its composition to
    // locals, so s keeps the values at s.H. The solve ends when the density is within 1e-6 kg/m3
    // of the target.
    for (;;) {
        s.rho = SgergDensityForH(s.H, Hs, s.rhoM, xH2, s.xCO, xCO2, s.MCH, s.xCH, s.xN2);
        if (std::fabs(target - s.rho) <= 1e-6) {
            return true;
        }
        double MCH = 0.0;
        double xCH = 0.0;
        double xN2 = 0.0;
        const double rho2 =
            SgergDensityForH(s.H + 1.0, Hs, s.rhoM, xH2, s.xCO, xCO2, MCH, xCH, xN2);
        const double slope = rho2 - s.rho;
        if (slope == 0.0 || !std::isfinite(slope)) {
            return false;
        }
        s.H += (target - s.rho) / slope;
        // steps is shared with the caller's other passes, so the limit of 100 covers the whole
        // normal-state solve.
        ++steps;
        if (steps >= kMaxSteps) {
            return false;
        }
    }
}

// The physical domain: positive finite Hs, d, p and T, and contents a gas can hold.
bool InPhysicalDomain(double Hs, double d, double CO2, double H2, double p, double T) {
    return IsPositiveFinite(Hs) && IsPositiveFinite(d) && IsPositiveFinite(p) &&
           IsPositiveFinite(T) && ArePossibleContents(CO2, H2);
}

// A lower bound on the normal density, linear in the N2, CO2 and H2 fractions; it is checked only
// outside the wide mode.
bool IsPlausible(const NormalState& s, double xCO2, double xH2) {
    return s.rho > 0.711 + 0.517 * s.xN2 + 1.255 * xCO2 - 0.581 * xH2;
}

}  // namespace

double SgergDensityForH(double H, double Hs, double rhoM, double xH2, double xCO, double xCO2,
                        double& MCH, double& xCH, double& xN2) {
    // An H or rhoM of zero would divide by zero below; the NaN makes the caller's slope not
    // finite, and the solve fails.
    if (H == 0.0 || rhoM == 0.0) {
        return std::nan("");
    }
    MCH = kSgergCheckedMolarMassSlope * H + kSgergMolarMassOffset;
    // xCH follows from Hs = rhoM (xCH H + the H2 and CO calorific terms), and xN2 is whatever
    // remains of 1.
    xCH = Hs / (H * rhoM) - (kSgergCalorificH2 * xH2 + kSgergCalorificCO * xCO) / H;
    xN2 = 1.0 - xCH - xCO2 - xH2 - xCO;
    return rhoM * (xCH * MCH + kSgergMolarMassN2 * xN2 + kSgergMolarMassCO2 * xCO2 +
                   kSgergMolarMassH2 * xH2 + kSgergMolarMassCO * xCO);
}

double SgergMixB(double xCH, double xN2, double xCO2, double xH2, double xCO, double T, double H) {
    const SgergTemperatureTerms terms = SgergEvaluateAt(kSgergCheckedTable, T);
    return SgergMixtureB(terms, {xCH, xN2, xCO2, xH2, xCO}, SgergB11(terms, H));
}

double SgergMixC(double xCH, double xN2, double xCO2, double xH2, double xCO, double T, double H) {
    const SgergTemperatureTerms terms = SgergEvaluateAt(kSgergCheckedTable, T);
    return SgergMixtureC(terms, {xCH, xN2, xCO2, xH2, xCO}, SgergC111(terms, H), SgergPowCubeRoot);
}

double SgergMolarVolumeZ(double p, double T, double B, double C, int16_t& error) {
    const double RT = kSgergCheckedGasConstant * T;
    if (!(p > 0.0) || !(RT > 0.0) || !std::isfinite(p) || !std::isfinite(RT) || !std::isfinite(B) ||
        !std::isfinite(C)) {
        error = kSgergErrorMolarVolume;
        return 1.0;
    }
    // Successive substitution V = V0 (1 + B/V + C/V^2), starting at V0 + B; each pass compares the
    // pressure at the new V with p to 1e-5 and returns its Z. After 99 passes it sets the error
    // and returns 1.0.
    const double V0 = RT / p;
    double V = V0 + B;
    for (int pass = 1; pass < kMaxSteps; ++pass) {
        if (V == 0.0 || !std::isfinite(V)) {
            break;
        }
        V = V0 * (1.0 + B / V + C / (V * V));
        if (V == 0.0 || !std::isfinite(V)) {
            break;
        }
        const double Z = 1.0 + B / V + C / (V * V);
        const double pCalc = RT * Z / V;
        if (std::fabs(pCalc - p) < 1e-5) {
            return Z;
        }
    }
    error = kSgergErrorMolarVolume;
    return 1.0;
}

double SgergCore(double p, double T, double Hs, double d, double xCO2, double xH2, double& xN2,
                 uint8_t wide, int16_t& error) {
    // The target normal density is d times the air density.
    const double target = kSgergAirDensity * d;
    NormalState s{};
    // In the wide mode CO is zero and the first B is 0, so the first molar density is the ideal
    // one.
    s.xCO = wide ? 0.0 : kSgergCOPerH2 * xH2;
    double B = wide ? 0.0 : -0.065;
    s.rhoM = 1.0 / (B + kSgergCheckedIdealMolarVolume);
    s.H = 1000.0;
    int steps = 0;
    // Each pass re-solves H at the molar density of the last B; the passes share one step limit,
    // and the pass count is bounded as well in case the secant steps converge at once each time.
    for (int pass = 0;; ++pass) {
        const bool solved = SecantOnH(s, Hs, target, xCO2, xH2, steps);
        xN2 = s.xN2;
        if (!solved || pass >= kMaxSteps) {
            error = kSgergErrorNormalState;
            return 1.0;
        }
        if (!wide && !IsPlausible(s, xCO2, xH2)) {
            error = kSgergErrorPlausibility;
            return 1.0;
        }
        // B at 273.15 K gives the molar density that the next pass solves H at; the loop ends when
        // the calorific value of the composition is within 1e-4 of Hs.
        B = SgergMixB(s.xCH, s.xN2, xCO2, xH2, s.xCO, kNormalTemperature, s.H);
        const double volume = B + kSgergCheckedIdealMolarVolume;
        if (!std::isfinite(B) || volume == 0.0) {
            error = kSgergErrorNormalState;
            return 1.0;
        }
        s.rhoM = 1.0 / volume;
        const double HsCalc =
            (s.xCH * s.H + kSgergCalorificH2 * xH2 + kSgergCalorificCO * s.xCO) * s.rhoM;
        if (!(std::fabs(Hs - HsCalc) > 1e-4)) {
            break;
        }
    }
    // B and C are taken at the operating temperature T with the final composition.
    B = SgergMixB(s.xCH, s.xN2, xCO2, xH2, s.xCO, T, s.H);
    const double C = SgergMixC(s.xCH, s.xN2, xCO2, xH2, s.xCO, T, s.H);
    return SgergMolarVolumeZ(p, T, B, C, error);
}

int SgergZChecked(double Hs, double d, double CO2, double H2, double p, double T, double* Z,
                  uint8_t wide, uint8_t check) {
    // A failed range check returns 0 before Z is written and without a trace.
    if (check != 0 && !SgergInputInRange(Hs, d, H2, wide != 0)) {
        return 0;
    }
    int16_t error = kSgergErrorNone;
    double xN2 = 0.0;
    double z = 1.0;
    if (InPhysicalDomain(Hs, d, CO2, H2, p, T)) {
        z = SgergCore(p, T, Hs, d, CO2 / 100.0, H2 / 100.0, xN2, wide, error);
    } else {
        error = kSgergErrorInput;
    }
    // A core that reports no error but gives a z that is not positive and finite counts as a
    // molar-volume failure with Z = 1.0.
    if (error == kSgergErrorNone && !IsPositiveFinite(z)) {
        error = kSgergErrorMolarVolume;
        z = 1.0;
    }
    if (Z != nullptr) {
        *Z = z;
    }
    // Traces the error code, Z, p, T, Hs, the target normal density and both contents.
    GasTrace(kTraceResult,
             TraceFormat(kTraceArgInt, kTraceArgDouble, kTraceArgDouble, kTraceArgDouble,
                         kTraceArgDouble, kTraceArgDouble, kTraceArgDouble, kTraceArgDouble),
             static_cast<int32_t>(error), z, p, T, Hs, kSgergAirDensity * d, CO2, H2);
    return error == kSgergErrorNone ? 1 : 0;
}
