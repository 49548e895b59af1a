/*
 * Computes Z and mass density with the AGA8 DETAIL equation for a composition given in percent,
 * folding four extra fractions into two of the calculator's components. The pair tables and
 * per-term constants are fixed at construction. The mixture parameters K, F, G, Q, U and the term
 * coefficients are recomputed only when a loaded composition differs exactly from the last one.
 * solveDensity uses Newton's method when the isotherm has a single root and a stable-phase search
 * otherwise, then checks that the root is a fluid. update writes Z and density to children 0 and 1
 * of a node with a status. Temperature powers and the residual-cv bound are cached per temperature
 * and shared by the solve, the fluid checks and properties.
 */
#include "Aga8Calculator12.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "Aga8StablePhase.h"
#include "GasInputChecks.h"
#include "GasTrace.h"
#include "tables/aga8_detail_table4_terms.h"
#include "tables/aga8_detail_table5_components.h"
#include "tables/aga8_detail_table6_binary.h"
#include "tables/gerg2008_ideal_gas_aga8.h"

namespace {

constexpr int kN = Aga8Calculator12::kComponents;
constexpr int kTerms = kAga8Terms;
constexpr int kVirial = kAga8VirialTerms;
// From this index on, Bcoef has C*_n subtracted and coefficientC returns C*_n; below it, C is 0.
constexpr int kFirstDensityTerm = 12;  // index of term n = 13
constexpr int kMaxNewtonSteps = 20;
constexpr int kTerm13 = 12;
constexpr int kTerm35 = 34;
constexpr double kGasConstant = 8.31451;  // J/(mol K)
// Status bit written with both outputs when no density is solved or the input is flagged bad.
constexpr uint32_t kInvalid = 0x400;

// AGA8 index of each calculator component, and of the lumped O2, Ar, C7H16, C8H18.
constexpr int kAga8Index[kN] = {0, 3, 4, 10, 11, 12, 13, 14, 1, 2, 19, 7};
// The first entries pick the calculator's components from the input composition in the same order
// as kAga8Index. The last four pick the fractions that loadComposition adds onto other components.
constexpr int kLoadIndex[Aga8Calculator12::kLoadedFractions] = {0, 3, 4,  10, 11, 12, 13, 14,
                                                                1, 2, 19, 7,  9,  20, 15, 16};
// Calculator positions that receive lumped fractions (kC6, kN2) and those read by mixParameters
// (kCO2, kH2); the *Load values index the loaded fraction array.
constexpr int kC6 = 7;
constexpr int kN2 = 8;
constexpr int kCO2 = 9;
constexpr int kH2 = 11;
constexpr int kO2Load = 12;
constexpr int kArLoad = 13;
constexpr int kC7Load = 14;
constexpr int kC8Load = 15;

constexpr uint32_t kTraceSolve = TraceId(4, 0, 7);
constexpr uint32_t kTraceSolved = TraceId(4, 1, 7);
constexpr uint32_t kTraceSize = TraceId(4, 2, 7);
constexpr uint32_t kTraceFQ = TraceId(4, 3, 7);
constexpr uint32_t kTraceGU = TraceId(4, 4, 7);
constexpr uint32_t kTraceGaveUp = TraceId(4, 5, 7);
constexpr uint32_t kTraceConverged = TraceId(4, 6, 7);

// Pair parameters of Table 6 in calculator order, full and symmetric (1.0 where not listed).
struct PairTable {
    // Each matrix is indexed by calculator positions and holds 1.0 wherever Table 6 lists no pair.
    double E[kN][kN];
    double U[kN][kN];
    double K[kN][kN];
    double G[kN][kN];
};

// Linear search at compile time. Returns -1 for an AGA8 component the calculator does not carry,
// so MakePairTable drops every pair involving it.
constexpr int CalculatorIndex(int aga8Index) {
    for (int i = 0; i < kN; ++i) {
        if (kAga8Index[i] == aga8Index) {
            return i;
        }
    }
    return -1;
}

// Every entry starts at 1.0. Each listed pair is then written to both [i][j] and [j][i] to keep
// the matrices symmetric.
constexpr PairTable MakePairTable() {
    PairTable t{};
    for (int i = 0; i < kN; ++i) {
        for (int j = 0; j < kN; ++j) {
            t.E[i][j] = t.U[i][j] = t.K[i][j] = t.G[i][j] = 1.0;
        }
    }
    for (const Aga8DetailBinaryPair& pair : kAga8DetailBinaryPairs) {
        const int i = CalculatorIndex(pair.i);
        const int j = CalculatorIndex(pair.j);
        if (i >= 0 && j >= 0) {
            t.E[i][j] = t.E[j][i] = pair.Estar;
            t.U[i][j] = t.U[j][i] = pair.U;
            t.K[i][j] = t.K[j][i] = pair.K;
            t.G[i][j] = t.G[j][i] = pair.Gstar;
        }
    }
    return t;
}

constexpr PairTable kPairs = MakePairTable();

const Aga8DetailComponent& Component(int i) {
    return kAga8DetailComponents[kAga8Index[i]];
}
const Aga8DetailTerm& Term(int n) {
    return kAga8DetailTerms[n];
}

// A positive double by its bit pattern read as a signed 64-bit integer (negative zero is not
// positive), and finite.
bool IsPositive(double value) {
    // Bit patterns read as signed integers: +0 gives 0, and every value with the sign bit set
    // (negative numbers, -0) gives a negative integer. All of these fail the test, and isfinite
    // then rejects +inf and NaN.
    int64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits >= 1 && std::isfinite(value);
}

// (theta/T)/sinh(theta/T) or (theta/T)/cosh(theta/T), squared; 0 for an absent term.
double HyperbolicTerm(double theta, double T, bool useSinh) {
    // theta of 0 marks an absent term and avoids the 0/0 of 0/sinh(0).
    if (theta == 0.0) {
        return 0.0;
    }
    const double a = theta / T;
    const double ratio = a / (useSinh ? std::sinh(a) : std::cosh(a));
    return ratio * ratio;
}

// cp0/R of calculator component i at T from the GERG-2008 ideal-gas coefficients.
double IdealHeatCapacity(int i, double T) {
    // The GERG-2008 ideal-gas table is indexed by the AGA8 component index, not by the calculator
    // position.
    const Gerg2008IdealGasComponent& c = kGerg2008IdealGas[kAga8Index[i]];
    return c.n0[2] + c.n0[3] * HyperbolicTerm(c.theta[0], T, true) +
           c.n0[4] * HyperbolicTerm(c.theta[1], T, false) +
           c.n0[5] * HyperbolicTerm(c.theta[2], T, true) +
           c.n0[6] * HyperbolicTerm(c.theta[3], T, false);
}

// Per-term constants of the equation in the form the evaluation uses them.
struct TermConstants {
    int twoU[kTerms];                // 2 u_n: index into the half-power tables
    double b[kTerms];                // b_n
    double bb1[kTerms];              // b_n (b_n + 1)
    double ck[kTerms];               // c_n k_n
    double ckk[kTerms];              // c_n k_n^2
    double oneMinusU[kTerms];        // 1 - u_n
    double uOneMinusU[kTerms];       // u_n (1 - u_n)
    // Used by isFluidWithinBounds to form an upper bound on the residual cv/R.
    double residualCvScale[kTerms];  // |u_n (1 - u_n) a_n|
};

constexpr TermConstants MakeTermConstants() {
    TermConstants c{};
    for (int n = 0; n < kTerms; ++n) {
        const Aga8DetailTerm& t = kAga8DetailTerms[n];
        // The cast truncates, so u_n are taken as multiples of one half: u = 1.5 gives 3, u = -0.5
        // gives -1.
        c.twoU[n] = static_cast<int>(2.0 * t.u);
        c.b[n] = t.b;
        c.bb1[n] = t.b * (t.b + 1);
        c.ck[n] = t.c * t.k;
        c.ckk[n] = t.c * t.k * t.k;
        c.oneMinusU[n] = 1.0 - t.u;
        c.uOneMinusU[n] = t.u * (1.0 - t.u);
        const double scale = c.uOneMinusU[n] * t.a;
        c.residualCvScale[n] = scale < 0.0 ? -scale : scale;
    }
    return c;
}

constexpr TermConstants kTermConstants = MakeTermConstants();

// The terms listed by their density exponent b_n, each exponent's in ascending n: those of b are
// terms[end[b - 1]] to terms[end[b] - 1] (from 0 for b = 0).
struct TermsByDensityPower {
    // terms lists term indices grouped by b_n; end[b] is one past the last listed term with
    // exponent b.
    int terms[kTerms];
    int end[Aga8Calculator12::kDensityPowers];
};

constexpr TermsByDensityPower MakeTermsByDensityPower() {
    TermsByDensityPower list{};
    int count = 0;
    for (int b = 0; b < Aga8Calculator12::kDensityPowers; ++b) {
        for (int n = 0; n < kTerms; ++n) {
            if (kAga8DetailTerms[n].b == b) {
                list.terms[count++] = n;
            }
        }
        list.end[b] = count;
    }
    return list;
}

constexpr TermsByDensityPower kTermsByDensityPower = MakeTermsByDensityPower();
// If any term had an exponent outside 0 to kDensityPowers - 1, it would be missed by the grouping
// and the count would fall short.
static_assert(kTermsByDensityPower.end[Aga8Calculator12::kDensityPowers - 1] == kTerms,
              "every term has a density exponent of 0 to 9");

// x^u_n for every term from the half powers of x: (sqrt x)^(2u) or (1/sqrt x)^(-2u).
void TermPowers(double x, double (&powers)[kTerms]) {
    // For u = 1.5, twoU is 3 and the power is up[3] = (sqrt x)^3 = x^1.5; for u = -0.5 it is
    // down[1] = 1/sqrt x.
    double up[kAga8HalfPowers];
    double down[kAga8HalfPowers];
    const double root = std::sqrt(x);
    FillHalfPowers(root, up);
    FillHalfPowers(1.0 / root, down);
    for (int n = 0; n < kTerms; ++n) {
        const int twoU = kTermConstants.twoU[n];
        powers[n] = twoU >= 0 ? up[twoU] : down[-twoU];
    }
}

// Switch factor (value + 1 - flag)^flag: the value when the flag is 1, else 1.
double Switch(uint8_t flag, double value) {
    return flag != 0 ? value : 1.0;
}

// A missing child is skipped without error. The status is passed by address as a local copy.
void WriteChild(FbDoNode node, uint32_t index, double value, uint32_t status) {
    FbDoNode child = FbDo_GetChild(node, index);
    if (child != nullptr) {
        FbDo_WriteDouble(child, value, &status);
    }
}

}  // namespace

