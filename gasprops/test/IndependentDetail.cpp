/*
 * Evaluates the DETAIL equation of state as a reference for the tests. The constructor normalises
 * the composition and reduces it once to mixture parameters and per-term second-virial sums. Z and
 * pressure follow from these at any T and D. evaluate adds derivatives by central differences,
 * heat capacities, sound speed, a Gibbs measure and a stability verdict. roots scans an isotherm
 * for sign changes of p(D) - p and bisects each one, caching the isotherm per temperature.
 * stableRoots filters the results, and stablePhase picks the stable root of least Gibbs energy.
 */
#include "IndependentDetail.h"

#include <cmath>

#include "tables/aga8_detail_table4_terms.h"
#include "tables/aga8_detail_table5_components.h"
#include "tables/aga8_detail_table6_binary.h"
#include "tables/gerg2008_ideal_gas_aga8.h"

namespace {

// With D in mol/dm3, D * kR * T comes out in kPa.
constexpr double kR = 8.31451;  // J/(mol K)
constexpr int kN = 21;

// Defaults of 1 make every binary correction term vanish for pairs the table does not list.
struct Binary {
    double E = 1.0, U = 1.0, K = 1.0, G = 1.0;
};

// Looks up a pair in either order, because the table stores it with i < j; unlisted pairs get the
// defaults.
Binary PairOf(int i, int j) {
    const int a = i < j ? i : j;
    const int b = i < j ? j : i;
    for (const Aga8DetailBinaryPair& pair : kAga8DetailBinaryPairs) {
        if (pair.i == a && pair.j == b) {
            return {pair.Estar, pair.U, pair.K, pair.Gstar};
        }
    }
    return {};
}

}  // namespace

IndependentDetail::IndependentDetail(const std::array<double, 21>& composition) {
    double sum = 0.0;
    for (double v : composition) {
        sum += v;
    }
    // Divides by the sum, so any total works: values summing to 110 are each divided by 110.
    for (int i = 0; i < kN; ++i) {
        x_[i] = composition[i] / sum;
    }
    double K5 = 0.0, U5 = 0.0;
    double sumK = 0.0, sumU = 0.0, Q = 0.0;
    for (int i = 0; i < kN; ++i) {
        const Aga8DetailComponent& c = kAga8DetailComponents[i];
        M_ += x_[i] * c.M;
        sumK += x_[i] * std::pow(c.K, 2.5);
        sumU += x_[i] * std::pow(c.E, 2.5);
        G_ += x_[i] * c.G;
        Q += x_[i] * c.Q;
        F_ += x_[i] * x_[i] * c.F;
    }
    // K5 = (sum x_i K_i^2.5)^2 plus pair corrections; U5 is built the same way from E.
    K5 = sumK * sumK;
    U5 = sumU * sumU;
    for (int i = 0; i < kN; ++i) {
        for (int j = i + 1; j < kN; ++j) {
            const Aga8DetailComponent& a = kAga8DetailComponents[i];
            const Aga8DetailComponent& b = kAga8DetailComponents[j];
            const Binary p = PairOf(i, j);
            // The factor 2 counts both orders of each unordered pair.
            const double w = 2.0 * x_[i] * x_[j];
            K5 += w * (std::pow(p.K, 5) - 1.0) * std::pow(a.K * b.K, 2.5);
            U5 += w * (std::pow(p.U, 5) - 1.0) * std::pow(a.E * b.E, 2.5);
            G_ += w * (p.G - 1.0) * (a.G + b.G) / 2.0;
        }
    }
    // Takes K^3 as (K^5)^0.6 and U as (U^5)^0.2.
    K3_ = std::pow(K5, 0.6);
    U_ = std::pow(U5, 0.2);
    Q2_ = Q * Q;
    // The first 18 terms form the second virial. Their sums leave out a_n and T, so secondVirial
    // only has to multiply each sum by a_n T^-u.
    for (int n = 0; n < 18; ++n) {
        const Aga8DetailTerm& t = kAga8DetailTerms[n];
        double s = 0.0;
        for (int i = 0; i < kN; ++i) {
            for (int j = 0; j < kN; ++j) {
                // A zero fraction adds nothing to the sum, so the pair is skipped.
                if (x_[i] == 0.0 || x_[j] == 0.0) {
                    continue;
                }
                const Aga8DetailComponent& a = kAga8DetailComponents[i];
                const Aga8DetailComponent& b = kAga8DetailComponents[j];
                const Binary p = PairOf(i, j);
                const double Eij = p.E * std::sqrt(a.E * b.E);
                const double Gij = p.G * (a.G + b.G) / 2.0;
                double Bstar = 1.0;
                // Each set flag of the term multiplies in its factor; for example, g set and q
                // unset gives Gij times 1.
                Bstar *= t.g ? Gij : 1.0;
                Bstar *= t.q ? a.Q * b.Q : 1.0;
                Bstar *= t.f ? std::sqrt(a.F * b.F) : 1.0;
                Bstar *= t.s ? a.S * b.S : 1.0;
                Bstar *= t.w ? a.W * b.W : 1.0;
                s += x_[i] * x_[j] * std::pow(Eij, t.u) * std::pow(a.K * b.K, 1.5) * Bstar;
            }
        }
        S_[n] = s;
    }
}

