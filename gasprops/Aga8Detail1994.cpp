/*
 * Works out the AGA8-92 DETAIL compression factor at a base and a flowing state from pressures in
 * bar, temperatures in K and a composition in mol-%, and then the flowing mass density.
 * StoreInputs checks and stores the inputs, and Aga8Detail1994Solve turns the fractions into a
 * list of components, forms the mixture parameters, and calls SolveState for each state.
 * SolveState runs TemperatureTerms, then SolveDensity, which brackets the pressure rise along the
 * isotherm and closes on the density with Brent's method. Aga8Detail1994Data holds every cache
 * with its own validity flag: the composition, the base state's Z, the per-temperature
 * coefficients and their temperature derivatives.
 */
#include "Aga8Detail1994.h"

#include <cmath>
#include <cstring>

#include "Aga10Properties.h"
#include "Aga8BinaryParameters.h"
#include "GasInputChecks.h"
#include "tables/aga8_detail_constants.h"
#include "tables/aga8_detail_table4_terms.h"
#include "tables/aga8_detail_table5_components.h"
#include "tables/aga8_detail_table6_binary.h"

namespace aga8detail1994 {

namespace {

// Number of components; every table indexed by component number, as opposed to list position, has
// this size.
constexpr int kN = kAga8Components;
constexpr int kFirstDensityTerm = 12;  // index of term n = 13
// Upper limit on bracketing steps before the solve reports kAga8Detail1994NoConvergence.
constexpr int kBracketPasses = 200;
// Upper limit on Brent iterations once a bracket exists.
constexpr int kBrentPasses = 150;
// Pressures come in as bar, are kept in the result as Pa, and reach the equation in MPa: 50 bar
// becomes 5e6 Pa and then 5 MPa.
constexpr double kPascalPerBar = 100000.0;
constexpr double kMPaPerPascal = 1.0e-6;

// Terms 13 to 58 grouped by their density exponents: within a group the density part
// (b - c k D^k) D^b exp(-c D^k) is the same, so Z needs it once per group. The groups are ordered
// by k (0 where c = 0), then by b, so that each exp(-D^k) multiplies the sum of its groups once.
constexpr int kExponentials = 5;  // k = 0 (no exponential) to 4
// Exponents b from 0 to 9; MakeDensityGroups looks only for b below this value, and Dpow holds
// this many powers.
constexpr int kDensityPowers = 10;

struct DensityGroups {
    int count;
    // Maps a term index n (12 to 57) to its group; entries below 12 stay 0 and are never read.
    int groupOfTerm[kAga8Terms];
    int firstOfK[kExponentials + 1];  // groups firstOfK[k] to firstOfK[k + 1] - 1 have that k
    int b[kAga8Terms];                // per group
    double bValue[kAga8Terms];        // per group: b as a double
    // MakeDensityGroups fills this with the group's k, which GroupedDensityDerivativeSum also uses
    // as the exponent factor.
    double ck[kAga8Terms];            // per group: c k
};

constexpr int ExponentOfTerm(const Aga8DetailTerm& t) {
    // Terms with c = 0 carry no exponential, so they join the k = 0 groups whatever their k.
    return t.c != 0 ? t.k : 0;
}

// Runs at compile time: for each (k, b) pair, taken k-major and then b, it scans terms 13 to 58
// and opens one group only when some term matches, so groups come out sorted by k and then b, and
// firstOfK marks where each k block starts. Two terms with b = 1 and k = 0, for example, share one
// group.
constexpr DensityGroups MakeDensityGroups() {
    DensityGroups groups{};
    for (int k = 0; k < kExponentials; ++k) {
        groups.firstOfK[k] = groups.count;
        for (int b = 0; b < kDensityPowers; ++b) {
            bool used = false;
            for (int n = kFirstDensityTerm; n < kAga8Terms; ++n) {
                const Aga8DetailTerm& t = kAga8DetailTerms[n];
                if (t.b == b && ExponentOfTerm(t) == k) {
                    groups.groupOfTerm[n] = groups.count;
                    used = true;
                }
            }
            if (used) {
                groups.b[groups.count] = b;
                groups.bValue[groups.count] = b;
                groups.ck[groups.count] = k;
                ++groups.count;
            }
        }
    }
    // Closing sentinel, so that firstOfK[k + 1] also ends the last k block.
    groups.firstOfK[kExponentials] = groups.count;
    return groups;
}

constexpr DensityGroups kGroups = MakeDensityGroups();

// Sum over the groups with exponential exp(-D^K) of coefficient times (b - c k D^K) D^b, in group
// order; the group range and exponents are constants, so the loop is laid out in full.
template <int K>
double SumOfExponential(const double* groupCoefficients, const double* Dpow) {
    // Bounds are compile-time constants, so each instantiation walks exactly the groups of its own
    // k.
    constexpr int first = kGroups.firstOfK[K];
    constexpr int last = kGroups.firstOfK[K + 1];
    const double Dk = Dpow[K];
    double sum = 0.0;
    for (int g = first; g < last; ++g) {
        sum += groupCoefficients[g] * (kGroups.bValue[g] - kGroups.ck[g] * Dk) * Dpow[kGroups.b[g]];
    }
    return sum;
}

// SumOfExponential for two coefficient sets at once, each times exp(-D^K) added to its sum.
template <int K>
void AddSumsOfExponential(const Aga8Detail1994Data& data, const GroupedSum& first,
                          const GroupedSum& second, double& sum1, double& sum2) {
    constexpr int firstGroup = kGroups.firstOfK[K];
    constexpr int lastGroup = kGroups.firstOfK[K + 1];
    const double Dk = data.Dpow[K];
    double sum1OfK = 0.0;
    double sum2OfK = 0.0;
    for (int g = firstGroup; g < lastGroup; ++g) {
        // The density part is worked out once per group and shared by both coefficient sets.
        const double part = (kGroups.bValue[g] - kGroups.ck[g] * Dk) * data.Dpow[kGroups.b[g]];
        sum1OfK += first.groupCoefficients[g] * part;
        sum2OfK += second.groupCoefficients[g] * part;
    }
    // Each k's sum is scaled by its exponential once, after the loop, not once per group.
    sum1 += sum1OfK * data.expD[K];
    sum2 += sum2OfK * data.expD[K];
}

// How far the half-power tables of a temperature are read by the terms first to last - 1: up to
// (sqrt T)^up for the exponents u_n below zero, (1/sqrt T)^down for those above.
struct HalfPowerReach {
    int up;
    int down;
};

constexpr HalfPowerReach ReachOfTerms(int first, int last) {
    HalfPowerReach reach{};
    for (int n = first; n < last; ++n) {
        const int index = static_cast<int>(2.0 * kAga8DetailTerms[n].u);
        if (index > reach.down) {
            reach.down = index;
        }
        if (-index > reach.up) {
            reach.up = -index;
        }
    }
    return reach;
}

constexpr HalfPowerReach kVirialReach = ReachOfTerms(0, kAga8VirialTerms);
constexpr HalfPowerReach kDensityTermReach = ReachOfTerms(kFirstDensityTerm, kAga8Terms);
// Makes sure FillHalfPowers never writes past the Tpow, TpowInverse, Trpow or TrpowInverse tables
// for any term.
static_assert(kDensityTermReach.down < kAga8HalfPowers && kDensityTermReach.up < kAga8HalfPowers &&
                  kVirialReach.down < kAga8HalfPowers && kVirialReach.up < kAga8HalfPowers,
              "half-power tables too short");

// The product B*_nij of the switch factors of virial term n (index `term`) for the components
// a and b, whose G_ij is Gpair.
double SwitchProduct(int term, const Aga8DetailComponent& a, const Aga8DetailComponent& b,
                     double Gpair) {
    // Each set flag of the term multiplies in that pair factor; a term with no flags set gets 1.
    const Aga8DetailTerm& t = kAga8DetailTerms[term];
    double product = 1.0;
    if (t.g != 0) {
        product *= Gpair;
    }
    if (t.q != 0) {
        product *= a.Q * b.Q;
    }
    if (t.f != 0) {
        product *= a.F * b.F;
    }
    if (t.s != 0) {
        product *= a.S * b.S;
    }
    if (t.w != 0) {
        product *= a.W * b.W;
    }
    return product;
}

// Adds the pair of list positions (i, j) with weight w to the mixture sums; the powers come from
// the composition-independent tables by component index.
void AddPair(Aga8Detail1994Data& data, int i, int j, double w, double& K5, double& U5, double& G) {
    const int ci = data.listIndex[i];
    const int cj = data.listIndex[j];
    // A binary parameter of exactly 1 adds (1^5 - 1) = 0, so the power and product are skipped.
    if (data.Kij[i][j] != 1.0) {
        K5 += w * (FifthPower(data.Kij[i][j]) - 1.0) * data.pairK25[ci][cj];
    }
    if (data.Uij[i][j] != 1.0) {
        U5 += w * (FifthPower(data.Uij[i][j]) - 1.0) * data.pairE25[ci][cj];
    }
    if (data.Gij[i][j] != 1.0) {
        G += w * (data.Gij[i][j] - 1.0) * (data.Gi[i] + data.Gi[j]) / 2.0;
    }
    const double* virial = data.pairVirial[ci][cj];
    // S gathers the weighted virial parts; MixtureParameters scales them by a_n only after all
    // pairs are in.
    for (int n = 0; n < kAga8VirialTerms; ++n) {
        data.S[n] += w * virial[n];
    }
}

// The composition-independent powers of the pure and pair tables by component index.
void DerivePowerTables(Aga8Detail1994Data& data) {
    // Runs once per Aga8Detail1994Init, so a change of composition only recombines these values
    // with new weights. Pair entries are filled for cj >= ci only.
    for (int c = 0; c < kN; ++c) {
        data.pureK25[c] = std::pow(kAga8DetailComponents[c].K, 2.5);
        data.pureE25[c] = std::pow(kAga8DetailComponents[c].E, 2.5);
    }
    for (int ci = 0; ci < kN; ++ci) {
        for (int cj = ci; cj < kN; ++cj) {
            const Aga8DetailComponent& a = kAga8DetailComponents[ci];
            const Aga8DetailComponent& b = kAga8DetailComponents[cj];
            data.pairK25[ci][cj] = std::pow(a.K * b.K, 2.5);
            data.pairE25[ci][cj] = std::pow(a.E * b.E, 2.5);
            const double size = std::pow(a.K * b.K, 1.5);
            const double Eij = data.binaryE[ci][cj] * std::sqrt(a.E * b.E);
            const double Gpair = data.binaryG[ci][cj] * (a.G + b.G) / 2.0;
            for (int n = 0; n < kAga8VirialTerms; ++n) {
                // pairVirial_n = (Ki Kj)^1.5 E_ij^u_n times the switch product, so only the pair
                // weight still depends on composition.
                data.pairVirial[ci][cj][n] =
                    size * std::pow(Eij, data.u[n]) * SwitchProduct(n, a, b, Gpair);
            }
        }
    }
}

// Switch s of density term n: G, Q^2, F or 1.
double DensityTermSwitch(const Aga8Detail1994Data& data, int term) {
    // The first set flag, in the order g, q, f, picks the switch; a term with none uses 1.
    const Aga8DetailTerm& t = kAga8DetailTerms[term];
    if (t.g != 0) {
        return data.G;
    }
    if (t.q != 0) {
        return data.Q2;
    }
    if (t.f != 0) {
        return data.F;
    }
    return 1.0;
}

// One bracketing pass after the maximum density was passed: restart from the low end.
void RestartAboveMaximum(Aga8Detail1994Data& data, double rhoMax, double& step, double& rho2) {
    // Setting kAga8Detail1994PassedMaximum stops the density-limit check in BracketDensity from
    // firing again in this solve.
    data.result.status = kAga8Detail1994PassedMaximum;
    // The new step is 1% of the span from rhoLow to rhoMax plus one twentieth of the ideal-gas
    // density P / (R T); the search resumes from the last density with a lower pressure.
    step = 0.01 * (rhoMax - data.rhoLow) + (data.P / (kAga8GasConstantMPa * data.T)) / 20.0;
    rho2 = data.rhoLow + step;
}

// Brent's step choice by inverse quadratic or secant interpolation; returns false when the
// interpolated step is rejected.
bool InterpolatedStep(double x1, double x2, double x3, double y1, double y2, double y3,
                      double& delta, double& deltaPrevious) {
    double numerator = 0.0;
    double denominator = 0.0;
    // When x1 equals x3, only two distinct points are known, so a secant step is taken; otherwise
    // the step comes from inverse quadratic interpolation through all three points.
    if (x1 == x3) {
        numerator = (x2 - x1) * y2;
        denominator = y1 - y2;
    } else {
        denominator = -(y1 - y2) * (y2 - y3) * (y3 - y1);
        numerator = x1 * y2 * y3 * (y2 - y3) + x2 * y3 * y1 * (y3 - y1) + x3 * y1 * y2 * (y1 - y2) -
                    x2 * denominator;
    }
    // The interpolated step is taken only if it is under half the previous step; on rejection
    // delta is left alone, and the caller bisects instead.
    if (2.0 * std::fabs(numerator) < std::fabs(deltaPrevious * denominator)) {
        deltaPrevious = delta;
        delta = numerator / denominator;
        return true;
    }
    return false;
}

// Pressure, temperature and composition that the equations can evaluate: a temperature inside the
// equation's range of application from below.
bool StateUsable(const Aga8Detail1994Data& data) {
    // P only has to be finite here, because SolveDensity handles a pressure that is not positive.
    // K3 and U have to be positive, because Tr = T / U divides by U and the density limits divide
    // by K3.
    return std::isfinite(data.P) && IsPositiveFinite(data.T) && IsAga8TemperatureInRange(data.T) &&
           IsPositiveFinite(data.K3) && IsPositiveFinite(data.U) && std::isfinite(data.G) &&
           std::isfinite(data.Q2) && std::isfinite(data.F);
}

// Solves the state data.P, data.T; returns Z at the solved density (0 when not computable).
double SolveState(Aga8Detail1994Data& data) {
    // An unusable state gives rho 0 and Z 0, and Aga8Detail1994Solve reads that as a failed Z.
    if (!StateUsable(data)) {
        data.result.status = kAga8Detail1994NoPositiveZ;
        data.rho = 0.0;
        return 0.0;
    }
    // TemperatureTerms has to come first, because every pressure evaluation in SolveDensity reads
    // B and the C* coefficients of this T.
    TemperatureTerms(data);
    SolveDensity(data);
    return CompressibilityAtDensity(data, data.rho);
}

}  // namespace

double FifthPower(double x) {
    const double square = x * x;
    return square * square * x;
}

double InversePower(const double* halfPowers, const double* inverseHalfPowers, double u) {
    // Positive u reads the inverse table, since T^-u equals (1/sqrt T)^(2u): u = 1.5 gives index
    // 3, or T^-1.5. u = -0.5 reads halfPowers[1], or sqrt T.
    const int index = static_cast<int>(2.0 * u);
    if (index > 0) {
        return inverseHalfPowers[index];
    }
    return halfPowers[-index];
}

void LoadEquationTables(Aga8Detail1994Data& data) {
    for (int n = 0; n < kAga8Terms; ++n) {
        data.a[n] = kAga8DetailTerms[n].a;
        data.u[n] = kAga8DetailTerms[n].u;
    }
    // The binary tables are loaded before DerivePowerTables, which reads binaryE, binaryG and the
    // u_n copied above.
    LoadAga8BinaryParameters(data.binaryE, data.binaryU, data.binaryK, data.binaryG);
    DerivePowerTables(data);
}

bool CompositionChanged(Aga8Detail1994Data& data) {
    // Nothing stored yet counts as a change. The loop has no early exit, so the stored fractions
    // always end up equal to the current ones.
    bool changed = data.characterised == 0;
    for (int i = 0; i < kN; ++i) {
        if (data.result.x[i] != data.characterisedFractions[i]) {
            changed = true;
        }
        data.characterisedFractions[i] = data.result.x[i];
    }
    data.characterised = 1;
    return changed;
}

void LoadComponentParameters(Aga8Detail1994Data& data) {
    for (int c = 0; c < kN; ++c) {
        data.pureQ[c] = kAga8DetailComponents[c].Q;
        data.pureF[c] = kAga8DetailComponents[c].F;
        data.pureS[c] = kAga8DetailComponents[c].S;
        data.pureW[c] = kAga8DetailComponents[c].W;
    }
    // Per-position copies follow the list order built in Aga8Detail1994Solve; positions at
    // listCount and beyond keep whatever they held before.
    for (int i = 0; i < data.listCount; ++i) {
        const int c = data.listIndex[i];
        const Aga8DetailComponent& component = kAga8DetailComponents[c];
        data.Mi[i] = component.M;
        data.Ei[i] = component.E;
        data.Ki[i] = component.K;
        data.Gi[i] = component.G;
        data.Qi[i] = data.pureQ[c];
        data.Fi[i] = data.pureF[c];
        data.Si[i] = data.pureS[c];
        data.Wi[i] = data.pureW[c];
    }
    for (int i = 0; i < data.listCount; ++i) {
        // Only j >= i is filled, which matches the pairs AddPair reads.
        for (int j = i; j < data.listCount; ++j) {
            const int ci = data.listIndex[i];
            const int cj = data.listIndex[j];
            data.Eij[i][j] = data.binaryE[ci][cj];
            data.Uij[i][j] = data.binaryU[ci][cj];
            data.Kij[i][j] = data.binaryK[ci][cj];
            data.Gij[i][j] = data.binaryG[ci][cj];
        }
    }
}

void MixtureParameters(Aga8Detail1994Data& data) {
    double M = 0.0, sumK = 0.0, sumE = 0.0, G = 0.0, Q = 0.0, F = 0.0;
    for (int i = 0; i < data.listCount; ++i) {
        const double x = data.xList[i];
        M += x * data.Mi[i];
        sumK += x * data.pureK25[data.listIndex[i]];
        sumE += x * data.pureE25[data.listIndex[i]];
        G += x * data.Gi[i];
        Q += x * data.Qi[i];
        // F adds x_i^2 F_i, so it has no cross terms.
        F += x * x * data.Fi[i];
    }
    // K5 starts as the square of the sum of x K^2.5; AddPair then adds the binary corrections, and
    // MixtureParameters takes K5^0.6 to get K^3.
    double K5 = sumK * sumK;
    double U5 = sumE * sumE;
    for (double& s : data.S) {
        s = 0.0;
    }
    for (int i = 0; i < data.listCount; ++i) {
        for (int j = i; j < data.listCount; ++j) {
            const double w =
                (i == j) ? data.xList[i] * data.xList[i] : 2.0 * data.xList[i] * data.xList[j];
            AddPair(data, i, j, w, K5, U5, G);
        }
    }
    for (int n = 0; n < kAga8VirialTerms; ++n) {
        data.S[n] *= data.a[n];
    }
    data.result.M = M;
    // K5 is K^5, so the power 0.6 gives K^3; U5 is U^5, so 0.2 gives U.
    data.K3 = std::pow(K5, 0.6);
    data.U = std::pow(U5, 0.2);
    data.G = G;
    data.Q2 = Q * Q;
    data.F = F;
    for (int n = kFirstDensityTerm; n < kAga8Terms; ++n) {
        // termFactor is a_n times the term's switch; it is fixed for the composition, so
        // TemperatureTerms only multiplies in Tr^-u_n.
        data.termFactor[n] = data.a[n] * DensityTermSwitch(data, n);
    }
}

void TemperaturePowers(Aga8Detail1994Data& data) {
    const double root = std::sqrt(data.T);
    // Only as many half powers as the virial terms need are formed.
    FillHalfPowers(root, data.Tpow, kVirialReach.up);
    FillHalfPowers(1.0 / root, data.TpowInverse, kVirialReach.down);
}

void ReducedTemperaturePowers(Aga8Detail1994Data& data) {
    const double root = std::sqrt(data.Tr);
    FillHalfPowers(root, data.Trpow, kDensityTermReach.up);
    FillHalfPowers(1.0 / root, data.TrpowInverse, kDensityTermReach.down);
}

void VirialCoefficient(Aga8Detail1994Data& data) {
    TemperaturePowers(data);
    double B = 0.0, first = 0.0, second = 0.0;
    for (int n = 0; n < kAga8VirialTerms; ++n) {
        // Each term is S_n T^-u_n, so T dB/dT sums -u_n times the term and T^2 d2B/dT2 sums u_n
        // (u_n + 1) times it.
        const double term = data.S[n] * InversePower(data.Tpow, data.TpowInverse, data.u[n]);
        data.virialTerms[n] = term;
        B += term;
        // Terms with u = 0, and with u = -1 for the second derivative, would add zero, so they are
        // skipped.
        if (data.u[n] != 0.0) {
            first += data.u[n] * term;
            if (data.u[n] != -1.0) {
                second += data.u[n] * (data.u[n] + 1.0) * term;
            }
        }
    }
    data.B = B;
    data.dBdT = -first / data.T;
    data.d2BdT2 = second / (data.T * data.T);
}

void TemperatureTerms(Aga8Detail1994Data& data) {
    // The cache is keyed on the exact T; a change of composition clears termsValid, so B and C*
    // are formed again even at the same T.
    if (data.termsValid != 0 && data.T == data.termsT) {
        return;
    }
    VirialCoefficient(data);
    const double Tr = data.T / data.U;
    // The reduced half powers depend only on Tr. Aga8Detail1994Init sets Tr to 0, which no valid
    // state reaches, so the first call always fills them.
    if (Tr != data.Tr) {
        data.Tr = Tr;
        ReducedTemperaturePowers(data);
    }
    for (int g = 0; g < kGroups.count; ++g) {
        data.groupCstar[g] = 0.0;
    }
    data.sumCstarVirial = 0.0;
    for (int n = kFirstDensityTerm; n < kAga8Terms; ++n) {
        const double C =
            data.termFactor[n] * InversePower(data.Trpow, data.TrpowInverse, data.u[n]);
        data.Cstar[n] = C;
        data.groupCstar[kGroups.groupOfTerm[n]] += C;
        // Terms 13 to 18 also appear among the virial terms; their C* sum is taken off as D times
        // sumCstarVirial in the density sums.
        if (n < kAga8VirialTerms) {
            data.sumCstarVirial += C;
        }
    }
    data.termsT = data.T;
    data.termsValid = 1;
    // The derivative sums are built from Cstar, so new C* values make them stale.
    data.derivativeTermsValid = 0;
}

// Needs TemperatureTerms first, because it reads Cstar; it is valid until TemperatureTerms or a
// composition change clears the flag.
void TemperatureDerivativeTerms(Aga8Detail1994Data& data) {
    if (data.derivativeTermsValid != 0) {
        return;
    }
    for (int g = 0; g < kGroups.count; ++g) {
        data.groupFirst[g] = data.groupSecond[g] = 0.0;
    }
    data.sumFirstVirial = data.sumSecondVirial = 0.0;
    for (int n = kFirstDensityTerm; n < kAga8Terms; ++n) {
        const double u = data.u[n];
        const double C = data.Cstar[n];
        const double first = -u * C;
        const double second = u * (u + 1.0) * C;
        const int g = kGroups.groupOfTerm[n];
        data.groupFirst[g] += first;
        data.groupSecond[g] += second;
        if (n < kAga8VirialTerms) {
            data.sumFirstVirial += first;
            data.sumSecondVirial += second;
        }
    }
    data.derivativeTermsValid = 1;
}

void ReducedDensityPowers(Aga8Detail1994Data& data, double rho) {
    // The reduced density is K^3 times the molar density.
    const double D = data.K3 * rho;
    data.reducedDensity = D;
    // The exponentials need the first four powers only: they start before the higher powers.
    data.Dpow[0] = 1.0;
    data.expD[0] = 1.0;
    for (int k = 1; k < kExponentials; ++k) {
        data.Dpow[k] = data.Dpow[k - 1] * D;
        data.expD[k] = std::exp(-data.Dpow[k]);
    }
    for (int k = kExponentials; k < kDensityPowers; ++k) {
        data.Dpow[k] = data.Dpow[k - 1] * D;
    }
}

// The k = 0 groups are scaled by expD[0] = 1. With groupCstar and sumCstarVirial, the result is Z
// - 1 - B rho.
double GroupedDensitySum(const Aga8Detail1994Data& data, const double* groupCoefficients,
                         double virialShare) {
    double sum = 0.0;
    sum += SumOfExponential<0>(groupCoefficients, data.Dpow) * data.expD[0];
    sum += SumOfExponential<1>(groupCoefficients, data.Dpow) * data.expD[1];
    sum += SumOfExponential<2>(groupCoefficients, data.Dpow) * data.expD[2];
    sum += SumOfExponential<3>(groupCoefficients, data.Dpow) * data.expD[3];
    sum += SumOfExponential<4>(groupCoefficients, data.Dpow) * data.expD[4];
    return sum - data.reducedDensity * virialShare;
}

void GroupedDensitySums(const Aga8Detail1994Data& data, const GroupedSum& first,
                        const GroupedSum& second, double& firstSum, double& secondSum) {
    double sum1 = 0.0;
    double sum2 = 0.0;
    AddSumsOfExponential<0>(data, first, second, sum1, sum2);
    AddSumsOfExponential<1>(data, first, second, sum1, sum2);
    AddSumsOfExponential<2>(data, first, second, sum1, sum2);
    AddSumsOfExponential<3>(data, first, second, sum1, sum2);
    AddSumsOfExponential<4>(data, first, second, sum1, sum2);
    // Both results take off their own virialShare times D, just as GroupedDensitySum does.
    firstSum = sum1 - data.reducedDensity * first.virialShare;
    secondSum = sum2 - data.reducedDensity * second.virialShare;
}

// Gives the D-derivative of GroupedDensitySum's sum for the same coefficients: since ck holds k,
// the derivative of (b - ck D^k) D^b exp(-D^k) works out to D^(b-1) ((b - ck D^k)^2 - ck k D^k)
// exp(-D^k), and the -D virialShare part becomes -virialShare.
double GroupedDensityDerivativeSum(const double* Dpow, const double* expD,
                                   const double* groupCoefficients, double virialShare) {
    double sum = 0.0;
    for (int k = 0; k < kExponentials; ++k) {
        const double Dk = Dpow[k];
        double sumOfK = 0.0;
        for (int g = kGroups.firstOfK[k]; g < kGroups.firstOfK[k + 1]; ++g) {
            const double inner = kGroups.bValue[g] - kGroups.ck[g] * Dk;
            sumOfK += groupCoefficients[g] * Dpow[kGroups.b[g] - 1] *
                      (inner * inner - kGroups.ck[g] * k * Dk);
        }
        sum += sumOfK * expD[k];
    }
    return sum - virialShare;
}

double CompressibilityAtDensity(Aga8Detail1994Data& data, double rho) {
    // Forms the powers for rho first; Dpow and expD then stay at this density for any later
    // caller.
    ReducedDensityPowers(data, rho);
    data.Z = 1.0 + data.B * rho + GroupedDensitySum(data, data.groupCstar, data.sumCstarVirial);
    return data.Z;
}

double PressureAtDensity(Aga8Detail1994Data& data, double rho) {
    const double Z = CompressibilityAtDensity(data, rho);
    // The gas constant in MPa units, with rho in molar density, gives the pressure in MPa, the
    // unit of data.P.
    data.pressureAtDensity = Z * rho * kAga8GasConstantMPa * data.T;
    return data.pressureAtDensity;
}

void BracketDensity(Aga8Detail1994Data& data) {
    // The search limit in reduced density is 20 above Tr = 1.2593 and 1 below it, divided by K3 to
    // get molar density.
    const double rhoMax = (data.T > 1.2593 * data.U ? 20.0 : 1.0) / data.K3;
    const double videal = kAga8GasConstantMPa * data.T / data.P;
    // When |B| is under 16.7% of the ideal molar volume, the first guess is the virial estimate
    // 0.95 / (videal + B); otherwise it is 1.15 times the ideal-gas density. The first step is one
    // twentieth of that guess.
    double rho2 = std::fabs(data.B) < 0.167 * videal ? 0.95 / (videal + data.B) : 1.15 / videal;
    double step = rho2 / 20.0;
    data.rhoLow = 0.0;
    data.pLow = 0.0;
    for (int pass = 0; pass < kBracketPasses; ++pass) {
        if (rho2 > rhoMax && data.result.status != kAga8Detail1994PassedMaximum) {
            RestartAboveMaximum(data, rhoMax, step, rho2);
            continue;
        }
        const double p2 = PressureAtDensity(data, rho2);
        // The first density whose pressure is above P closes the bracket [rhoLow, rho2].
        if (p2 > data.P) {
            data.rhoHigh = rho2;
            data.pHigh = p2;
            data.result.status = kAga8Detail1994Ok;
            return;
        }
        // Fails when the pressure does not rise above the previous point; pLow starts at 0, so a
        // first pressure of 0 or below fails, and so does a NaN pressure.
        if (!(p2 > data.pLow)) {
            data.result.status = kAga8Detail1994NoPressureRise;
            data.rho = data.rhoLow;
            return;
        }
        // After a restart the step doubles on each pass to move quickly toward the bracket.
        if (data.result.status == kAga8Detail1994PassedMaximum) {
            step *= 2.0;
        }
        data.rhoLow = rho2;
        data.pLow = p2;
        rho2 = data.rhoLow + step;
    }
    data.result.status = kAga8Detail1994NoConvergence;
    data.rho = rho2;
}

void SolveDensity(Aga8Detail1994Data& data) {
    data.rho = 0.0;
    // Resetting to Ok means that a PassedMaximum left over from an earlier solve does not block
    // the restart in this one.
    data.result.status = kAga8Detail1994Ok;
    if (!(data.P > 0.0)) {
        // No positive density gives a pressure of zero or below.
        data.result.status = kAga8Detail1994NoPressureRise;
        return;
    }
    BracketDensity(data);
    if (data.result.status != kAga8Detail1994Ok) {
        return;
    }
    // In Brent's scheme x2 is the best estimate, x3 the contrapoint whose pressure is on the other
    // side of P, and x1 the previous estimate.
    double x1 = data.rhoLow, x2 = data.rhoHigh;
    double y1 = data.pLow - data.P, y2 = data.pHigh - data.P;
    double delta = x1 - x2;
    double deltaPrevious = delta;
    double x3 = x1, y3 = y1;
    for (int pass = 0; pass < kBrentPasses; ++pass) {
        // If the best point and the contrapoint have the same sign, the contrapoint becomes the
        // previous estimate and the step resets to their distance.
        if (y2 * y3 > 0.0) {
            x3 = x1;
            y3 = y1;
            delta = deltaPrevious = x1 - x2;
        }
        // The swap keeps x2 as the point with the smallest residual.
        if (std::fabs(y3) < std::fabs(y2)) {
            x1 = x2;
            x2 = x3;
            x3 = x1;
            y1 = y2;
            y2 = y3;
            y3 = y1;
        }
        const double tolerance = 1.0e-7 * std::fabs(x2);
        const double xm = (x3 - x2) / 2.0;
        if (!(std::fabs(deltaPrevious) >= tolerance && std::fabs(y1) >= std::fabs(y2) &&
              InterpolatedStep(x1, x2, x3, y1, y2, y3, delta, deltaPrevious))) {
            delta = deltaPrevious = xm;
        }
        // Converges when the residual is within 1e-6 of P and the step is within 1e-6 of the
        // density; the final step is added without another evaluation.
        if (std::fabs(y2) < 1.0e-6 * data.P && std::fabs(delta) < 1.0e-6 * std::fabs(x2)) {
            data.rho = x2 + delta;
            return;
        }
        if (std::fabs(delta) < tolerance) {
            // A step below tolerance is raised just past it, in the direction of the bracket
            // midpoint, so the next evaluation differs from x2.
            delta = deltaPrevious = std::copysign(1.0000009 * tolerance, xm);
        }
        // A step that would land beyond the contrapoint is replaced by bisection, so x2 stays
        // inside the bracket.
        if ((x2 + delta - x3) * delta > 0.0) {
            delta = deltaPrevious = xm;
        }
        x1 = x2;
        y1 = y2;
        x2 += delta;
        y2 = PressureAtDensity(data, x2) - data.P;
    }
    data.result.status = kAga8Detail1994NoConvergence;
    data.rho = x2;
}

void Aga8Detail1994Solve(Aga8Detail1994Data& data) {
    Aga8Detail1994Result& r = data.result;
    const bool changed = CompositionChanged(data);
    if (changed) {
        data.listCount = 0;
        for (int c = 0; c < kN; ++c) {
            // Components 0 and 1 stay in the list even at zero fraction. Others enter only when
            // not zero, in rising component order, which AddPair relies on.
            if (c < 2 || r.x[c] != 0.0) {
                data.listIndex[data.listCount] = c;
                data.xList[data.listCount] = r.x[c];
                ++data.listCount;
            }
        }
        LoadComponentParameters(data);
        MixtureParameters(data);
        // The per-temperature, derivative and ideal-gas caches all depend on the mixture, so they
        // are cleared here.
        data.termsValid = 0;
        data.derivativeTermsValid = 0;
        data.idealCpValid = 0;
    }
    // The base state is solved again only when the composition or the base conditions change;
    // otherwise the cached Zb and the status of its solve are reused.
    if (changed || r.basePressure != data.cachedBasePressure ||
        r.baseTemperature != data.cachedBaseTemperature) {
        data.P = r.basePressure * kMPaPerPascal;
        data.T = r.baseTemperature;
        data.cachedZb = SolveState(data);
        data.cachedBaseStatus = r.status;
        data.cachedBasePressure = r.basePressure;
        data.cachedBaseTemperature = r.baseTemperature;
    }
    r.Zb = data.cachedZb;
    data.P = r.flowingPressure * kMPaPerPascal;
    data.T = r.flowingTemperature;
    // Solving the flowing state last leaves P, T, rho and the temperature caches at flowing
    // conditions, for Df and for the later property calculation.
    r.Zf = SolveState(data);
    r.Df = data.rho;
    if (IsPositiveFinite(r.Zb) && IsPositiveFinite(r.Zf)) {
        r.flowingMassDensity = data.P * r.M / (r.Zf * kAga8GasConstantMPa * data.T);
        if (r.status == kAga8Detail1994Ok) {
            // A failed base-state solve is not hidden by a good flowing state.
            r.status = data.cachedBaseStatus;
        }
    } else {
        // A Z at either state that is zero, negative or not finite clears every result, and the
        // status becomes NoPositiveZ.
        r.Zb = 0.0;
        r.Zf = 0.0;
        r.flowingMassDensity = 0.0;
        r.status = kAga8Detail1994NoPositiveZ;
    }
}

bool StoreInputs(Aga8Detail1994Data& data, double pb, double Tb, double pf, double Tf,
                 const double* percent) {
    // The first use starts up the data itself, because the equation tables are loaded only by
    // Aga8Detail1994Init.
    if (data.prepared == 0) {
        Aga8Detail1994Init(data);
    }
    Aga8Detail1994Result& r = data.result;
    // The percentages of the last stored composition were checked and converted already.
    const bool samePercentages =
        data.percentagesStored != 0 &&
        std::memcmp(percent, data.storedPercentages, sizeof data.storedPercentages) == 0;
    // The comparison is bytewise, so values that compare equal but are stored differently, such as
    // -0.0 and 0.0, count as new percentages and are checked again.
    if (!samePercentages && !IsWholeComposition(percent, kN)) {
        // A rejected composition leaves the stored pressures, temperatures and percentages as they
        // were, and it zeroes the results.
        r.status = kAga8Detail1994BadComposition;
        r.Zb = r.Zf = r.Df = r.flowingMassDensity = 0.0;
        return false;
    }
    r.basePressure = pb * kPascalPerBar;
    r.baseTemperature = Tb;
    r.flowingPressure = pf * kPascalPerBar;
    r.flowingTemperature = Tf;
    if (!samePercentages) {
        for (int i = 0; i < kN; ++i) {
            // Fractions are percentages over 100: 85.5 mol-% becomes 0.855.
            r.x[i] = percent[i] / 100.0;
        }
        std::memcpy(data.storedPercentages, percent, sizeof data.storedPercentages);
        data.percentagesStored = 1;
    }
    return true;
}

}  // namespace aga8detail1994

