/*
 * Computes the heat capacities, cp/cv, speed of sound and isentropic exponent of the flowing state
 * that the DETAIL solve left in the parameter object. The ideal-gas cp0 comes from a per-component
 * correlation of sinh and cosh terms. The residual part of cv is a density integral of (2 dZ/dT +
 * T d2Z/dT2)/rho, taken by a 10-point Gauss-Legendre rule and checked against the same rule on the
 * two halves of the range. The integral overwrites the object's reduced-density values, so those
 * at Df are saved and restored. Aga10FlowingProperties must call ZDensityDerivative before
 * Aga10HeatCapacities, because cp reads the data.dZdrho that call stores.
 */
#include "Aga10Properties.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "GasInputChecks.h"
#include "tables/aga10_ideal_gas_cp.h"
#include "tables/aga8_detail_constants.h"

namespace aga8detail1994 {

namespace {

// IdealGasHeatCapacity multiplies the composition-weighted sum of table terms by this factor to
// get cp0 in J/(mol K).
constexpr double kJoulePerCalorie = 4.184;
constexpr double kPascalPerBar = 100000.0;

// The five positive nodes of the 10-point Gauss-Legendre rule on [-1, 1] and their weights.
constexpr double kGaussNodes[5] = {0.1488743389816312, 0.4333953941292472, 0.6794095682990244,
                                   0.8650633666889845, 0.9739065285171717};
// Each weight is used twice, once per sign of its node, so the ten weights sum to 2, the length of
// [-1, 1].
constexpr double kGaussWeights[5] = {0.2955242247147529, 0.2692667193099963, 0.2190863625159820,
                                     0.1494513491505806, 0.0666713443086881};

// The reduced-density values of one density (D, its powers and exponentials), kept while the
// object's values serve other densities.
struct ReducedDensityValues {
    double D;
    double Dpow[10];
    double expD[5];