Aga8Calculator12::Aga8Calculator12() noexcept
    : changed(0),
      usable(0),
      K(0.0),
      reducedPressure(0.0),
      D(0.0),
      derivativeTerm(0.0),
      M(0.0),
      F(0.0),
      G(0.0),
      Q(0.0),
      U(0.0),
      x{},
      xx{},
      Cstar{},
      Bcoef{},
      K15{},
      K25{},
      E25{},
      Kij5{},
      Uij5{},
      EijU{},
      Bnij{},
      virialPair{},
      sizePairTerm{},
      energyPairTerm{},
      zMinusOne(0.0),
      cachedTemperature(std::numeric_limits<double>::quiet_NaN()),
      inverseTemperaturePower{},
      idealCvFloor(0.0),
      componentIdealCvFloor{},
      boundTemperature(std::numeric_limits<double>::quiet_NaN()),
      residualCvBound{} {
    // Not a number differs from every fraction: the first load always counts as a change.
    for (double& f : lastFractions) {
        f = std::numeric_limits<double>::quiet_NaN();
    }
    // The tables built here depend only on constants, so they are filled once before any
    // composition is loaded.
    precompute();
}

Aga8Calculator12* Aga8Calculator12::Construct(void* storage) noexcept {
    if (storage == nullptr) {
        // With no storage given, it allocates without throwing and returns nullptr if that fails;
        // otherwise the object is built in place in the caller's storage.
        storage = ::operator new(sizeof(Aga8Calculator12), std::nothrow);
        if (storage == nullptr) {
            return nullptr;
        }
    }
    return new (storage) Aga8Calculator12();
}