double IndependentDetail::secondVirial(double T) const {
    double B = 0.0;
    for (int n = 0; n < 18; ++n) {
        B += kAga8DetailTerms[n].a * std::pow(T, -kAga8DetailTerms[n].u) * S_[n];
    }
    return B;
}

double IndependentDetail::coefficientC(const Aga8DetailTerm& t, double T) const {
    return t.a * (t.g ? G_ : 1.0) * (t.q ? Q2_ : 1.0) * (t.f ? F_ : 1.0) * std::pow(U_, t.u) *
           std::pow(T, -t.u);
}

// Terms 12 to 17 enter B as well, so their first-order part, rho * C, is taken out of the density
// series.
double IndependentDetail::alpha(double T, double D) const {
    const double B = secondVirial(T);
    const double rho = K3_ * D;
    double sum = B * D;
    for (int n = 12; n < 58; ++n) {
        const Aga8DetailTerm& t = kAga8DetailTerms[n];
        const double C = coefficientC(t, T);
        if (n < 18) {
            sum -= rho * C;
        }
        sum += C * std::pow(rho, t.b) * std::exp(-t.c * std::pow(rho, t.k));
    }
    return sum;
}

// Term by term, Z is 1 plus D times the density derivative of alpha: d(rho^b e^(-c rho^k))/d rho
// times rho gives (b - c k rho^k) rho^b e^(-c rho^k).
double IndependentDetail::Z(double T, double D) const {
    const double B = secondVirial(T);
    const double rho = K3_ * D;
    double Z = 1.0 + B * D;
    for (int n = 12; n < 58; ++n) {
        const Aga8DetailTerm& t = kAga8DetailTerms[n];
        const double C = coefficientC(t, T);
        if (n < 18) {
            Z -= rho * C;
        }
        const double rk = std::pow(rho, t.k);
        Z += C * (t.b - t.c * t.k * rk) * std::pow(rho, t.b) * std::exp(-t.c * rk);
    }
    return Z;
}

double IndependentDetail::pressure(double T, double D) const {
    return D * kR * T * Z(T, D);
}

// Per component, adds n0[2] to the hyperbolic terms in theta/T, using sinh for even j and cosh for
// odd j. Terms with theta of 0 or less are skipped. The result is weighted by the fraction and R
// times (sum - 1) is returned.
double IndependentDetail::idealCv(double T) const {
    double cp = 0.0;
    for (int i = 0; i < kN; ++i) {
        if (x_[i] <= 0.0) {
            continue;
        }
        const Gerg2008IdealGasComponent& c = kGerg2008IdealGas[i];
        double sum = c.n0[2];
        for (int j = 0; j < 4; ++j) {
            if (c.theta[j] <= 0.0) {
                continue;
            }
            const double r = c.theta[j] / T;
            const double h = (j % 2 == 0) ? std::sinh(r) : std::cosh(r);
            sum += c.n0[3 + j] * (r / h) * (r / h);
        }
        cp += x_[i] * sum;
    }
    return kR * (cp - 1.0);
}

