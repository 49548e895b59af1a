// The density functions of AGA8-92 DETAIL at a fixed temperature and composition: Z and the
// density derivatives of the residual Helmholtz energy, evaluated per group of terms that share
// their density exponents.
#include <cmath>
#include <cstring>

#include "Aga8DetailInternal.h"

namespace {

// Number of powers in Aga8DensityPowers::pow; each group exponent b from groupB indexes into it.
constexpr int kMaxB = kAga8DensityPowers;        // rho^0 to rho^9
// Number of entries in expK, where expK[0] = 1 serves the groups without an exponential; it is
// also the number of k blocks that groupFirstOfK bounds.
constexpr int kMaxK = kAga8DensityExponentials;  // exp(-rho^1) to exp(-rho^4)

// D, rho = K3 D, rho^0 to rho^9 and exp(-rho^0) = 1 into `p`.
void FillPowersOfDensity(double K3, double D, Aga8DensityPowers& p) {
    p.D = D;
    p.rho = K3 * D;
    p.pow[0] = 1.0;
    p.expK[0] = 1.0;
    // Each power is the previous one times rho, so pow[k] = rho^k costs one multiplication.
    // Entries of expK above 0 are left for the caller to fill.
    for (int k = 1; k < kMaxB; ++k) {
        p.pow[k] = p.pow[k - 1] * p.rho;
    }
}

}  // namespace

Aga8DensityPowers Aga8PowersAt(double K3, double D) {
    Aga8DensityPowers p;
    Aga8FillPowers(K3, D, p);
    return p;
}

void Aga8FillPowers(double K3, double D, Aga8DensityPowers& p) {
    FillPowersOfDensity(K3, D, p);
    // The exponentials come after FillPowersOfDensity, because exp(-rho^k) reads pow[k].
    for (int k = 1; k < kMaxK; ++k) {
        p.expK[k] = std::exp(-p.pow[k]);
    }
}

// Exponentials supplied by the caller map expNeg1to4[k - 1] into expK[k], so exp(-rho) at index 0
// lands in expK[1]. They must belong to the same K3 and D, or Z and its derivatives would mix two
// densities.
void Aga8FillPowers(double K3, double D, const double* expNeg1to4, Aga8DensityPowers& p) {
    FillPowersOfDensity(K3, D, p);
    for (int k = 1; k < kMaxK; ++k) {
        p.expK[k] = expNeg1to4[k - 1];
    }
}

void Aga8DensityTermsOf(const Aga8State& state, Aga8DensityTerms& terms) {
    terms.B = state.B;
    terms.K3 = state.K3;
    terms.sumCt13to18 = state.sumCt13to18;
    // Only densityGroupCount coefficients are copied, so group entries above that count keep their
    // earlier contents.
    std::memcpy(terms.group, state.groupCt, sizeof(double) * gAga8Setup.densityGroupCount);
}

double Aga8ZAtDensity(const Aga8DensityTerms& terms, double D) {
    return Aga8ZAtDensity(terms, Aga8PowersAt(terms.K3, D));
}

// Within each k block, the groups' (b - kValue rho^k) rho^b sums are multiplied by exp(-rho^k)
// once. p has to be formed with terms.K3 for the result to belong to D.
double Aga8ZAtDensity(const Aga8DensityTerms& terms, const Aga8DensityPowers& p) {
    const Aga8SetupTables& t = gAga8Setup;
    double sum = 0.0;
    for (int k = 0; k < kMaxK; ++k) {
        const double rhoK = p.pow[k];
        double sumOfK = 0.0;
        for (int g = t.groupFirstOfK[k]; g < t.groupFirstOfK[k + 1]; ++g) {
            sumOfK +=
                terms.group[g] * (t.groupBValue[g] - t.groupKValue[g] * rhoK) * p.pow[t.groupB[g]];
        }
        sum += sumOfK * p.expK[k];
    }
    return 1.0 + terms.B * p.D - p.rho * terms.sumCt13to18 + sum;
}

double Aga8ReducedHelmholtz(const Aga8DensityTerms& terms, double D) {
    const Aga8SetupTables& t = gAga8Setup;
    const Aga8DensityPowers p = Aga8PowersAt(terms.K3, D);
    double sum = 0.0;
    for (int g = 0; g < t.densityGroupCount; ++g) {
        // Uses the same group coefficients as Z, but without the (b - kValue rho^k) factor and
        // without the leading 1.
        sum += terms.group[g] * p.pow[t.groupB[g]] * p.expK[t.groupK[g]];
    }
    return terms.B * D - p.rho * terms.sumCt13to18 + sum;
}

void Aga8DensityDerivatives(const Aga8DensityTerms& terms, double D, double& first,
                            double& second) {
    Aga8DensityDerivatives(terms, Aga8PowersAt(terms.K3, D), first, second);
}

void Aga8DensityDerivatives(const Aga8DensityTerms& terms, const Aga8DensityPowers& p,
                            double& first, double& second) {
    const Aga8SetupTables& t = gAga8Setup;
    double sum1 = 0.0;
    double sum2 = 0.0;
    for (int g = 0; g < t.densityGroupCount; ++g) {
        const int b = t.groupB[g];
        const int k = t.groupK[g];
        // sum1 repeats the group terms of Aga8ZAtDensity, so first equals Z - 1 at this density. B
        // D and rho sumCt13to18 are linear in D, so they add nothing to second.
        const double h = terms.group[g] * p.pow[b] * p.expK[k];
        const double kValue = t.groupKValue[g];
        const double e = t.groupBValue[g] - kValue * p.pow[k];
        sum1 += e * h;
        sum2 += h * (e * e - e - kValue * kValue * p.pow[k]);
    }
    first = terms.B * p.D - p.rho * terms.sumCt13to18 + sum1;
    second = sum2;
}

void Aga8RootDerivatives(const Aga8State& state, const Aga8DensityTerms& terms,
                         const Aga8DensityPowers& p, double Z, Aga8ReducedDerivatives& out) {
    const Aga8SetupTables& t = gAga8Setup;
    double sum2 = 0.0;
    double sumT2 = 0.0;
    for (int g = 0; g < t.densityGroupCount; ++g) {
        const double rhoK = p.pow[t.groupK[g]];
        const double h = p.pow[t.groupB[g]] * p.expK[t.groupK[g]];
        const double e = t.groupBValue[g] - t.groupKValue[g] * rhoK;
        sum2 += terms.group[g] * h * (e * e - e - t.groupKSquared[g] * rhoK);
        sumT2 += state.groupT2[g] * h;
    }
    // Takes first from the caller's Z instead of summing again, so Z must come from the same
    // density as p. temperatureSecond reads groupT2, virialT2 and BT2, which belong to the stored
    // T only when temperatureSecondReady is set.
    out.first = Z - 1.0;
    out.second = sum2;
    out.temperatureSecond = state.BT2 * p.D - p.rho * state.virialT2 + sumT2;
}
