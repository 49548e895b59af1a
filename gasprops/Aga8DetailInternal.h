// Internals of the AGA8-92 DETAIL method shared by its source files: the set-up tables that
// Aga8Setup fills once and the steps of Aga8ZDensity.
#pragma once

#include <cstdint>

#include "Aga8Detail.h"

// Index of term 13, the first term with a C*_n coefficient (terms 13 to 18 also have a B part).
inline constexpr int kAga8FirstCTerm = 12;
inline constexpr int kAga8DensityExponentials = 5;  // exponents k_n: 0 (none) to 4

// Read-only after Aga8Setup. Pair tables are indexed (i, j); only i <= j is read.
struct Aga8SetupTables {
    double Estar[kAga8Components][kAga8Components];
    double U[kAga8Components][kAga8Components];
    double K[kAga8Components][kAga8Components];
    double Gstar[kAga8Components][kAga8Components];
    double KiKj15[kAga8Components][kAga8Components];      // (K_i K_j)^1.5
    double QiQj[kAga8Components][kAga8Components];        // Q_i Q_j, 0 without quadrupoles
    double Kpair[kAga8Components][kAga8Components];       // 2 (K_ij^5 - 1)(K_i K_j)^2.5
    double Upair[kAga8Components][kAga8Components];       // 2 (U_ij^5 - 1)(E_i E_j)^2.5
    double Gij[kAga8Components][kAga8Components];         // G*_ij (G_i + G_j) / 2
    double Gpair[kAga8Components][kAga8Components];       // (G*_ij - 1)(G_i + G_j)
    uint8_t KpairFlag[kAga8Components][kAga8Components];  // K_ij != 1
    uint8_t UpairFlag[kAga8Components][kAga8Components];  // U_ij != 1
    uint8_t GpairFlag[kAga8Components][kAga8Components];  // G*_ij != 1
    double Eu[kAga8Components][kAga8Components][kAga8VirialTerms];  // E_ij^u_n
    // Pair value of the second-virial term n before the mole-fraction weight and a_n:
    // (K_i K_j)^1.5 times S_i S_j, Q_i Q_j, G_ij as switched and E_ij^u_n; 0 where the term does
    // not apply to the pair (a switched-on W, F, S or Q term needs both components to carry it).
    double pairVirial[kAga8Components][kAga8Components][kAga8VirialTerms];
    double Ei25[kAga8Components];           // E_i^2.5
    double Ki25[kAga8Components];           // K_i^2.5
    int16_t twoU[kAga8Terms];               // 2 u_n: index into the tables of half powers
    double temperatureWeight2[kAga8Terms];  // u_n (u_n - 1)
    // Terms 13 to 58 grouped by their density exponents (b_n, k_n): at a fixed temperature the
    // density function of a group is one term with the summed coefficient. The groups are ordered
    // by k, then b: groups groupFirstOfK[k] to groupFirstOfK[k + 1] - 1 share exp(-D^k).
    int densityGroupCount;
    int groupFirstOfK[kAga8DensityExponentials + 1];
    int8_t densityGroupOfTerm[kAga8Terms];
    int8_t groupB[kAga8Terms];
    int8_t groupK[kAga8Terms];
    double groupBValue[kAga8Terms];  // groupB and groupK as doubles, for the density functions
    double groupKValue[kAga8Terms];
    double groupKSquared[kAga8Terms];
    // Per group, a bound of |e^2 - e - k^2 rho^k| with e = b - k rho^k up to the reduced density
    // kAga8BoundedReducedDensity: the factor of the group's term in D^2 d2(ar/RT)/dD2.
    double groupSecondFactorBound[kAga8Terms];
    // Per component, its ideal-gas Cv at kAga8LowestTemperature, J/(mol K): the lowest it has in
    // the range, as every component's rises with the temperature.
    double idealCvFloor[kAga8Components];
    // The terms 13 to 58 listed group by group, each group's in ascending n: the terms of group g
    // are termsByGroup[groupTermsEnd[g - 1]] to termsByGroup[groupTermsEnd[g] - 1] (from 0 for
    // g = 0).
    int8_t termsByGroup[kAga8Terms];
    int8_t groupTermsEnd[kAga8Terms];
    // Ideal-gas coefficients, adjusted: n0_1 - ln(d0), n0_3 - 1; theta_4..theta_7 in K.
    double idealN0[kAga8Components][7];
    double idealTheta[kAga8Components][4];
};

