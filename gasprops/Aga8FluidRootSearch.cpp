// AGA8-92 DETAIL: the stable phase along an isotherm, for the isotherms with more than one root
// and the states at which a solve mode's own iteration ends on none.
#include <cmath>

#include "Aga8DetailInternal.h"
#include "Aga8StablePhase.h"
#include "tables/aga8_detail_constants.h"

namespace {

// One isotherm of the state at fixed temperature terms, for FindAga8StablePhase.
class DetailIsotherm {
  public:
    DetailIsotherm(Aga8State& state, const Aga8DensityTerms& terms, double T, double P)
        : state_(state), terms_(terms), T_(T), P_(P), exponentials_(Aga8ScanExponentialTable()) {}

    double excess(double D) const {
        double pressure = 0.0;
        double dPdD = 0.0;
        double Z = 1.0;
        Aga8Pressure(terms_, T_, D, pressure, dPdD, Z);
        return pressure - P_;
    }
    // The pressure from Z alone, with the grid's exponentials where D is on the grid.
    double scanExcess(double D, int gridIndex) const {
        Aga8DensityPowers powers;
        if (gridIndex > 0) {
            Aga8FillPowers(terms_.K3, D, exponentials_.expNeg[gridIndex], powers);
        } else {
            Aga8FillPowers(terms_.K3, D, powers);
        }
        return D * (kAga8GasConstant * T_) * Aga8ZAtDensity(terms_, powers) - P_;
    }
    static double tolerance() { return kAga8BracketTolerance * 1000.0; }  // MPa to kPa
    bool isFluid(double D) const { return Aga8IsFluidRoot(state_, terms_, T_, D); }
    double gibbs(double D) const {
        return Aga8RootGibbs(Aga8ReducedHelmholtz(terms_, D), Aga8ZAtDensity(terms_, D));
    }

  private:
    Aga8State& state_;
    const Aga8DensityTerms& terms_;
    double T_;
    double P_;
    const Aga8ScanExponentials& exponentials_;
};

}  // namespace

bool Aga8HasSingleRoot(const Aga8State& state, double T) {
    constexpr int kTerm13 = 12;
    constexpr int kTerm35 = 34;
    return IsAga8SingleRootIsotherm(T, state.U, state.Ct[kTerm13], state.Ct[kTerm35]);
}

bool Aga8StablePhaseRoot(Aga8State& state, const Aga8DensityTerms& terms, double p, double T,
                         double& D, double& Z) {
    DetailIsotherm isotherm(state, terms, T, p * kKPaPerBar);
    const double step = kAga8ScanReducedStep / state.K3;
    double root = 0.0;
    const double idealDensity = p * kMPaPerBar / (kAga8GasConstantMPa * T);
    if (!FindAga8StablePhase(isotherm, step, idealDensity, kAga8ScanReducedDensity / state.K3,
                             root)) {
        return false;
    }
    D = root;
    Z = Aga8ZAtDensity(terms, root);
    return true;
}