void Aga8Calculator12::precompute() {
    // Every component's ideal-gas Cv rises with the temperature: its floor is its value at the
    // lowest temperature of the range.
    for (int i = 0; i < kN; ++i) {
        // Ideal cv = R (cp0/R - 1). loadComposition mixes these floors into idealCvFloor, which
        // the bound-based fluid check uses.
        componentIdealCvFloor[i] =
            kGasConstant * (IdealHeatCapacity(i, kAga8LowestTemperature) - 1.0);
    }
    for (int i = 0; i < kN; ++i) {
        K15[i] = std::pow(Component(i).K, 1.5);
        K25[i] = std::pow(Component(i).K, 2.5);
        E25[i] = std::pow(Component(i).E, 2.5);
    }
    for (int i = 0; i < kN; ++i) {
        for (int j = 0; j < kN; ++j) {
            const Aga8DetailComponent& ci = Component(i);
            const Aga8DetailComponent& cj = Component(j);
            // Fifth powers of the pair size and energy parameters; an entry of exactly 1 marks a
            // pair that mixSize and mixParameters skip.
            Kij5[i][j] = std::pow(kPairs.K[i][j], 5.0);
            Uij5[i][j] = std::pow(kPairs.U[i][j], 5.0);
            const double Estar = kPairs.E[i][j] * std::sqrt(ci.E * cj.E);
            const double Gij = kPairs.G[i][j] * (ci.G + cj.G) / 2.0;
            for (int n = 0; n < kVirial; ++n) {
                const Aga8DetailTerm& t = Term(n);
                EijU[n][i][j] = std::pow(Estar, t.u);
                // B_nij is the product of the pair factors switched in by the term's g, q, f, s, w
                // flags; an unset flag contributes 1.
                Bnij[n][i][j] = Switch(t.g, Gij) * Switch(t.q, ci.Q * cj.Q) *
                                Switch(t.f, std::sqrt(ci.F * cj.F)) * Switch(t.s, ci.S * cj.S) *
                                Switch(t.w, ci.W * cj.W);
            }
            // (K_ij^5 - 1)(K_i K_j)^2.5 is the pair correction to K^5, so a listed pair costs one
            // multiply-add per load.
            sizePairTerm[i][j] = (Kij5[i][j] - 1.0) * std::pow(ci.K * cj.K, 2.5);
            energyPairTerm[i][j] = (Uij5[i][j] - 1.0) * std::pow(ci.E * cj.E, 2.5);
        }
    }
    for (int n = 0; n < kVirial; ++n) {
        for (int i = 0; i < kN; ++i) {
            for (int j = 0; j < kN; ++j) {
                // Folds E_ij^u_n, B_nij and K_i^1.5 K_j^1.5 together, so S_n needs only x_i x_j
                // times this entry per pair.
                virialPair[n][i][j] = EijU[n][i][j] * Bnij[n][i][j] * K15[i] * K15[j];
            }
        }
    }
}

