// AGA8-92 DETAIL: the search for a stable fluid root along an isotherm, for the states at which a
// solve mode's own iteration ends on no such root.
#include <cmath>

#include "Aga8DetailInternal.h"
#include "tables/aga8_detail_constants.h"

namespace {

// Step of the scan in reduced density K^3 D: the steep branches of the equation's low-temperature
// terms are a tenth of a reduced density wide or more, the rising branches that hold a stable
// root wider still.
constexpr double kScanReducedStep = 0.005;
constexpr int kRefineIterations = 100;

// Pressure (kPa) minus the target at D along one isotherm.
class PressureExcess {
  public:
    PressureExcess(const Aga8DensityTerms& terms, double T, double P)
        : terms_(terms), T_(T), P_(P) {}

    double operator()(double D) const {
        double pressure = 0.0;
        double dPdD = 0.0;
        double Z = 1.0;
        Aga8Pressure(terms_, T_, D, pressure, dPdD, Z);
        return pressure - P_;
    }

  private:
    const Aga8DensityTerms& terms_;
    double T_;
    double P_;
};

// The root inside [a, b] where the excess rises through 0 (fa < 0 <= fb), by the Illinois form
// of regula falsi, to the bracket solve's pressure tolerance or a density resolution of 1e-13.
double RefineRisingRoot(const PressureExcess& excess, double a, double fa, double b, double fb) {
    constexpr double kTolerance = kAga8BracketTolerance * 1000.0;  // MPa to kPa
    int side = 0;
    for (int i = 0; i < kRefineIterations && b - a > 1e-13 * b; ++i) {
        const double c = b - fb * (b - a) / (fb - fa);
        const double fc = excess(c);
        if (std::fabs(fc) <= kTolerance) {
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

}  // namespace

bool Aga8LowestFluidRoot(Aga8State& state, const Aga8DensityTerms& terms, double p, double T,
                         double Dlimit, double& D, double& Z) {
    const PressureExcess excess(terms, T, p * kKPaPerBar);
    const double step = kScanReducedStep / state.K3;
    double a = 0.0;
    double fa = -p * kKPaPerBar;
    for (double b = step; a < Dlimit; b += step) {
        if (b > Dlimit) {
            b = Dlimit;
        }
        const double fb = excess(b);
        if (fa < 0.0 && fb >= 0.0) {
            const double root = RefineRisingRoot(excess, a, fa, b, fb);
            if (Aga8IsFluidRoot(state, terms, T, root)) {
                D = root;
                Z = Aga8ZAtDensity(terms, root);
                return true;
            }
        }
        a = b;
        fa = fb;
    }
    return false;
}
