// A plain evaluation of the AGA8-92 DETAIL equation for the tests, written from the equation of
// AGA Report No. 8 and its coefficient tables alone: no grouping of terms, no cached powers,
// temperature derivatives by central differences, and every root of an isotherm by a density
// scan. It shares no code with the library's solvers, so that it can judge their results.
#pragma once

#include <array>
#include <vector>

struct Aga8DetailTerm;

class IndependentDetail {
  public:
    // composition: 21 values in mol-% (AGA8 order), normalised here.
    explicit IndependentDetail(const std::array<double, 21>& composition);

    // A root of the pressure equation at one state and what it is judged by.
    struct Root {
        double D;  // mol/dm3
        double Z;
        double dPdD;  // J/mol (kPa dm3/mol)
        double Cv;    // J/(mol K)
        double idealCv;
        double CpCv;
        double W2;     // m2/s2
        double gibbs;  // molar Gibbs energy over RT, up to a constant of p and T
        bool stable;   // by the test's own reading of a fluid's state
    };

    double Z(double T, double D) const;
    double pressure(double T, double D) const;  // kPa
    Root evaluate(double T, double D) const;
    // Every root at p (bar) and T (K) with D up to reduced density 6, ascending.
    std::vector<Root> roots(double p, double T) const;
    // The stable ones only.
    std::vector<Root> stableRoots(double p, double T) const;
    // The stable phase: of the stable roots, the one of lowest Gibbs energy; false when none.
    bool stablePhase(double p, double T, Root& root) const;
    double molarMass() const { return M_; }
    double energyParameter() const { return U_; }  // mixture U, K
    double sizeCubed() const { return K3_; }       // mixture K^3, (dm3/mol)

  private:
    double secondVirial(double T) const;  // B, dm3/mol
    // C*_n of term t at T.
    double coefficientC(const Aga8DetailTerm& t, double T) const;
    double alpha(double T, double D) const;  // ar / (R T)
    double idealCv(double T) const;

    // The isotherm's pressures at the scan densities, kept for the temperature it was taken at.
    mutable double isothermT_ = 0.0;
    mutable std::vector<double> isotherm_;

    std::array<double, 21> x_{};
    double M_ = 0.0;
    double K3_ = 0.0;
    double U_ = 0.0;
    double G_ = 0.0;
    double Q2_ = 0.0;
    double F_ = 0.0;
    double S_[18] = {};  // a_n-free second-virial sums: sum x_i x_j E_ij^u (K_i K_j)^1.5 B*_nij
};