void Aga8Calculator12::loadComposition(const double* composition) {
    changed = 0;
    // When the composition is not usable, usable is 0 and solveDensity and properties return 0
    // until a usable load.
    usable = IsWholeComposition(composition, kCompositionSize) ? 1 : 0;
    if (usable == 0) {
        // Not a number differs from every fraction: the next usable load counts as a change.
        for (double& f : lastFractions) {
            f = std::numeric_limits<double>::quiet_NaN();
        }
        return;
    }
    double fractions[kLoadedFractions];
    for (int f = 0; f < kLoadedFractions; ++f) {
        // Percent to mole fraction: 50 becomes 0.5.
        fractions[f] = composition[kLoadIndex[f]] / 100.0;
        // The comparison is exact, so a repeated identical composition leaves changed at 0 and
        // nothing is recomputed.
        if (fractions[f] != lastFractions[f]) {
            changed = 1;
        }
        lastFractions[f] = fractions[f];
    }
    if (changed == 0) {
        return;
    }
    for (int i = 0; i < kN; ++i) {
        x[i] = fractions[i];
    }
    // The lumped fractions are added after the copy, so x sums over the calculator components to
    // the whole loaded composition.
    x[kN2] += fractions[kO2Load] + fractions[kArLoad];
    x[kC6] += fractions[kC7Load] + fractions[kC8Load];
    // M and idealCvFloor are mole-fraction averages of the component values.
    M = 0.0;
    idealCvFloor = 0.0;
    for (int i = 0; i < kN; ++i) {
        M += x[i] * Component(i).M;
        idealCvFloor += x[i] * componentIdealCvFloor[i];
    }
}

void Aga8Calculator12::setComposition(const double* composition) {
    loadComposition(composition);
    // mixSize runs first because it fills xx, which mixParameters and termCoefficients read.
    if (changed != 0) {
        mixSize();
        mixParameters();
        termCoefficients();
    }
}

void Aga8Calculator12::mixSize() {
    double sum = 0.0;
    for (int i = 0; i < kN; ++i) {
        for (int j = 0; j < kN; ++j) {
            xx[i][j] = x[i] * x[j];
        }
        sum += x[i] * K25[i];
    }
    // K^5 = (sum x_i K_i^2.5)^2 + 2 sum over i<j of x_i x_j (K_ij^5 - 1)(K_i K_j)^2.5. A single
    // component with x = 1 gives K^5 = K_i^5, so K = K_i.
    double K5 = sum * sum;
    for (int i = 0; i < kN; ++i) {
        for (int j = i + 1; j < kN; ++j) {
            if (Kij5[i][j] != 1.0) {
                K5 += 2.0 * xx[i][j] * sizePairTerm[i][j];
            }
        }
    }
    K = std::pow(K5, 0.2);
    GasTrace(kTraceSize, TraceFormat(kTraceArgDouble), K);
}

void Aga8Calculator12::mixParameters() {
    // F is the square of the x[kH2] fraction, and Q is 0.69 times the x[kCO2] fraction.
    F = x[kH2] * x[kH2];
    Q = 0.69 * x[kCO2];
    double sumE = 0.0;
    G = 0.0;
    for (int i = 0; i < kN; ++i) {
        G += x[i] * Component(i).G;
        sumE += x[i] * E25[i];
    }
    double U5 = sumE * sumE;
    for (int i = 0; i < kN; ++i) {
        for (int j = i + 1; j < kN; ++j) {
            if (kPairs.G[i][j] != 1.0) {
                // Only pairs whose G parameter differs from 1 correct the linear mix of G.
                G += xx[i][j] * (kPairs.G[i][j] - 1.0) * (Component(i).G + Component(j).G);
            }
            if (Uij5[i][j] != 1.0) {
                U5 += 2.0 * xx[i][j] * energyPairTerm[i][j];
            }
        }
    }
    // U follows the same fifth-root mixing as K, with E_i^2.5 and the pair energy terms.
    U = std::pow(U5, 0.2);
    GasTrace(kTraceFQ, TraceFormat(kTraceArgDouble, kTraceArgDouble), F, Q);
    GasTrace(kTraceGU, TraceFormat(kTraceArgDouble, kTraceArgDouble), G, U);
}