    // Snapshot of the reduced density, its powers and exponentials, so they can be written back
    // after other densities have overwritten them.
    static ReducedDensityValues Of(const Aga8Detail1994Data& data) {
        ReducedDensityValues values{};
        values.D = data.reducedDensity;
        std::memcpy(values.Dpow, data.Dpow, sizeof values.Dpow);
        std::memcpy(values.expD, data.expD, sizeof values.expD);
        return values;
    }
    void restore(Aga8Detail1994Data& data) const {
        data.reducedDensity = D;
        std::memcpy(data.Dpow, Dpow, sizeof Dpow);
        std::memcpy(data.expD, expD, sizeof expD);
    }
};

// coefficient ((theta/T)/sinh(theta/T))^2; 0 for an absent term (coefficient 0).
double SinhTerm(double coefficient, double theta, double T) {
    // A zero coefficient also avoids evaluating theta/T and sinh for a term the component does not
    // have.
    if (coefficient == 0.0) {
        return 0.0;
    }
    const double a = theta / T;
    const double ratio = a / std::sinh(a);
    return coefficient * ratio * ratio;
}

// coefficient ((theta/T)/cosh(theta/T))^2; 0 for an absent term (coefficient 0).
double CoshTerm(double coefficient, double theta, double T) {
    if (coefficient == 0.0) {
        return 0.0;
    }
    const double a = theta / T;
    const double ratio = a / std::cosh(a);
    return coefficient * ratio * ratio;
}

// The 10-point Gauss-Legendre sum of (2 dZ/dT + T d2Z/dT2) / rho over [low, high], before the
// factor (high - low) / 2; leaves the object's reduced-density values at the last node.
double GaussSum(Aga8Detail1994Data& data, double low, double high) {
    const double T = data.result.flowingTemperature;
    const double middle = 0.5 * (low + high);
    const double half = 0.5 * (high - low);
    double sum = 0.0;
    for (int k = 0; k < 5; ++k) {
        for (double sign : {1.0, -1.0}) {
            const double rho = middle + sign * half * kGaussNodes[k];
            ReducedDensityPowers(data, rho);
            TemperatureDerivatives(data, rho);
            sum += kGaussWeights[k] * (2.0 * data.dZdT + T * data.d2ZdT2) / rho;
        }
    }
    return sum;
}

}  // namespace

double ZDensityDerivative(Aga8Detail1994Data& data, double rho) {
    ReducedDensityValues own = ReducedDensityValues::Of(data);
    // The comparison is exact. When the object's reduced density is already K3 rho, its stored
    // powers are used unchanged; otherwise D^0..D^9 and exp(-D^k) are rebuilt in the local copy
    // only.
    if (own.D != data.K3 * rho) {
        // Another density is current: the object's values stay as they are.
        own.D = data.K3 * rho;
        own.Dpow[0] = 1.0;
        for (int k = 1; k < 10; ++k) {
            own.Dpow[k] = own.Dpow[k - 1] * own.D;
        }
        // expD[0] is 1 because terms without an exponential read exp(-D^0) as 1.
        own.expD[0] = 1.0;
        for (int k = 1; k < 5; ++k) {
            own.expD[k] = std::exp(-own.Dpow[k]);
        }
    }
    const double derivative =
        GroupedDensityDerivativeSum(own.Dpow, own.expD, data.groupCstar, data.sumCstarVirial);
    // The sum is in reduced density D = K3 rho, so the chain rule multiplies it by K3 before
    // adding the second-virial slope B.
    data.dZdrho = data.B + data.K3 * derivative;
    return data.dZdrho;
}

double ZTemperatureDerivative(Aga8Detail1994Data& data, double rho) {
    // Reads the object's reduced-density values as they stand, so ReducedDensityPowers(data, rho)
    // must have run for the same rho.
    const double sum = GroupedDensitySum(data, data.groupFirst, data.sumFirstVirial);
    data.dZdT = rho * data.dBdT + sum / data.T;
    return data.dZdT;
}

double ZSecondTemperatureDerivative(Aga8Detail1994Data& data, double rho) {
    const double sum = GroupedDensitySum(data, data.groupSecond, data.sumSecondVirial);
    data.d2ZdT2 = rho * data.d2BdT2 + sum / (data.T * data.T);
    return data.d2ZdT2;
}

void TemperatureDerivatives(Aga8Detail1994Data& data, double rho) {
    double first = 0.0;
    double second = 0.0;
    GroupedDensitySums(data, {data.groupFirst, data.sumFirstVirial},
                       {data.groupSecond, data.sumSecondVirial}, first, second);
    data.dZdT = rho * data.dBdT + first / data.T;
    data.d2ZdT2 = rho * data.d2BdT2 + second / (data.T * data.T);
}

double IdealGasHeatCapacity(const Aga8Detail1994Data& data) {
    const double T = data.result.flowingTemperature;
    double sum = 0.0;
    for (int i = 0; i < kAga8Components; ++i) {
        const double x = data.result.x[i];
        // The negated test also skips a NaN fraction along with zero and negative ones.
        if (!(x > 0.0)) {
            continue;
        }
        const double* c = kAga10IdealGasCp[i];
        const double term = c[1] + SinhTerm(c[2], c[3], T) + CoshTerm(c[4], c[5], T) +
                            SinhTerm(c[6], c[7], T) + CoshTerm(c[8], c[9], T);
        sum += x * term;
    }
    return kJoulePerCalorie * sum;
}

bool Aga10HeatCapacities(Aga8Detail1994Data& data) {
    Aga8Detail1994Result& r = data.result;
    const double T = r.flowingTemperature;
    const double Df = r.Df;
    // A cached cp0 serves while idealCpValid is set and the flowing temperature is exactly the
    // cached one; clearing idealCpValid forces a new sum.
    if (data.idealCpValid == 0 || data.idealCpT != T) {
        data.idealCp = IdealGasHeatCapacity(data);
        data.idealCpT = T;
        data.idealCpValid = 1;
    }
    const double cp0 = data.idealCp;
    TemperatureDerivativeTerms(data);
    // dZ/dT at Df first, while the solve's last evaluation (at Df) is current; the values of Df
    // are brought back after the integral instead of being computed again.
    if (data.reducedDensity != data.K3 * Df) {
        ReducedDensityPowers(data, Df);
    }
    const double dZdT = ZTemperatureDerivative(data, Df);
    const ReducedDensityValues atDf = ReducedDensityValues::Of(data);
    const double sum = GaussSum(data, 0.0, Df);
    // Below a reduced density of 1, halves is set to sum. cvOfHalves then equals cv, kError is 0,
    // and the function returns true without the two extra quadratures.
    const bool checked = data.K3 * Df >= kAga10QuadratureCheckedDensity;
    const double halves =
        checked ? (GaussSum(data, 0.0, 0.5 * Df) + GaussSum(data, 0.5 * Df, Df)) * 0.5 : sum;
    // The Gauss sum is over [-1, 1], so the integral over [0, Df] is the sum times the half-width
    // Df/2.
    const double integral = sum * Df / 2.0;
    // GaussSum left the object at its last node. The values at Df and dZ/dT at Df are put back for
    // the callers that read them afterwards.
    atDf.restore(data);
    data.dZdT = dZdT;
    const double R = kAga8GasConstant;
    const double cv = cp0 - R * (1.0 + T * integral);
    const double cvOfHalves = cp0 - R * (1.0 + T * halves * Df / 2.0);
    const double numerator = r.Zf + T * dZdT;
    // cp = cv + R (Z + T dZ/dT)^2 / (Z + Df dZ/drho), with dZ/drho from the ZDensityDerivative
    // call that Aga10FlowingProperties makes before this function.
    const double cp = cv + R * numerator * numerator / (r.Zf + Df * data.dZdrho);
    // Turns J/(mol K) into J/(kg K) with M in g/mol: e.g. cv 30 with M 18 gives 1666.7.
    r.cv = cv * 1000.0 / r.M;
    r.cp = cp * 1000.0 / r.M;
    // k = cp/cv moves by (1 - cv/cp) times the relative change of cv (cp - cv is fixed).
    const double kError = (1.0 - cv / cp) * std::fabs(cvOfHalves - cv) / std::fabs(cv);
    return kError <= kAga10QuadratureTolerance;
}

}  // namespace aga8detail1994