int32_t Aga8Detail1994Init(Aga8Detail1994Data& data) {
    data.prepared = 1;
    // With characterised at 0, the next solve treats the composition as changed, so the base-state
    // cache values set here are never reused.
    data.characterised = 0;
    std::memset(data.characterisedFractions, 0, sizeof data.characterisedFractions);
    data.cachedBasePressure = 0.0;
    data.cachedBaseTemperature = 0.0;
    data.cachedZb = 0.0;
    data.cachedBaseStatus = kAga8Detail1994Ok;
    // Tr 0 makes the next TemperatureTerms fill the reduced half powers.
    data.Tr = 0.0;
    data.percentagesStored = 0;
    data.termsValid = 0;
    data.derivativeTermsValid = 0;
    data.idealCpValid = 0;
    std::memset(data.xList, 0, sizeof data.xList);
    // The composition-independent pow work is done here once.
    aga8detail1994::LoadEquationTables(data);
    return 0;
}

void Aga8Detail1994Props(Aga8Detail1994Data& data, double pb, double Tb, double pf, double Tf,
                         const double* percent) {
    using namespace aga8detail1994;
    // A rejected composition skips the solve and leaves status kAga8Detail1994BadComposition, so
    // the properties below are skipped too.
    if (StoreInputs(data, pb, Tb, pf, Tf, percent)) {
        Aga8Detail1994Solve(data);
    }
    // Flowing properties are formed only after a fully successful solve, with data still at
    // flowing conditions.
    if (data.result.status == kAga8Detail1994Ok) {
        Aga10FlowingProperties(data);
    }
}