extern Aga8SetupTables gAga8Setup;

// The temperature-dependent coefficients of one solve, summed per density group: everything the
// density functions need at a fixed temperature and composition.
struct Aga8DensityTerms {
    double B;                  // second virial coefficient, dm3/mol
    double K3;                 // K^3
    double sumCt13to18;        // sum of C*_n for n = 13 to 18 (their linear virial counterparts)
    double group[kAga8Terms];  // summed C*_n per density group
};

// A density D (mol/dm3), its reduced density rho = K^3 D, rho^0 to rho^9 and exp(-rho^k) for k = 0
// (1: no exponential) to 4: what every density function at D evaluates first.
struct Aga8DensityPowers {
    double D;
    double rho;
    double pow[kAga8DensityPowers];
    double expK[kAga8DensityExponentials];
};

Aga8DensityPowers Aga8PowersAt(double K3, double D);
// The same into `powers`, in place.
void Aga8FillPowers(double K3, double D, Aga8DensityPowers& powers);
// The same with exp(-rho^k), k = 1 to 4, taken from `expNeg1to4` (the scan's table at D's grid
// point) rather than computed.
void Aga8FillPowers(double K3, double D, const double* expNeg1to4, Aga8DensityPowers& powers);

// The state's grouped temperature terms (B, K3, groupCt, sumCt13to18) for the density functions.
void Aga8DensityTermsOf(const Aga8State& state, Aga8DensityTerms& terms);

// Z of the compressibility equation at D (mol/dm3), or at the density of `powers`.
double Aga8ZAtDensity(const Aga8DensityTerms& terms, double D);
double Aga8ZAtDensity(const Aga8DensityTerms& terms, const Aga8DensityPowers& powers);

// Reduced density derivatives of ar / (R T) at D (or at the density of `powers`): D d/dD and
// D^2 d2/dD2.
void Aga8DensityDerivatives(const Aga8DensityTerms& terms, double D, double& first, double& second);
void Aga8DensityDerivatives(const Aga8DensityTerms& terms, const Aga8DensityPowers& powers,
                            double& first, double& second);

// ar / (R T) at D (mol/dm3).
double Aga8ReducedHelmholtz(const Aga8DensityTerms& terms, double D);

// Derivatives of ar / (R T) at one density, summed over the terms: first = D d/dD,
// second = D^2 d2/dD2 (Aga8DensityDerivatives), temperatureSecond = the sum of the terms weighted
// by u_n (u_n - 1), so that T d2ar/dT2 = R temperatureSecond.
struct Aga8ReducedDerivatives {
    double first;
    double second;
    double temperatureSecond;
};

// The three at the density of `powers`, from the grouped terms and the state's weighted
// temperature terms (Aga8TemperatureSecondTerms); Z is the compressibility equation's value at
// that density (Aga8ZAtDensity), whose excess over 1 is the first derivative.
void Aga8RootDerivatives(const Aga8State& state, const Aga8DensityTerms& terms,
                         const Aga8DensityPowers& powers, double Z, Aga8ReducedDerivatives& out);

// Composition-dependent terms of `composition` (21 values, mol-%) into the state (x, M, K3, Bs,
// Cs). Returns 1 on success, 0 for a negative or non-finite value, a sum outside 80 to 120 mol-%
// or mixture size/energy parameters that are not positive.
int Aga8MixTerms(const double* composition, Aga8State& state);

// Temperature terms: (sqrt T)^k when temperatureChanged; Ct, B and the bounds of a root's values
// (residualCvBound, secondBound) when either flag is set.
void Aga8TemperatureTerms(double T, Aga8State& state, bool compositionChanged,
                          bool temperatureChanged);

// The temperature terms weighted by u_n (u_n - 1) (groupT2, virialT2, BT2), formed from the
// stored temperature terms when the state does not hold them yet.
void Aga8TemperatureSecondTerms(Aga8State& state);

// Aga8BoundedRoot of a root at the density of `powers` with Z, the compressibility equation's
// value there, from the state's bounds.
Aga8BoundedRoot Aga8BoundsAt(const Aga8State& state, const Aga8DensityPowers& powers, double Z);