IndependentDetail::Root IndependentDetail::evaluate(double T, double D) const {
    Root r{};
    r.D = D;
    r.Z = Z(T, D);
    // Relative steps keep the differences in scale with the state.
    const double hD = 1e-6 * D;
    r.dPdD = (pressure(T, D + hD) - pressure(T, D - hD)) / (2.0 * hD);
    const double hT = 1e-4 * T;
    const double dPdT = (pressure(T + hT, D) - pressure(T - hT, D)) / (2.0 * hT);
    // Residual Helmholtz energy RT alpha: Cv_r = -T d2(RT alpha)/dT2.
    auto A = [&](double t) { return kR * t * alpha(t, D); };
    const double d2A = (A(T + hT) - 2.0 * A(T) + A(T - hT)) / (hT * hT);
    r.idealCv = idealCv(T);
    r.Cv = r.idealCv - T * d2A;
    // Cp = Cv + T (dP/dT)^2 / (D^2 dP/dD).
    const double Cp = r.Cv + T * (dPdT / D) * (dPdT / D) / r.dPdD;
    r.CpCv = Cp / r.Cv;
    // dPdD in J/mol over M in g/mol, times 1000, gives m2/s2.
    r.W2 = 1000.0 * r.CpCv * r.dPdD / M_;
    // Drops the constant -1 of the residual Gibbs energy; it is the same for every root at one p
    // and T, so comparisons do not change.
    r.gibbs = alpha(T, D) + r.Z - std::log(r.Z);
    // A fluid's Cv: not below half its ideal part nor below a monatomic gas's, and at most 5 times
    // the ideal part up to the reduced density 2, 15 times beyond.
    const double highest = K3_ * D <= 2.0 ? 5.0 : 15.0;
    r.stable =
        r.dPdD > 0.0 && r.Cv >= 0.5 * r.idealCv && r.Cv >= 1.5 * kR && r.Cv <= highest * r.idealCv;
    return r;
}

std::vector<IndependentDetail::Root> IndependentDetail::roots(double p, double T) const {
    std::vector<Root> found;
    // Bar to kPa: 50 bar becomes 5000.
    const double P = p * 100.0;
    // Steps of 0.002 in reduced density K3 * D up to 6, about 3000 points.
    const double step = 0.002 / K3_;
    const int count = static_cast<int>(6.0 / 0.002);
    // Only a new temperature retakes the isotherm; a new pressure just shifts every value by P.
    // Entry 0 stays 0, the pressure at zero density.
    if (isothermT_ != T || isotherm_.empty()) {
        isotherm_.assign(count + 1, 0.0);
        for (int k = 1; k <= count; ++k) {
            isotherm_[k] = pressure(T, k * step);
        }
        isothermT_ = T;
    }
    double a = 0.0;
    // At D = 0 the pressure is 0, so the scan starts at -P.
    double fa = -P;
    for (int k = 1; k <= count; ++k) {
        const double b = k * step;
        const double fb = isotherm_[k] - P;
        if ((fa < 0.0) != (fb < 0.0)) {
            double lo = a, hi = b, flo = fa;
            // Eighty halvings shrink the bracket far below double resolution.
            for (int i = 0; i < 80; ++i) {
                const double mid = 0.5 * (lo + hi);
                const double fm = pressure(T, mid) - P;
                // Keeps the half whose ends still differ in sign.
                if ((fm < 0.0) == (flo < 0.0)) {
                    lo = mid;
                    flo = fm;
                } else {
                    hi = mid;
                }
            }
            found.push_back(evaluate(T, 0.5 * (lo + hi)));
        }
        a = b;
        fa = fb;
    }
    return found;
}

bool IndependentDetail::stablePhase(double p, double T, Root& root) const {
    bool found = false;
    for (const Root& r : stableRoots(p, T)) {
        // The first stable root is taken, then replaced only by a strictly lower Gibbs value, so
        // ties keep the lower density. With no stable root, root is left untouched and false is
        // returned.
        if (!found || r.gibbs < root.gibbs) {
            root = r;
            found = true;
        }
    }
    return found;
}

// Keeps the ascending density order of roots.
std::vector<IndependentDetail::Root> IndependentDetail::stableRoots(double p, double T) const {
    std::vector<Root> stable;
    for (const Root& r : roots(p, T)) {
        if (r.stable) {
            stable.push_back(r);
        }
    }
    return stable;
}
