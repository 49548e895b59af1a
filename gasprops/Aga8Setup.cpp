// One-time set-up of the AGA8-92 DETAIL tables derived from AGA Report No. 8 Tables 4 to 6 and
// of the ideal-gas coefficients.
#include <cmath>

#include "Aga8BinaryParameters.h"
#include "Aga8DetailInternal.h"
#include "tables/aga8_detail_constants.h"
#include "tables/aga8_detail_table4_terms.h"
#include "tables/aga8_detail_table5_components.h"
#include "tables/aga8_detail_table6_binary.h"
#include "tables/gerg2008_ideal_gas_aga8.h"

// Filled once by Aga8Setup and read by the mixing, virial and ideal-gas code, so Aga8Setup must
// run before any of that code.
Aga8SetupTables gAga8Setup;

namespace {

static_assert(kAga8DetailTermCount == kAga8Terms, "58 terms");
static_assert(kAga8ComponentCount == kAga8Components, "21 components");

// Reads the binary tables K, U, Gstar and Estar, so LoadAga8BinaryParameters must have filled them
// first.
void SetPairTables(Aga8SetupTables& t) {
    for (int i = 0; i < kAga8Components; ++i) {
        const Aga8DetailComponent& ci = kAga8DetailComponents[i];
        for (int j = 0; j < kAga8Components; ++j) {
            const Aga8DetailComponent& cj = kAga8DetailComponents[j];
            t.KiKj15[i][j] = std::pow(ci.K * cj.K, 1.5);
            t.QiQj[i][j] = ci.Q * cj.Q;
            // 2 (K_ij^5 - 1) (K_i K_j)^2.5 is the binary correction to K^5. It is doubled because
            // AddBinaryParts visits only i < j, and Upair and Gpair follow the same pattern.
            t.Kpair[i][j] = 2.0 * (std::pow(t.K[i][j], 5.0) - 1.0) * std::pow(ci.K * cj.K, 2.5);
            t.Upair[i][j] = 2.0 * (std::pow(t.U[i][j], 5.0) - 1.0) * std::pow(ci.E * cj.E, 2.5);
            t.Gij[i][j] = t.Gstar[i][j] * (ci.G + cj.G) / 2.0;
            t.Gpair[i][j] = (t.Gstar[i][j] - 1.0) * (ci.G + cj.G);
            // The flags mark pairs whose parameter differs from exactly 1, which lets
            // AddBinaryParts skip zero corrections.
            t.KpairFlag[i][j] = t.K[i][j] != 1.0 ? 1 : 0;
            t.UpairFlag[i][j] = t.U[i][j] != 1.0 ? 1 : 0;
            t.GpairFlag[i][j] = t.Gstar[i][j] != 1.0 ? 1 : 0;
            // E_ij = Estar_ij sqrt(E_i E_j), raised to each virial term's u for use in pairVirial.
            const double Eij = t.Estar[i][j] * std::sqrt(ci.E * cj.E);
            for (int n = 0; n < kAga8VirialTerms; ++n) {
                t.Eu[i][j][n] = std::pow(Eij, kAga8DetailTerms[n].u);
            }
        }
        t.Ei25[i] = std::pow(ci.E, 2.5);
        t.Ki25[i] = std::pow(ci.K, 2.5);
    }
    for (int n = 0; n < kAga8Terms; ++n) {
        // twoU is 2u rounded to the nearest integer, which is the index CoefficientSums uses into
        // its half-power table.
        t.twoU[n] = static_cast<int16_t>(std::lround(2.0 * kAga8DetailTerms[n].u));
        const double u = kAga8DetailTerms[n].u;
        // u (u - 1) is the same second temperature weight that t2 uses in Aga8ResidualHelmholtz.
        t.temperatureWeight2[n] = u * (u - 1.0);
    }
}

// Whether term n applies to the pair: each switched-on W, F, S, Q term needs both components to
// carry that parameter.
bool TermApplies(const Aga8DetailTerm& term, const Aga8DetailComponent& ci,
                 const Aga8DetailComponent& cj) {
    return !(term.w != 0 && (ci.W == 0.0 || cj.W == 0.0)) &&
           !(term.f != 0 && (ci.F == 0.0 || cj.F == 0.0)) &&
           !(term.s != 0 && (ci.S == 0.0 || cj.S == 0.0)) &&
           !(term.q != 0 && (ci.Q == 0.0 || cj.Q == 0.0));
}

// Each entry is (K_i K_j)^1.5 times S_i S_j, Q_i Q_j, G_ij and E_ij^u, as the term switches each
// factor on, and 0 where TermApplies fails. Skipping a factor of exactly 1 leaves the value
// unchanged.
void SetPairVirialTable(Aga8SetupTables& t) {
    for (int i = 0; i < kAga8Components; ++i) {
        const Aga8DetailComponent& ci = kAga8DetailComponents[i];
        for (int j = 0; j < kAga8Components; ++j) {
            const Aga8DetailComponent& cj = kAga8DetailComponents[j];
            for (int n = 0; n < kAga8VirialTerms; ++n) {
                const Aga8DetailTerm& term = kAga8DetailTerms[n];
                double value = 0.0;
                if (TermApplies(term, ci, cj)) {
                    value = t.KiKj15[i][j];
                    if (term.s != 0) {
                        value *= ci.S * cj.S;
                    }
                    if (term.q != 0) {
                        value *= t.QiQj[i][j];
                    }
                    if (term.g != 0) {
                        value *= t.Gij[i][j];
                    }
                    if (t.Eu[i][j][n] != 1.0) {
                        value *= t.Eu[i][j][n];
                    }
                }
                t.pairVirial[i][j][n] = value;
            }
        }
    }
}

// Groups the terms from kAga8FirstCTerm on by their (b, k) pair, ordered by k and then by b.
// termsByGroup lists the term indices group after group, groupTermsEnd gives each group's end in
// that list, and groupFirstOfK[k] gives the first group with that k, with a final entry equal to
// the group count.
void SetDensityGroups(Aga8SetupTables& t) {
    t.densityGroupCount = 0;
    int termCount = 0;
    for (int k = 0; k < kAga8DensityExponentials; ++k) {
        t.groupFirstOfK[k] = t.densityGroupCount;
        for (int b = 0; b < kAga8DensityPowers; ++b) {
            const int group = t.densityGroupCount;
            bool used = false;
            for (int n = kAga8FirstCTerm; n < kAga8Terms; ++n) {
                if (kAga8DetailTerms[n].b == b && kAga8DetailTerms[n].k == k) {
                    t.densityGroupOfTerm[n] = static_cast<int8_t>(group);
                    t.termsByGroup[termCount++] = static_cast<int8_t>(n);
                    used = true;
                }
            }
            if (used) {
                t.groupB[group] = static_cast<int8_t>(b);
                t.groupK[group] = static_cast<int8_t>(k);
                t.groupBValue[group] = b;
                t.groupKValue[group] = k;
                t.groupKSquared[group] = k * k;
                const double rhoK = std::pow(kAga8BoundedReducedDensity, k);
                // The bound uses e = b + k rho^k at kAga8BoundedReducedDensity, adding where
                // CoefficientTermParts subtracts, and stores e^2 + e + k^2 rho^k.
                const double e = b + k * rhoK;
                t.groupSecondFactorBound[group] = e * e + e + k * k * rhoK;
                t.groupTermsEnd[group] = static_cast<int8_t>(termCount);
                ++t.densityGroupCount;
            }
        }
    }
    t.groupFirstOfK[kAga8DensityExponentials] = t.densityGroupCount;
}

void SetIdealGasCoefficients(Aga8SetupTables& t) {
    // d0 is the reference density P/(R T). The tabulated idealN0[i][0] is shifted by -ln d0 and
    // idealN0[i][2] by -1, and Aga8IdealCv then uses idealN0[i][2] as its constant term.
    const double d0 =
        kAga8IdealReferencePressure / kAga8GasConstant / kAga8IdealReferenceTemperature;
    for (int i = 0; i < kAga8Components; ++i) {
        for (int k = 0; k < 7; ++k) {
            t.idealN0[i][k] = kGerg2008IdealGas[i].n0[k];
        }
        for (int k = 0; k < 4; ++k) {
            t.idealTheta[i][k] = kGerg2008IdealGas[i].theta[k];
        }
        t.idealN0[i][0] -= std::log(d0);
        t.idealN0[i][2] -= 1.0;
    }
}

// Stores each pure component's ideal Cv at kAga8LowestTemperature, which SumPureComponents later
// weights by mole fraction. It must run after SetIdealGasCoefficients because Aga8IdealCv reads
// those coefficients.
void SetIdealCvFloors(Aga8SetupTables& t) {
    for (int i = 0; i < kAga8Components; ++i) {
        double x[kAga8Components] = {};
        x[i] = 1.0;
        t.idealCvFloor[i] = Aga8IdealCv(kAga8LowestTemperature, x);
    }
}

}  // namespace

void Aga8Setup() {
    // The order matters: the binary parameters feed the pair tables, the pair tables feed the
    // virial table, and the ideal-gas coefficients must be set before the Cv floors.
    LoadAga8BinaryParameters(gAga8Setup.Estar, gAga8Setup.U, gAga8Setup.K, gAga8Setup.Gstar);
    SetPairTables(gAga8Setup);
    SetPairVirialTable(gAga8Setup);
    SetDensityGroups(gAga8Setup);
    SetIdealGasCoefficients(gAga8Setup);
    SetIdealCvFloors(gAga8Setup);
}