void Aga8Calculator12::termCoefficients() {
    double Upow[kTerms];
    TermPowers(U, Upow);
    for (int n = 0; n < kTerms; ++n) {
        const Aga8DetailTerm& t = Term(n);
        // C*_n = G^g Q^(2q) F^f U^u_n, each factor applied only when the term's flag is set.
        Cstar[n] = Switch(t.g, G) * Switch(t.q, Q * Q) * Switch(t.f, F) * Upow[n];
    }
    const double K3 = K * K * K;
    for (int n = 0; n < kTerms; ++n) {
        Bcoef[n] = 0.0;
    }
    // Components without a fraction add nothing to S_n.
    int present[kN];
    // Only components with a nonzero fraction are listed, so the double sum over present pairs is
    // the full S_n.
    int count = 0;
    for (int i = 0; i < kN; ++i) {
        if (x[i] != 0.0) {
            present[count++] = i;
        }
    }
    for (int n = 0; n < kVirial; ++n) {
        double S = 0.0;
        for (int a = 0; a < count; ++a) {
            const int i = present[a];
            for (int b = 0; b < count; ++b) {
                const int j = present[b];
                S += xx[i][j] * virialPair[n][i][j];
            }
        }
        // Terms from kVirial on keep the Bcoef of 0 set above. From kFirstDensityTerm on, C*_n is
        // subtracted, matching the equation's split of the density terms.
        Bcoef[n] = S / K3;
        if (n >= kFirstDensityTerm) {
            Bcoef[n] -= Cstar[n];
        }
    }
    // Bcoef and C*_n have changed, so the cached residual-cv bound no longer holds for any
    // temperature.
    boundTemperature = std::numeric_limits<double>::quiet_NaN();
}

// D^0 to D^9 and exp(-D^k) for k = 1 to 4 (exp(-D^0) stands for the terms without an
// exponential: 1).
struct Aga8Calculator12::DensityPowers {
    double pow[kDensityPowers];
    double expNeg[5];
    // The default constructor leaves the arrays unset; callers fill them through the density
    // constructor before reading.
    DensityPowers() = default;
    explicit DensityPowers(double D) {
        pow[0] = 1.0;
        for (int k = 1; k < kDensityPowers; ++k) {
            pow[k] = pow[k - 1] * D;
        }
        expNeg[0] = 1.0;
        for (int k = 1; k < 5; ++k) {
            expNeg[k] = std::exp(-pow[k]);
        }
    }
};

double Aga8Calculator12::coefficientC(int n) const {
    return n >= kFirstDensityTerm ? Cstar[n] : 0.0;
}

void Aga8Calculator12::temperaturePowers(double T) {
    // The comparison is exact; the NaN set by the constructor never matches, so the first call
    // always fills the powers.
    if (T == cachedTemperature) {
        return;
    }
    cachedTemperature = T;
    TermPowers(1.0 / T, inverseTemperaturePower);
}

void Aga8Calculator12::zTerms(double T, DensityPowers& powers) {
    temperaturePowers(T);
    powers = DensityPowers(D);
    double z = 0.0;
    double derivative = 0.0;
    const TermConstants& k = kTermConstants;
    for (int n = 0; n < kTerms; ++n) {
        const Aga8DetailTerm& t = Term(n);
        // A = a_n D^b_n T^-u_n. The sums give Z - 1 and the d(D Z)/dD - 1 that Newton's method
        // uses as its slope.
        const double A = t.a * powers.pow[t.b] * inverseTemperaturePower[n];
        const double C = coefficientC(n);
        const double e = powers.expNeg[t.k];
        const double Dk = powers.pow[t.k];
        const double inner = k.b[n] - k.ck[n] * Dk;
        z += A * (k.b[n] * Bcoef[n] + inner * C * e);
        // The derivative of D^(b+1)(b - c k D^k) exp(-D^k) works out to D^b exp(-D^k) [inner
        // (inner + 1) - c k^2 D^k], the form used here.
        derivative += A * (k.bb1[n] * Bcoef[n] + C * e * (inner * (inner + 1.0) - k.ckk[n] * Dk));
    }
    zMinusOne = z;
    derivativeTerm = derivative;
}

uint8_t Aga8Calculator12::newtonDensity(double P, double T, DensityPowers& powers) {
    // The ideal-gas reduced density, equal to reducedPressure / T, is the starting guess.
    D = 1000.0 * P * K * K * K / (kGasConstant * T);
    zTerms(T, powers);
    for (int steps = 1; steps <= kMaxNewtonSteps; ++steps) {
        const double slope = 1.0 + derivativeTerm;
        // A zero or non-finite slope stops the iteration, and the function returns 0 as for
        // non-convergence.
        if (slope == 0.0 || !std::isfinite(slope)) {
            break;
        }
        // Newton step on f(D) = D (1 + Z - 1) - reducedPressure / T, with f'(D) = 1 +
        // derivativeTerm.
        D += (reducedPressure / T - (1.0 + zMinusOne) * D) / slope;
        zTerms(T, powers);
        const double residual = std::fabs(D * T * (1.0 + zMinusOne) - reducedPressure);
        // Converged when the pressure residual falls below 1e-6 relative to reducedPressure.
        if (residual / reducedPressure < 1e-6) {
            GasTrace(kTraceConverged, TraceFormat(kTraceArgDouble, kTraceArgInt), D,
                     static_cast<int32_t>(steps));
            return 1;
        }
    }
    return 0;
}