void Aga10FlowingProperties(Aga8Detail1994Data& data) {
    using namespace aga8detail1994;
    Aga8Detail1994Result& r = data.result;
    // Z + rho dZ/drho at Df. The call also stores data.dZdrho, which the cp formula in
    // Aga10HeatCapacities reads.
    const double stiffness = r.Zf + r.Df * ZDensityDerivative(data, r.Df);
    if (!IsPositiveFinite(r.Df) || !IsPositiveFinite(r.M) || !IsPositiveFinite(stiffness) ||
        !IsPositiveFinite(r.flowingPressure)) {
        r.status = kAga8Detail1994NoProperties;
        return;
    }
    // An unresolved integral does not stop the evaluation. Its status is set only at the end, and
    // only if the root passes the fluid-state check.
    const bool resolved = Aga10HeatCapacities(data);
    if (!IsPositiveFinite(r.cv)) {
        r.status = kAga8Detail1994NoProperties;
        return;
    }
    const double T = r.flowingTemperature;
    r.k = r.cp / r.cv;
    // w = sqrt(k R T / M * (Z + rho dZ/drho)). The factor 1000 with M in g/mol gives m/s.
    r.w = std::sqrt(r.k * kAga8GasConstant * 1000.0 * T / r.M * stiffness);
    // kappa = w^2 rho / p: the isentropic exponent from the speed of sound, mass density and
    // pressure.
    r.kappa = r.w * r.w * r.flowingMassDensity / r.flowingPressure;
    if (!IsPositiveFinite(r.k) || !IsPositiveFinite(r.w) || !IsPositiveFinite(r.kappa)) {
        r.status = kAga8Detail1994NoProperties;
        return;
    }
    const double molarCv = r.cv * r.M / 1000.0;
    const double idealCv = data.idealCp - kAga8GasConstant;
    // The fluid-state check takes precedence: a root that is not a stable fluid state gets
    // kAga8Detail1994NoFluidState even when cv was also unresolved. When both checks pass, the
    // status is left as it was.
    if (!IsAga8FluidState({data.K3 * r.Df, stiffness, molarCv, idealCv})) {
        r.status = kAga8Detail1994NoFluidState;
    } else if (!resolved) {
        r.status = kAga8Detail1994HeatCapacityUnresolved;
    }
}
