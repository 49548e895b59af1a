// Behaviour of the 12-component AGA8 calculator: loading and lumping, caching, failures, traces
// and the per-cycle update of its two output nodes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

#include "Aga8Calculator12.h"
#include "HostTrace.h"
#include "HostTree.h"

namespace {

using Composition26 = std::array<double, Aga8Calculator12::kCompositionSize>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A natural gas with every one of the twelve components and the lumped ones (mol-%).
Composition26 NaturalGas() {
    // Only the twelve used components and the ones lumped into them are set; the contents add up
    // to 99.9.
    Composition26 c{};
    c[0] = 90.0;   // methane
    c[1] = 2.0;    // nitrogen
    c[2] = 1.5;    // carbon dioxide
    c[3] = 4.0;    // ethane
    c[4] = 1.0;    // propane
    c[7] = 0.5;    // hydrogen
    c[9] = 0.2;    // oxygen
    c[10] = 0.2;   // isobutane
    c[11] = 0.2;   // n-butane
    c[12] = 0.05;  // isopentane
    c[13] = 0.05;  // n-pentane
    c[14] = 0.05;  // n-hexane
    c[15] = 0.02;  // n-heptane
    c[16] = 0.01;  // n-octane
    c[19] = 0.05;  // helium
    c[20] = 0.07;  // argon
    return c;
}

class Calculator12 : public ::testing::Test {
  protected:
    void TearDown() override { host::resetTraceSettings(); }
    std::unique_ptr<Aga8Calculator12> calc = std::make_unique<Aga8Calculator12>();
};

TEST_F(Calculator12, OxygenAndArgonCountAsNitrogenHeavyAlkanesAsHexane) {
    Composition26 lumped = NaturalGas();
    Composition26 plain = lumped;
    // Oxygen and argon are folded into nitrogen, and heptane and octane into hexane, so plain is
    // what lumped should reduce to.
    plain[1] += plain[9] + plain[20];
    plain[9] = plain[20] = 0.0;
    plain[14] += plain[15] + plain[16];
    plain[15] = plain[16] = 0.0;
    double Z1 = 0.0, Z2 = 0.0;
    calc->setComposition(lumped.data());
    ASSERT_EQ(calc->solveDensity(60.0, 280.0, Z1), 1);
    const double M1 = calc->molarMass();
    calc->setComposition(plain.data());
    ASSERT_EQ(calc->solveDensity(60.0, 280.0, Z2), 1);
    // Equal to 1e-15 shows that the lumping adds the contents before any other calculation.
    EXPECT_NEAR(Z1, Z2, 1e-15);
    EXPECT_NEAR(calc->molarMass(), M1, 1e-12);
}

TEST_F(Calculator12, UnusedComponentsAreIgnoredNotRenormalised) {
    Composition26 gas = NaturalGas();
    gas[0] -= 6.0;
    // Water is not one of the used components, so moving 6 mol-% from methane to it only lowers
    // the used total.
    gas[5] = 6.0;  // water
    calc->setComposition(gas.data());
    const double M = calc->molarMass();
    gas[5] = 1.0;   // water
    gas[6] = 1.0;   // hydrogen sulfide
    gas[8] = 1.0;   // carbon monoxide
    gas[17] = 1.0;  // n-nonane
    gas[18] = 1.0;  // n-decane
    gas[22] = 1.0;  // benzene
    calc->setComposition(gas.data());
    // Changing only unused components is not a change, and the molar mass is identical because
    // nothing is renormalised.
    EXPECT_EQ(calc->compositionChanged(), 0);
    EXPECT_EQ(calc->molarMass(), M);
}

TEST_F(Calculator12, ImpossibleCompositionFailsUntilAUsableOneIsLoaded) {
    const Composition26 gas = NaturalGas();
    calc->setComposition(gas.data());
    double Zgood = 0.0;
    ASSERT_EQ(calc->solveDensity(60.0, 280.0, Zgood), 1);
    double D = 0.0, derivative = 0.0;
    calc->getResults(D, derivative);
    Composition26 negative = gas;
    // Adding 8 to methane and taking 8 from ethane keeps the total while making one content
    // negative.
    negative[0] += 8.0;
    negative[3] = -4.0;  // ethane
    Composition26 doubled = gas;
    for (double& v : doubled) {
        v *= 2.0;
    }
    Composition26 notANumber = gas;
    notANumber[5] = kNaN;  // even in a component the calculator does not use
    // Each bad gas must make solveDensity return 0 and write 1, and make properties return 0 with
    // its outputs untouched.
    for (const Composition26& bad : {negative, doubled, notANumber}) {
        calc->setComposition(bad.data());
        double Z = 0.5;
        EXPECT_EQ(calc->solveDensity(60.0, 280.0, Z), 0);
        EXPECT_EQ(Z, 1.0);
        double kappa = 7.0, w = 7.0;
        EXPECT_EQ(calc->properties(280.0, Zgood, D, derivative, kappa, w), 0);
        EXPECT_EQ(kappa, 7.0);
        // The good gas again counts as a change and gives its result again.
        calc->setComposition(gas.data());
        EXPECT_EQ(calc->compositionChanged(), 1);
        double Z2 = 0.0;
        ASSERT_EQ(calc->solveDensity(60.0, 280.0, Z2), 1);
        // After a rejected gas, the good one is loaded again and reproduces the earlier Z exactly.
        EXPECT_EQ(Z2, Zgood);
    }
}

TEST(Calculator12Construct, BuildsInTheGivenStorageOrInItsOwn) {
    const Composition26 gas = NaturalGas();
    void* storage = ::operator new(sizeof(Aga8Calculator12));
    // Construct with storage builds there; with nullptr it gives a separate object. Both must
    // solve the same gas to the same Z.
    Aga8Calculator12* inGiven = Aga8Calculator12::Construct(storage);
    EXPECT_EQ(static_cast<void*>(inGiven), storage);
    Aga8Calculator12* inOwn = Aga8Calculator12::Construct(nullptr);
    ASSERT_NE(inOwn, nullptr);
    EXPECT_NE(inOwn, inGiven);
    double Z1 = 0.0, Z2 = 0.0;
    inGiven->setComposition(gas.data());
    inOwn->setComposition(gas.data());
    ASSERT_EQ(inGiven->solveDensity(60.0, 280.0, Z1), 1);
    ASSERT_EQ(inOwn->solveDensity(60.0, 280.0, Z2), 1);
    EXPECT_EQ(Z1, Z2);
    // The calculator is trivially destructible: freeing the storage ends it.
    static_assert(std::is_trivially_destructible<Aga8Calculator12>::value, "");
    ::operator delete(storage);
    ::operator delete(inOwn);
}

TEST_F(Calculator12, SameCompositionRecomputedOnlyOnce) {
    // Trace level 7 turns on the traces counted below; each capture sees only what happens during
    // its lifetime.
    host::setTraceLevel(7);
    host::TraceCapture capture;
    const Composition26 gas = NaturalGas();
    calc->setComposition(gas.data());
    EXPECT_EQ(calc->compositionChanged(), 1);
    calc->setComposition(gas.data());
    EXPECT_EQ(calc->compositionChanged(), 0);
    // Loading the same gas twice traces each of the three recompute ids once, so the second load
    // does no work.
    EXPECT_EQ(capture.withId(0x40027).size(), 1u);
    EXPECT_EQ(capture.withId(0x40037).size(), 1u);
    EXPECT_EQ(capture.withId(0x40047).size(), 1u);
    EXPECT_DOUBLE_EQ(capture.withId(0x40027)[0].doubleArg(0), calc->sizeParameter());
    // Any single fraction makes a change, even one that keeps a weighted sum.
    Composition26 other = gas;
    // +0.01 methane and -0.01 ethane keep the total but still count as a change.
    other[0] += 0.01;
    other[3] -= 0.01;
    calc->setComposition(other.data());
    EXPECT_EQ(calc->compositionChanged(), 1);
}

TEST_F(Calculator12, SolveTraces) {
    host::setTraceLevel(7);
    host::TraceCapture capture;
    calc->setComposition(NaturalGas().data());
    double Z = 0.0;
    ASSERT_EQ(calc->solveDensity(60.0, 280.0, Z), 1);
    const auto solve = capture.withId(0x40007);
    ASSERT_EQ(solve.size(), 1u);
    // The solve trace carries the pressure divided by 10: 60 gives 6.0.
    EXPECT_DOUBLE_EQ(solve[0].doubleArg(0), 6.0);
    EXPECT_EQ(solve[0].doubleArg(1), 280.0);
    const auto converged = capture.withId(0x40067);
    ASSERT_EQ(converged.size(), 1u);
    double D = 0.0, derivative = 0.0;
    calc->getResults(D, derivative);
    EXPECT_EQ(converged[0].doubleArg(0), D);
    // The converged trace carries the density and an iteration count between 1 and 10.
    EXPECT_GE(converged[0].intArg(1), 1);
    EXPECT_LE(converged[0].intArg(1), 10);
    const auto solved = capture.withId(0x40017);
    ASSERT_EQ(solved.size(), 1u);
    EXPECT_EQ(solved[0].doubleArg(0), Z);
    EXPECT_DOUBLE_EQ(solved[0].doubleArg(1), Z - 1.0);
    EXPECT_EQ(solved[0].doubleArg(2), derivative);
    // On success the giving-up trace never appears.
    EXPECT_FALSE(capture.contains(0x40057));
}

TEST_F(Calculator12, FailedSolvesGiveOneAndTraceGivingUp) {
    host::setTraceLevel(7);
    Composition26 methane{};
    methane[0] = 100.0;
    Composition26 ethane{};
    ethane[3] = 100.0;
    struct Case {
        const Composition26 gas;
        double p, T;
    };
    // Ethane at -120 degC and 50 bar: no root of the isotherm is a fluid's.
    for (const Case& c : {Case{methane, 0.0, 273.15}, Case{methane, -1.0, 273.15},
                          Case{methane, kNaN, 273.15}, Case{methane, 60.0, 0.0},
                          Case{ethane, 50.0, 153.15}, Case{Composition26{}, 60.0, 273.15}}) {
        // A new capture for each case, so contains() looks only at that case's traces.
        host::TraceCapture capture;
        calc->setComposition(c.gas.data());
        double Z = 0.5;
        // Zero, negative and NaN pressure, zero temperature, ethane at 153.15 K and 50 bar, and an
        // empty composition must all fail with Z = 1 and the giving-up trace, and without the
        // solved trace.
        EXPECT_EQ(calc->solveDensity(c.p, c.T, Z), 0) << c.p << " " << c.T;
        EXPECT_EQ(Z, 1.0);
        EXPECT_TRUE(capture.contains(0x40057));
        EXPECT_FALSE(capture.contains(0x40017));
    }
}

// Below -130 degC, the lower end of the equation's range of application, no Z (without the
// bound 1.0079 at 90 K and 0.011 bar, a dilute gas that cold having Z below 1); at the bound a
// dilute gas solves.
TEST_F(Calculator12, TemperatureBelowTheRangeOfApplicationFails) {
    calc->setComposition(NaturalGas().data());
    // 143.14 K sits just below the lowest temperature that solveDensity accepts.
    for (const double T : {1.15, 5.0, 20.0, 90.0, 143.14}) {
        double Z = 0.5;
        EXPECT_EQ(calc->solveDensity(0.011, T, Z), 0) << T;
        EXPECT_EQ(Z, 1.0);
    }
    double Z = 0.5;
    // At the lowest temperature, 1 bar is dilute enough to solve, with Z between 0.9 and 1.
    ASSERT_EQ(calc->solveDensity(1.0, kAga8LowestTemperature, Z), 1);
    EXPECT_GT(Z, 0.9);
    EXPECT_LT(Z, 1.0);
}

TEST_F(Calculator12, PropertiesRejectImpossibleInputs) {
    calc->setComposition(NaturalGas().data());
    double Z = 0.0;
    ASSERT_EQ(calc->solveDensity(60.0, 280.0, Z), 1);
    double D = 0.0, derivative = 0.0;
    calc->getResults(D, derivative);
    // -0.0 equals zero and NaN fails every comparison; both must be rejected with kappa and w
    // unchanged.
    for (const double T : {0.0, -0.0, -5.0, kNaN}) {
        double kappa = 7.0, w = 7.0;
        EXPECT_EQ(calc->properties(T, Z, D, derivative, kappa, w), 0);
        EXPECT_EQ(kappa, 7.0);
        EXPECT_EQ(w, 7.0);
    }
    for (const double z : {0.0, -0.0, -1.0, kNaN}) {
        double kappa = 7.0, w = 7.0;
        EXPECT_EQ(calc->properties(280.0, z, D, derivative, kappa, w), 0);
        EXPECT_EQ(kappa, 7.0);
    }
    // No composition loaded: M is 0.
    Aga8Calculator12 fresh;
    double kappa = 7.0, w = 7.0;
    // A fresh calculator with no composition must fail properties even with plausible T and Z.
    EXPECT_EQ(fresh.properties(280.0, 0.9, D, derivative, kappa, w), 0);
}

// ----- per-cycle update on a parameter tree -----

constexpr const char* kTreeModel = R"({
  "name": "Calc12",
  "root": { "children": [
    { "index": 4, "name": "Aga8Calc12", "children": [
      { "name": "Z", "kind": "double", "value": 7, "status": 2 },
      { "name": "Rho", "kind": "double", "value": 7, "status": 2 } ] } ] } })";