// Solve mode 0: Z at p (bar) and T (K) from the compressibility equation with a bracketing root
// search on density. status: iterations used (> 0) on success, <= 0 on failure (Z 1.0). powers
// receives those of the root's density.
double Aga8DensityBracketed(double p, double T, const Aga8DensityTerms& terms, int& status,
                            Aga8DensityPowers& powers);

// Solve mode 1: Z at p (bar) and T (K) by Newton's method on ln(1/D) with the Helmholtz form;
// D receives the converged molar density (mol/dm3). status as for Aga8DensityBracketed; powers
// receives those of the last density evaluated, the root's within the iteration's tolerance.
double Aga8Density(double p, double T, double& D, const Aga8DensityTerms& terms, int& status,
                   Aga8DensityPowers& powers);

// Residual Helmholtz energy ar(T, D) of the DETAIL equation and its derivatives, ar[i][j] with i
// the order of the temperature and j of the density derivative: ar[0][0] (J/mol),
// ar[0][1] = D dar/dD, ar[0][2] = D^2 d2ar/dD2 (J/mol), ar[1][0] = T dar/dT (J/mol),
// ar[1][1] = D d2ar/dDdT, ar[2][0] = T d2ar/dT2 (J/(mol K)). maxTemperatureOrder 0 uses the
// state's B and Ct; 1 or 2 needs tPowNegU[n] = T^-u_n for the 58 terms.
void Aga8ResidualHelmholtz(const Aga8State& state, double T, double D, const double* tPowNegU,
                           int maxTemperatureOrder, double (&ar)[4][4]);

// Pressure (kPa), dP/dD (kPa dm3/mol) and Z at T (K) and D (mol/dm3), from the state's
// temperature terms (or from terms grouped once per solve).
void Aga8Pressure(const Aga8State& state, double T, double D, double& P, double& dPdD, double& Z);
void Aga8Pressure(const Aga8DensityTerms& terms, double T, double D, double& P, double& dPdD,
                  double& Z);
void Aga8PressureAt(const Aga8DensityTerms& terms, double T, const Aga8DensityPowers& powers,
                    double& P, double& dPdD, double& Z);

// Ideal-gas Cv (J/(mol K)) at T (K) of the mole fractions x, from the GERG-2008 ideal part.
double Aga8IdealCv(double T, const double* x);

// The values of a root: Z, dP/dD (kPa dm3/mol), Cv and Cp (J/(mol K)) and the squared speed of
// sound (m2/s2), at T (K) and D (mol/dm3) with tPowNegU[n] = T^-u_n and the ideal-gas Cv.
struct Aga8RootValues {
    double Z;
    double dPdD;
    double Cv;
    double Cp;
    double W2;
};
Aga8RootValues Aga8EvaluateRoot(const Aga8State& state, double T, double D, const double* tPowNegU,
                                double idealCv);

// IsAga8FluidState at the density of `powers` (with Z, the compressibility equation's value
// there) or at D (mol/dm3), at the state's temperature T, from its temperature terms (and the
// same grouped); forms the state's idealCv at T where the decision needs it.
bool Aga8IsFluidRoot(Aga8State& state, const Aga8DensityTerms& terms, double T,
                     const Aga8DensityPowers& powers, double Z);
bool Aga8IsFluidRoot(Aga8State& state, const Aga8DensityTerms& terms, double T, double D);

// Whether the isotherm at the state's temperature T (K) has a single root
// (IsAga8SingleRootIsotherm).
bool Aga8HasSingleRoot(const Aga8State& state, double T);

// The stable phase at p (bar) and T (K): of the roots up to the reduced density
// kAga8ScanReducedDensity that are a fluid's state (Aga8IsFluidRoot), the one of lowest Gibbs
// energy, with its Z; false when there is none.
bool Aga8StablePhaseRoot(Aga8State& state, const Aga8DensityTerms& terms, double p, double T,
                         double& D, double& Z);

// Stores the outcome: failed flag, Z 1.0 after a failure, *zOut when given. Returns failed.
uint8_t Aga8FinishResult(Aga8State& state, uint8_t failed, double* zOut);