double Aga8Calculator12::reducedHelmholtz(const DensityPowers& powers) const {
    double sum = 0.0;
    for (int n = 0; n < kTerms; ++n) {
        const Aga8DetailTerm& t = Term(n);
        sum += t.a * powers.pow[t.b] * inverseTemperaturePower[n] *
               (Bcoef[n] + coefficientC(n) * powers.expNeg[t.k]);
    }
    return sum;
}

bool Aga8Calculator12::hasSingleRoot(double T) {
    temperaturePowers(T);
    auto coefficient = [this](int n) { return Term(n).a * Cstar[n] * inverseTemperaturePower[n]; };
    // Only the temperature-scaled coefficients of terms 13 and 35, with U, decide whether the
    // isotherm has a single root.
    return IsAga8SingleRootIsotherm(T, U, coefficient(kTerm13), coefficient(kTerm35));
}

// One isotherm of the calculator in reduced density, for FindAga8StablePhase; each exact
// evaluation leaves the calculator's latest values at its density.
class Aga8Calculator12::Isotherm {
  public:
    Isotherm(Aga8Calculator12& calculator, double T)
        : calculator_(calculator), T_(T), exponentials_(Aga8ScanExponentialTable()) {
        // The temperature powers must be current before sumScanCoefficients reads them.
        calculator_.temperaturePowers(T);
        sumScanCoefficients();
    }

    double excess(double reducedDensity) const {
        evaluate(reducedDensity);
        return reducedDensity * T_ * (1.0 + calculator_.zMinusOne) - calculator_.reducedPressure;
    }
    // The same for the scan's sign checks, from the terms summed per density exponents at this
    // temperature and, on the grid, the grid's exponentials; the calculator's latest values stay.
    double scanExcess(double reducedDensity, int gridIndex) const {
        double pow[kDensityPowers];
        pow[0] = 1.0;
        for (int b = 1; b < kDensityPowers; ++b) {
            pow[b] = pow[b - 1] * reducedDensity;
        }
        double z = 0.0;
        for (int b = 0; b < kDensityPowers; ++b) {
            z += virialPart_[b] * pow[b];
        }
        for (int k = 0; k < kExponentials; ++k) {
            // Grid points (gridIndex > 0) reuse the table's exponentials; other points compute
            // exp(-D^k) directly.
            const double expNeg = k == 0          ? 1.0
                                  : gridIndex > 0 ? exponentials_.expNeg[gridIndex][k - 1]
                                                  : std::exp(-pow[k]);
            double sumOfK = 0.0;
            for (int b = 0; b < kDensityPowers; ++b) {
                // Because c_n is 1 where k_n is not 0, c k D^k reduces to k D^k, matching zTerms'
                // inner factor.
                sumOfK += exponentialPart_[k][b] * (b - k * pow[k]) * pow[b];
            }
            z += sumOfK * expNeg;
        }
        return reducedDensity * T_ * (1.0 + z) - calculator_.reducedPressure;
    }
    double tolerance() const { return 1e-9 * calculator_.reducedPressure; }
    bool isFluid(double reducedDensity) const {
        evaluate(reducedDensity);
        return calculator_.isFluidRoot(T_, powers_);
    }
    double gibbs(double reducedDensity) const {
        evaluate(reducedDensity);
        return Aga8RootGibbs(calculator_.reducedHelmholtz(powers_), 1.0 + calculator_.zMinusOne);
    }

  private:
    static constexpr int kExponentials = 5;  // k_n: 0 to 4

    void evaluate(double reducedDensity) const {
        calculator_.D = reducedDensity;
        calculator_.zTerms(T_, powers_);
    }
    // Z - 1 = sum over b of virialPart_[b] D^b + sum over (k, b) of exponentialPart_[k][b]
    // (b - k D^k) D^b exp(-D^k), as zTerms sums it term by term (c_n is 1 where k_n is not 0).
    void sumScanCoefficients() {
        const Aga8Calculator12& c = calculator_;
        for (int n = 0; n < kTerms; ++n) {
            const Aga8DetailTerm& t = Term(n);
            const double A = t.a * c.inverseTemperaturePower[n];
            const int b = t.b;
            // Terms with b = 0 add nothing here, since the factor is b_n.
            virialPart_[b] += A * t.b * c.Bcoef[n];
            // Terms below kFirstDensityTerm add 0, because coefficientC returns 0 for them.
            exponentialPart_[t.k][b] += A * c.coefficientC(n);
        }
    }

