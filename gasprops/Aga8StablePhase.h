// The stable phase among the roots of one isotherm of the DETAIL equation, for every form of it
// that needs one: the roots are sought by a density scan, each is judged as a fluid's state, and
// the one of lowest Gibbs energy is taken.
#pragma once

#include <cmath>

// Step of the scan in reduced density K^3 D: the branches of the equation's low-temperature terms
// are a tenth of a reduced density wide or more, the rising branches that hold a fluid's root
// wider still, except the gas branch at the lowest temperatures (CO2 at -130 degC: below
// K^3 D = 0.004), which the scan reaches by doubling densities from a 64th of the ideal gas's
// density before its steps.
inline constexpr double kAga8ScanReducedStep = 0.005;
inline constexpr double kAga8ScanFirstToIdealDensity = 1.0 / 64.0;

// Molar Gibbs energy over RT of a root at p and T, up to a constant of (p, T), from its reduced
// residual Helmholtz energy ar / (R T) and Z: g / RT = ar / RT + Z - ln Z + ln(p / RT) + ...
inline double Aga8RootGibbs(double reducedHelmholtz, double Z) {
    return reducedHelmholtz + Z - std::log(Z);
}

namespace aga8stablephase {

// The root inside [a, b] where the excess rises through 0 (fa < 0 <= fb), by the Illinois form
// of regula falsi, to |excess| <= tolerance or a density resolution of 1e-13.
template <typename Excess>
double RefineRisingRoot(const Excess& excess, double tolerance, double a, double fa, double b,
                        double fb) {
    constexpr int kIterations = 100;
    int side = 0;
    for (int i = 0; i < kIterations && b - a > 1e-13 * b; ++i) {
        const double c = b - fb * (b - a) / (fb - fa);
        const double fc = excess(c);
        if (std::fabs(fc) <= tolerance) {
            return c;
        }
        if (fc < 0.0) {
            a = c;
            fa = fc;
            if (side == -1) {
                fb *= 0.5;
            }
            side = -1;
        } else {
            b = c;
            fb = fc;
            if (side == 1) {
                fa *= 0.5;
            }
            side = 1;
        }
    }
    return fa > -fb ? a : b;
}

}  // namespace aga8stablephase

// exp(-rho^k) for k = 1 to 4 at the reduced densities of the scan's uniform steps,
// rho = j kAga8ScanReducedStep for j = 0 to kAga8ScanGridPoints - 1, filled on first use: the
// scan only looks for sign changes of the pressure's excess, which the last bits of these factors
// do not move, and a found sign change is confirmed with the exact evaluation before it is
// refined.
inline constexpr int kAga8ScanGridPoints = 1202;  // up to a reduced density of 6.005
struct Aga8ScanExponentials {
    double expNeg[kAga8ScanGridPoints][4];
};
const Aga8ScanExponentials& Aga8ScanExponentialTable();

// Of the densities up to Dlimit at which the isotherm rises through the target pressure, the one
// that `isotherm` judges a fluid's state and whose Gibbs energy is lowest; false when none passes.
// Isotherm provides, for a density D: excess(D), the pressure minus the target (at D = 0 it is
// minus the target); scanExcess(D, j), the same for the scan's sign checks, where j >= 1 is the
// number of uniform steps that reach D (D = j step up to rounding, its exponentials in row j of
// Aga8ScanExponentialTable, which `step` in reduced density equals kAga8ScanReducedStep for) and
// j = 0 marks a density off that grid; tolerance(), the |excess| that counts as a root;
// isFluid(D); gibbs(D), the molar Gibbs energy over RT up to a constant (Aga8RootGibbs).
// step: the scan's density step; idealDensity: the ideal gas's density at the target pressure.
template <typename Isotherm>
bool FindAga8StablePhase(Isotherm& isotherm, double step, double idealDensity, double Dlimit,
                         double& D) {
    auto excess = [&isotherm](double density) { return isotherm.excess(density); };
    bool found = false;
    double lowestGibbs = 0.0;
    double a = 0.0;
    double fa = excess(0.0);
    double b = std::fmin(step, kAga8ScanFirstToIdealDensity * idealDensity);
    int gridIndex = b == step ? 1 : 0;
    while (a < Dlimit) {
        if (b > Dlimit) {
            b = Dlimit;
            gridIndex = 0;
        }
        const double fb = isotherm.scanExcess(b, gridIndex);
        if (fa < 0.0 && fb >= 0.0) {
            const double exactA = excess(a);
            const double exactB = excess(b);
            if (exactA < 0.0 && exactB >= 0.0) {
                const double root = aga8stablephase::RefineRisingRoot(excess, isotherm.tolerance(),
                                                                      a, exactA, b, exactB);
                if (isotherm.isFluid(root)) {
                    const double gibbs = isotherm.gibbs(root);
                    if (!found || gibbs < lowestGibbs) {
                        found = true;
                        lowestGibbs = gibbs;
                        D = root;
                    }
                }
            }
        }
        a = b;
        fa = fb;
        if (b < step) {
            b = std::fmin(2.0 * b, step);
            gridIndex = b == step ? 1 : 0;
        } else {
            b += step;
            gridIndex = gridIndex > 0 && gridIndex + 1 < kAga8ScanGridPoints ? gridIndex + 1 : 0;
        }
    }
    return found;
}
