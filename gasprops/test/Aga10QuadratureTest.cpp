// The 1994-structure form's 10-point quadrature of cv: its values are marked exactly where the
// rule misses the equation by more than their tolerance (the speed of sound 0.1 %, k and the
// isentropic exponent 2e-3), judged against an independent evaluation of the equation with the
// AGA Report No. 10 ideal-gas heat capacity.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "Aga10Properties.h"
#include "Aga8Detail1994.h"
#include "GasTestCompositions.h"
#include "IndependentDetail.h"
#include "TestGases.h"
#include "tables/aga10_ideal_gas_cp.h"

namespace {

constexpr double kR = 8.31451;  // J/(mol K)
constexpr double kTolerance = 2e-3;

Composition21 Gas(std::initializer_list<std::pair<int, double>> parts) {
    Composition21 gas{};
    for (const auto& part : parts) {
        gas[part.first] = part.second;
    }
    return gas;
}

// ISO 12213-2 Annex C gas 5.
const Composition21 kIsoGas5 =
    Gas({{0, 81.2}, {1, 5.7}, {2, 7.6}, {3, 4.3}, {4, 0.9}, {10, 0.15}, {11, 0.15}});
const Composition21 kEthaneCO2 = Gas({{3, 50.0}, {2, 50.0}});
const Composition21 kHeavy = Gas({{3, 78.0}, {4, 12.0}, {11, 6.0}, {13, 4.0}});
const Composition21 kEthaneMethane = Gas({{3, 90.0}, {0, 10.0}});
const Composition21 kEthane = Gas({{3, 100.0}});

// The AGA Report No. 10 ideal-gas cp (J/(mol K)) of the gas at T, from the report's correlation.
double IdealCp(const Composition21& gas, double T) {
    double total = 0.0;
    double sum = 0.0;
    for (double x : gas) {
        total += x;
    }
    for (size_t i = 0; i < gas.size(); ++i) {
        const double* c = kAga10IdealGasCp[i];
        double term = c[1];
        for (int j = 0; j < 4; ++j) {
            const double coefficient = c[2 + 2 * j];
            const double a = c[3 + 2 * j] / T;
            const double h = j % 2 == 0 ? std::sinh(a) : std::cosh(a);
            term += coefficient == 0.0 ? 0.0 : coefficient * (a / h) * (a / h);
        }
        sum += gas[i] / total * term;
    }
    return 4.184 * sum;
}

// The equation's k, isentropic exponent and speed of sound at the form's root (T K, D mol/dm3,
// p bar), with the AGA Report No. 10 ideal part in place of the evaluation's own.
struct Exact {
    double k;
    double kappa;
    double w;
};

Exact ExactValues(const Composition21& gas, double p, double T, double D) {
    const IndependentDetail independent(gas);
    const IndependentDetail::Root root = independent.evaluate(T, D);
    const double cv = IdealCp(gas, T) - kR + (root.Cv - root.idealCv);
    const double cp = cv + root.Cv * (root.CpCv - 1.0);
    const double k = cp / cv;
    const double w = std::sqrt(1000.0 * k * root.dPdD / independent.molarMass());
    const double massDensity = D * independent.molarMass();  // kg/m3
    return {k, w * w * massDensity / (p * 1e5), w};
}

double Misfit(const Aga8Detail1994Result& r, const Exact& exact) {
    return std::fabs(r.k - exact.k) / exact.k;
}

class Aga10QuadratureTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { InitPropertyTablesForTest(); }

    const Aga8Detail1994Result& Props(const Composition21& gas, double p, double T) {
        Aga8Detail1994Props(*data, 1.01325, 273.15, p, T, gas.data());
        return data->result;
    }

    std::unique_ptr<Aga8Detail1994Data> data = std::make_unique<Aga8Detail1994Data>();
};

// Dense states whose quadrature misses the equation by about 1e-4 in k: good values, within the
// tolerance of the independent evaluation.
TEST_F(Aga10QuadratureTest, ResolvedStatesAreGoodAndWithinTheTolerance) {
    const struct {
        const char* what;
        Composition21 gas;
        double p;
        double T;
        double w;  // m/s, independent evaluation
    } cases[] = {
        {"ISO 12213-2 gas 5, -73.15 degC, 100 bar", kIsoGas5, 100.0, 200.0, 679.498},
        {"C2H6 / CO2 50 / 50, 10 degC, 105 bar", kEthaneCO2, 105.0, 283.15, 486.437},
        {"C2H6 / CO2 50 / 50, 10 degC, 110 bar", kEthaneCO2, 110.0, 283.15, 500.573},
        {"C2H6 / CO2 50 / 50, 10 degC, 120 bar", kEthaneCO2, 120.0, 283.15, 526.469},
    };
    for (const auto& c : cases) {
        const Aga8Detail1994Result& r = Props(c.gas, c.p, c.T);
        ASSERT_EQ(r.status, kAga8Detail1994Ok) << c.what;
        const Exact exact = ExactValues(c.gas, c.p, c.T, r.Df);
        EXPECT_NEAR(exact.w, c.w, 1e-3) << c.what;
        EXPECT_NEAR(r.w, exact.w, kTolerance / 2.0 * exact.w) << c.what;
        EXPECT_NEAR(r.k, exact.k, kTolerance * exact.k) << c.what;
        EXPECT_NEAR(r.kappa, exact.kappa, kTolerance * exact.kappa) << c.what;
    }
}

// Over dense gases, liquids and supercritical fluids from -130 to 400 degC and up to 2800 bar:
// every good result is within the tolerance of the equation, and every state the check marks
// misses it by more (the estimate from the two halves of the range tracks the true misfit).
TEST_F(Aga10QuadratureTest, MarkedExactlyWhereTheRuleMissesTheEquation) {
    const Composition21 gases[] = {kIsoGas1, kIsoGas5, kEthaneCO2, kHeavy, kEthaneMethane, kEthane};
    const double temperatures[] = {143.15, 180.0, 200.0,  250.15, 273.15,
                                   283.15, 300.0, 323.15, 350.0,  400.0};
    const double pressures[] = {10.0,  50.0,  100.0,  105.0,  120.0,  200.0,
                                300.0, 500.0, 1000.0, 1400.0, 2000.0, 2800.0};
    int good = 0;
    int marked = 0;
    for (const Composition21& gas : gases) {
        for (double T : temperatures) {
            for (double p : pressures) {
                const Aga8Detail1994Result& r = Props(gas, p, T);
                if (r.status != kAga8Detail1994Ok &&
                    r.status != kAga8Detail1994HeatCapacityUnresolved) {
                    continue;
                }
                const Exact exact = ExactValues(gas, p, T, r.Df);
                const double misfit = Misfit(r, exact);
                if (r.status == kAga8Detail1994Ok) {
                    ++good;
                    EXPECT_LE(misfit, kTolerance) << p << " bar " << T << " K";
                    EXPECT_NEAR(r.w, exact.w, kTolerance / 2.0 * exact.w) << p << " bar " << T;
                    EXPECT_NEAR(r.kappa, exact.kappa, kTolerance * exact.kappa)
                        << p << " bar " << T;
                } else {
                    ++marked;
                    EXPECT_GT(misfit, kTolerance) << p << " bar " << T << " K";
                }
            }
        }
    }
    EXPECT_GT(good, 300);
    EXPECT_GT(marked, 20);
}

}  // namespace
