/*
 * Builds once, on first use, the exp(-rho^k) values at each point of the reduced-density scan
 * grid, so callers can index them instead of recomputing.
 */
#include "Aga8StablePhase.h"

#include <cmath>

namespace {

Aga8ScanExponentials MakeScanExponentials() {
    Aga8ScanExponentials table{};
    for (int j = 0; j < kAga8ScanGridPoints; ++j) {
        const double rho = j * kAga8ScanReducedStep;
        double rhoK = 1.0;
        // expNeg[j][k] holds exp(-rho^(k+1)), because rhoK is multiplied before each store.
        for (int k = 0; k < 4; ++k) {
            rhoK *= rho;
            table.expNeg[j][k] = std::exp(-rhoK);
        }
    }
    return table;
}

}  // namespace

const Aga8ScanExponentials& Aga8ScanExponentialTable() {
    static const Aga8ScanExponentials table = MakeScanExponentials();
    return table;
}