    Aga8Calculator12& calculator_;
    double T_;
    const Aga8ScanExponentials& exponentials_;
    double virialPart_[kDensityPowers] = {};
    double exponentialPart_[kExponentials][kDensityPowers] = {};
    // mutable because the const evaluation methods write this buffer and the calculator's latest
    // values.
    mutable DensityPowers powers_;
};

bool Aga8Calculator12::stablePhase(double T, DensityPowers& powers) {
    Isotherm isotherm(*this, T);
    double root = 0.0;
    // The search starts from the ideal-gas reduced density reducedPressure / T and steps along the
    // isotherm up to kAga8ScanReducedDensity.
    if (!FindAga8StablePhase(isotherm, kAga8ScanReducedStep, reducedPressure / T,
                             kAga8ScanReducedDensity, root)) {
        return false;
    }
    D = root;
    // Re-evaluates at the root so that D, zMinusOne and derivativeTerm describe the chosen phase.
    zTerms(T, powers);
    return true;
}

uint8_t Aga8Calculator12::solveDensity(double p, double T, double& Z) {
    // P is the pressure the equation uses: 1000 P K^3 / (R T) is a reduced density in mol/dm3 when
    // P is in MPa.
    const double P = p / 10.0;
    Z = 1.0;
    GasTrace(kTraceSolve, TraceFormat(kTraceArgDouble, kTraceArgDouble), P, T);
    // No density gives a pressure that is not positive; without any of the twelve components
    // (K = 0) there is no reduced density; below its range of application the equation describes
    // no gas.
    if (usable == 0 || !IsPositive(P) || !IsPositive(T) || !IsAga8TemperatureInRange(T) ||
        !IsPositive(K)) {
        GasTrace(kTraceGaveUp, TraceFormat());
        return 0;
    }
    // reducedPressure = 1000 P K^3 / R, so reducedPressure / T is the ideal-gas reduced density.
    reducedPressure = P / (1.0 / (K * K * K) * 0.001 * kGasConstant);
    DensityPowers powers;
    // On an isotherm with a single root Newton's root is the only candidate; elsewhere, and where
    // Newton's method does not converge, the stable phase is sought along the isotherm.
    bool fluid = false;
    // The && short-circuits, so a single-root isotherm on which Newton's method fails also goes to
    // the stable-phase search.
    if (hasSingleRoot(T) && newtonDensity(P, T, powers) != 0) {
        // The cached polynomial bound is tried first; the exact residual-cv check runs only when
        // the bound cannot confirm a fluid.
        fluid = IsPositive(D) && (isFluidWithinBounds(T, powers) || isFluidRoot(T, powers));
    } else {
        fluid = stablePhase(T, powers);
    }
    const double z = 1.0 + zMinusOne;
    if (!fluid || !IsPositive(z)) {
        GasTrace(kTraceGaveUp, TraceFormat());
        return 0;
    }
    // On every failure path Z keeps the 1.0 set on entry.
    Z = z;
    GasTrace(kTraceSolved, TraceFormat(kTraceArgDouble, kTraceArgDouble, kTraceArgDouble), Z,
             zMinusOne, derivativeTerm);
    return 1;
}

void Aga8Calculator12::getResults(double& reducedDensity, double& derivative) const {
    // The reduced density and derivative term of the latest evaluation, which properties takes as
    // inputs.
    reducedDensity = D;
    derivative = derivativeTerm;
}

// Returns the mixture cp0/R, the mole-fraction sum of the component values at T.
double Aga8Calculator12::idealHeatCapacity(double T) const {
    double cp0R = 0.0;
    for (int i = 0; i < kN; ++i) {
        cp0R += x[i] * IdealHeatCapacity(i, T);
    }
    return cp0R;
}

void Aga8Calculator12::residualSums(const DensityPowers& powers, const double* inverseTemperature,
                                    double& s1, double& s2) const {
    // s2 is the residual cv/R. properties uses s1 through the factor (1 + s1)^2 / cvR.
    s1 = 0.0;
    s2 = 0.0;
    const TermConstants& k = kTermConstants;
    // c_n is 1 exactly where k_n is not 0: a term without an exponential reads exp(-D^0) as 1
    // and c_n k_n D^k_n as 0, as zTerms does.
    for (int n = 0; n < kTerms; ++n) {
        const Aga8DetailTerm& t = Term(n);
        const double A = t.a * powers.pow[t.b] * inverseTemperature[n];
        const double C = coefficientC(n);
        const double e = powers.expNeg[t.k];
        s1 +=
            k.oneMinusU[n] * A * (k.b[n] * Bcoef[n] + (k.b[n] - k.ck[n] * powers.pow[t.k]) * C * e);
        s2 += k.uOneMinusU[n] * A * (Bcoef[n] + C * e);
    }
}