// The tree's Z and Rho nodes start at value 7 and status 2, so a test can tell whether update
// wrote them.
class Calculator12Update : public Calculator12 {
  protected:
    std::unique_ptr<host::HostTree> tree = host::HostTree::fromJson(kTreeModel);
    FbDoNode node() const { return tree->find("Aga8Calc12"); }
};

TEST_F(Calculator12Update, WritesZAndDensity) {
    const Composition26 gas = NaturalGas();
    calc->update(gas.data(), 1.01325, 273.15, node(), 0);
    const double Z = tree->doubleValue("Aga8Calc12.Z");
    const double rho = tree->doubleValue("Aga8Calc12.Rho");
    // Status 0 on both nodes marks a good result.
    EXPECT_EQ(tree->status("Aga8Calc12.Z"), 0u);
    EXPECT_EQ(tree->status("Aga8Calc12.Rho"), 0u);
    // rho = p M / (Z R T) in kg/m3, to the solve's pressure tolerance of 1e-6 (relative).
    const double expected = 101325.0 * calc->molarMass() / (Z * 8.31451 * 273.15) / 1000.0;
    // Checks Rho against p*M/(Z*R*T) at normal conditions, which is slightly below 1 for this gas.
    EXPECT_NEAR(rho, expected, 1e-6 * expected);
    EXPECT_GT(Z, 0.99);
    EXPECT_LT(Z, 1.0);
}