bool Aga8Calculator12::isFluidRoot(double T, const DensityPowers& powers) const {
    // The residual cv/R; the terms with u_n 0 or 1 add nothing to it.
    const TermConstants& k = kTermConstants;
    double residualCv = 0.0;
    for (int n = 0; n < kTerms; ++n) {
        const Aga8DetailTerm& t = Term(n);
        residualCv += k.uOneMinusU[n] * t.a * inverseTemperaturePower[n] * powers.pow[t.b] *
                      (Bcoef[n] + coefficientC(n) * powers.expNeg[t.k]);
    }
    // The root's reduced density, d(D Z)/dD and the molar residual cv.
    const Aga8ResidualRoot root{D, 1.0 + derivativeTerm, kGasConstant * residualCv};
    // The ideal-gas cv is passed as a function, so its sum is formed only if the check calls it.
    return IsAga8StableRoot(root,
                            [this, T]() { return kGasConstant * (idealHeatCapacity(T) - 1.0); });
}

bool Aga8Calculator12::isFluidWithinBounds(double T, const DensityPowers& powers) {
    // The bound reads inverseTemperaturePower, so the cached temperature must already be T, as it
    // is after newtonDensity.
    if (T != boundTemperature) {
        // |residual cv/R| as a polynomial in the reduced density (exp(-D^k) <= 1), from the
        // cached temperature's powers.
        for (int b = 0; b < kDensityPowers; ++b) {
            double coefficient = 0.0;
            for (int listed = b == 0 ? 0 : kTermsByDensityPower.end[b - 1];
                 listed < kTermsByDensityPower.end[b]; ++listed) {
                const int n = kTermsByDensityPower.terms[listed];
                coefficient += kTermConstants.residualCvScale[n] * inverseTemperaturePower[n] *
                               (std::fabs(Bcoef[n]) + std::fabs(coefficientC(n)));
            }
            residualCvBound[b] = coefficient;
        }
        boundTemperature = T;
    }
    double residual = 0.0;
    for (int b = 0; b < kDensityPowers; ++b) {
        // With absolute coefficients and exp(-D^k) <= 1, this is an upper bound on |residual cv/R|
        // at this density; idealCvFloor is the ideal cv at the range's lowest temperature.
        residual += residualCvBound[b] * powers.pow[b];
    }
    return IsAga8FluidWithinBounds(
        {D, 1.0 + derivativeTerm, kGasConstant * residual, idealCvFloor});
}

uint8_t Aga8Calculator12::properties(double T, double Z, double reducedDensity, double derivative,
                                     double& isentropicExponent, double& speedOfSound) const {
    if (usable == 0 || !IsPositive(T) || !IsPositive(M) || !IsPositive(Z)) {
        return 0;
    }
    const double cp0R = idealHeatCapacity(T);
    // The powers of the latest solve's temperature serve again.
    double inverseTemperature[kTerms];
    // A temperature other than the last solve's gets its powers in a local array; the calculator's
    // cache is not updated.
    if (T != cachedTemperature) {
        TermPowers(1.0 / T, inverseTemperature);
    }
    const double* powersOfT = T == cachedTemperature ? inverseTemperaturePower : inverseTemperature;
    double s1 = 0.0;
    double s2 = 0.0;
    residualSums(DensityPowers(reducedDensity), powersOfT, s1, s2);
    // cv/R = cp0/R - 1 + residual cv/R; a non-positive or non-finite value gives no properties.
    const double cvR = cp0R - 1.0 + s2;
    if (!(cvR > 0.0) || !std::isfinite(cvR)) {
        return 0;
    }
    // kappaZ = d(D Z)/dD + (1 + s1)^2 / (cv/R); the isentropic exponent divides it by Z, and w =
    // sqrt(R T kappaZ / M), with the factor 1000 and M in g/mol giving m/s.
    const double kappaZ = (1.0 + derivative) + (1.0 + s1) * (1.0 + s1) / cvR;
    const double kappa = kappaZ / Z;
    const double w = std::sqrt(kGasConstant * 1000.0 * T * kappaZ / M);
    if (!IsPositive(kappa) || !IsPositive(w)) {
        return 0;
    }
    isentropicExponent = kappa;
    speedOfSound = w;
    return 1;
}

void Aga8Calculator12::update(const double* composition, double p, double T, FbDoNode node,
                              uint8_t badInput) {
    // With a null node the composition is still loaded, but nothing is solved or written.
    if (composition == nullptr) {
        return;
    }
    setComposition(composition);
    if (node == nullptr) {
        return;
    }
    double Z = 1.0;
    double density = 0.0;
    uint32_t status = kInvalid;
    if (solveDensity(p, T, Z) != 0) {
        // D / K^3 is the molar density in mol/dm3; times M in g/mol it gives kg/m3.
        density = M * D / (K * K * K);
        status = 0;
    }
    // A bad-input flag marks even a solved result, while its values are still written.
    if (badInput != 0) {
        status |= kInvalid;
    }
    WriteChild(node, 0, Z, status);
    WriteChild(node, 1, density, status);
}