TEST_F(Calculator12Update, BadInputMarksBothResults) {
    const Composition26 gas = NaturalGas();
    // With the bad flag set, Z is still computed (below 1), but both nodes carry status 0x400.
    calc->update(gas.data(), 1.01325, 273.15, node(), 1);
    EXPECT_EQ(tree->status("Aga8Calc12.Z"), 0x400u);
    EXPECT_EQ(tree->status("Aga8Calc12.Rho"), 0x400u);
    EXPECT_LT(tree->doubleValue("Aga8Calc12.Z"), 1.0);
}

TEST_F(Calculator12Update, FailedSolveWritesOneAndZeroWithInvalidBitOnce) {
    const Composition26 gas = NaturalGas();
    for (uint8_t bad : {0, 1}) {
        // Zero pressure fails the solve with the bad flag off or on, and each time writes Z = 1
        // and Rho = 0.
        calc->update(gas.data(), 0.0, 273.15, node(), bad);
        EXPECT_EQ(tree->doubleValue("Aga8Calc12.Z"), 1.0);
        EXPECT_EQ(tree->doubleValue("Aga8Calc12.Rho"), 0.0);
        // Bits are combined, never added: 0x400 | 0x400 stays 0x400.
        EXPECT_EQ(tree->status("Aga8Calc12.Z"), 0x400u);
        EXPECT_EQ(tree->status("Aga8Calc12.Rho"), 0x400u);
    }
}

TEST_F(Calculator12Update, WithoutNodeOnlyLoadsTheComposition) {
    const Composition26 gas = NaturalGas();
    // With no node only the composition is loaded, so the tree keeps 7 and status 2.
    calc->update(gas.data(), 60.0, 273.15, nullptr, 0);
    EXPECT_EQ(calc->compositionChanged(), 1);
    EXPECT_GT(calc->molarMass(), 16.0);
    EXPECT_EQ(tree->doubleValue("Aga8Calc12.Z"), 7.0);
    EXPECT_EQ(tree->status("Aga8Calc12.Z"), 2u);
    // Without a composition nothing happens at all.
    calc->update(nullptr, 60.0, 273.15, node(), 0);
    EXPECT_EQ(tree->doubleValue("Aga8Calc12.Z"), 7.0);
}

}  // namespace
