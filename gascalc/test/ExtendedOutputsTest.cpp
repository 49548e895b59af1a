// The extended values at the measuring state (speed of sound, isentropic exponent, cp/cv) by
// the method family of "CalcMethod", with their status words.
#include <cmath>

#include "CalcFixture.h"
#include "IndependentDetail.h"
#include "StatusBits.h"

namespace {

using calorant_test::CalcFixture;
using calorant_test::ValidationGas1;

class ExtendedOutputsTest : public CalcFixture {
  protected:
    // Gas 1 at 60 bar and 290 K; source and result at 20 degC and 1.01325 bar (set 4), the
    // base state of the SGERG-88 form on the base density, whose density is imported as the
    // ISO 6976 step computes it.
    void startGas1(const std::string& taste) {
        startCalc(taste, [](nlohmann::json& model) {
            calorant_test::modelNode(model, {7, 0})["value"] = 4;
            calorant_test::modelNode(model, {10, 0})["value"] = 4;
        });
        setAnalysis(ValidationGas1());
        setMeasuring(60.0, 16.85);
        cycle();
        setInput("Source.Rhob.rhob_imp", value("Source.Iso6976.rhob"));
        tree().setSelectedChoice("ExtendedOutput", 1);
        tree().markChanged();
        tree().deliverChanges();
    }
    double speedOfSound() { return value("ExtendedOutput.On.SpeedOfSound"); }
    double kappa() { return value("ExtendedOutput.On.Kappa"); }
    double cpcv() { return value("ExtendedOutput.On.CpCv"); }
    std::vector<uint32_t> statuses() {
        return {statusOf("ExtendedOutput.On.SpeedOfSound"), statusOf("ExtendedOutput.On.Kappa"),
                statusOf("ExtendedOutput.On.CpCv")};
    }
};

TEST_F(ExtendedOutputsTest, BothDetailStructuresAndTheCalculatorAgree) {
    startGas1("Default");
    setMethods(3, 2);  // DETAIL thermodynamic properties
    cycle();
    EXPECT_EQ(statuses(), std::vector<uint32_t>(3, 0u));
    const double w = speedOfSound();
    const double k = kappa();
    const double ratio = cpcv();
    // Natural gas at 60 bar and 17 degC: about 400 m/s, kappa about 1.3 and above 1.
    EXPECT_GT(w, 350.0);
    EXPECT_LT(w, 450.0);
    EXPECT_GT(ratio, k);
    // The 1994 report structure with the AGA Report No. 10 properties: the same equation.
    setMethods(2, 1);
    cycle();
    EXPECT_EQ(statuses(), std::vector<uint32_t>(3, 0u));
    EXPECT_NEAR(speedOfSound(), w, 0.05);
    EXPECT_NEAR(kappa(), k, 1e-4);
    EXPECT_NEAR(cpcv(), ratio, 1e-4);
    // The 12-component calculator, from the measuring state's own solve.
    setMethods(19, 18);
    cycle();
    EXPECT_NEAR(speedOfSound(), w, 0.5);
    EXPECT_NEAR(kappa(), k, 2e-3);
    EXPECT_EQ(statuses(), (std::vector<uint32_t>{0u, 0u, status::kNotInUse}));
    // And with its own solve when the measuring state uses another method.
    setMethods(19, 1);
    cycle();
    EXPECT_NEAR(speedOfSound(), w, 0.5);
    // SGERG-88 correlations: isentropic exponent and speed of sound within 2 %.
    setMethods(18, 17);
    cycle();
    EXPECT_NEAR(speedOfSound(), w, 0.02 * w);
    EXPECT_NEAR(kappa(), k, 0.02 * k);
    EXPECT_EQ(statuses(), (std::vector<uint32_t>{0u, 0u, status::kNotInUse}));
}

TEST_F(ExtendedOutputsTest, SgergValuesDoNotDependOnTheResultSet) {
    // The SGERG-88 correlations take the base density at 20 degC whatever set the results are
    // published at: at 0 and 15 degC they give what they give at 20 degC (only the fixed factors
    // of the density conversion lie between) and stay within 2 % of DETAIL.
    startGas1("Default");
    setMethods(3, 2);
    cycle();
    const double w = speedOfSound();
    const double k = kappa();
    for (const int32_t measCalcMethod : {17, 1}) {
        setMethods(18, measCalcMethod);
        cycle();
        const double w20 = speedOfSound();
        const double k20 = kappa();
        for (const uint32_t set : {1u, 3u}) {
            SCOPED_TRACE(testing::Message()
                         << "MeasCalcMethod " << measCalcMethod << ", set " << set);
            changeCode("Base1.RefCond", set);
            cycle();
            EXPECT_NEAR(speedOfSound(), w20, 0.1);
            EXPECT_NEAR(kappa(), k20, 1e-4);
            EXPECT_NEAR(speedOfSound(), w, 0.02 * w);
            EXPECT_NEAR(kappa(), k, 0.02 * k);
            EXPECT_EQ(statuses(), (std::vector<uint32_t>{0u, 0u, status::kNotInUse}));
        }
        changeCode("Base1.RefCond", 4);
    }
}

TEST_F(ExtendedOutputsTest, SgergValuesAreInvalidWhenAnInputIsUnusable) {
    // Inputs of the base-density form: the base density, CO2 and N2. Whichever method gives Zm
    // (the form itself by MeasCalcMethod 17, or DETAIL), an unusable one fails both values.
    const struct {
        const char* name;
        const char* path;
        uint32_t status;
    } cases[] = {
        {"base density out of service", "Source.Rhob.rhob_imp", 0x8},
        {"base density INIT", "Source.Rhob.rhob_imp", status::kInit},
        {"N2 INIT", "Comp.N2.Imp", status::kInit},
        {"CO2 out of order", "Comp.CO2.Imp", 0x80},
    };
    startGas1("Default");
    for (const int32_t measCalcMethod : {17, 1}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << "MeasCalcMethod " << measCalcMethod << ", " << c.name);
            setMethods(18, measCalcMethod);
            const double good = value(c.path);
            cycle();
            EXPECT_EQ(statuses(), (std::vector<uint32_t>{0u, 0u, status::kNotInUse}));
            setInput(c.path, good, c.status);
            cycle();
            EXPECT_EQ(statuses(), (std::vector<uint32_t>{status::kInvalid, status::kInvalid,
                                                         status::kNotInUse}));
            setInput(c.path, good);
        }
    }
    // The base density out of use fails them too.
    setMethods(18, 1);
    setInUse("Source.Rhob.rhob_imp", false);
    cycle();
    EXPECT_EQ(statuses(),
              (std::vector<uint32_t>{status::kInvalid, status::kInvalid, status::kNotInUse}));
}

TEST_F(ExtendedOutputsTest, SgergValuesAreInvalidWhenCO2OrN2AloneIsNotUsable) {
    // A component out of use, or one outside the AGA8 ranges while the range check is on, marks
    // that component's output alone: the rest of the analysis stays good. With Zm by DETAIL
    // nothing else reaches the SGERG-88 values, so they fail by that component's mark alone.
    const struct {
        const char* name;
        const char* component;
        bool outOfUse;  // else 22 mol-% with the range check on (AGA8 allows at most 20)
    } cases[] = {
        {"N2 out of use", "N2", true},
        {"CO2 out of use", "CO2", true},
        {"N2 outside the AGA8 range", "N2", false},
        {"CO2 outside the AGA8 range", "CO2", false},
    };
    const std::vector<uint32_t> good{0u, 0u, status::kNotInUse};
    const std::vector<uint32_t> failed{status::kInvalid, status::kInvalid, status::kNotInUse};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetCalorantRun();
        host::dropAddressSpaceTree();
        startGas1("Default");
        setMethods(18, 1);
        const std::string path = std::string("Comp.") + c.component + ".Imp";
        if (!c.outOfUse) {
            setAnalysis({{"CH4", 78.0}, {c.component, 22.0}});
            cycle();
            setInput("Source.Rhob.rhob_imp", value("Source.Iso6976.rhob"));
        }
        cycle();
        EXPECT_EQ(statuses(), good);
        if (c.outOfUse) {
            setInUse(path, false);
        } else {
            change("8.CalcMethodOption", 1);
            cycle();  // the range flags reach the analysis a cycle later
        }
        cycle();
        const std::string output = std::string("Comp.Exp") + c.component;
        EXPECT_EQ(statusOf(output), c.outOfUse ? status::kNotInUse : status::kInvalid);
        EXPECT_EQ(statusOf("Comp.ExpCH4"), 0u);
        EXPECT_EQ(statuses(), failed);
    }
}

TEST_F(ExtendedOutputsTest, MethodsWithoutExtendedValuesKeepTheLastOnesNotInUse) {
    startGas1("BM1");
    setMethods(3, 2);
    cycle();
    const double w = speedOfSound();
    ASSERT_GT(w, 0.0);
    setMethods(5, 4);
    cycle();
    EXPECT_EQ(speedOfSound(), w);
    EXPECT_EQ(statuses(), std::vector<uint32_t>(3, status::kNotInUse));
    // A bad measuring pressure marks all three: they are the values of that state.
    setMethods(3, 2);
    setInput("MeasCond.p_imp", 60.0, status::kInit);
    cycle();
    EXPECT_EQ(statuses(), std::vector<uint32_t>(3, status::kInvalid));
    // A bad analysis marks all three.
    setInput("MeasCond.p_imp", 60.0);
    setComponent("N2", 0.3, status::kInit);
    cycle();
    EXPECT_EQ(statuses(), std::vector<uint32_t>(3, status::kInvalid));
}

TEST_F(ExtendedOutputsTest, NothingWithoutTheNode) {
    startCalc("Default");
    setAnalysis(ValidationGas1());
    setMethods(3, 2);
    cycle();
    EXPECT_EQ(calcBlock.optionalOutputs.extendedOutput, nullptr);
    EXPECT_EQ(calcBlock.extended.values.value[0], 0.0);
    EXPECT_EQ(calcBlock.extended.aga8.valid, 0);
}

}  // namespace

namespace {

// The extended values are those of the root Zm reports: where DETAIL fails on Zm (gas 1 at
// -95 degC and 40 bar, where no root is a fluid's) all three are marked under both forms; gas 1 at
// 0 degC and 925 bar, beyond solve mode 0's bracket, has the same root in both solve modes and the
// values of that root.
TEST_F(ExtendedOutputsTest, TheExtendedValuesAreThoseOfTheRootOfZm) {
    startGas1("Default");
    setMeasuring(40.0, -95.0);
    for (const int32_t calcMethod : {2, 3}) {
        for (const int32_t measCalcMethod : {1, 2}) {
            setMethods(calcMethod, measCalcMethod);
            cycle();
            EXPECT_EQ(statusOf("MeasCond.Zm"), status::kInvalid);
            EXPECT_EQ(statuses(), std::vector<uint32_t>(3, status::kInvalid)) << calcMethod;
        }
    }
    // Independent evaluation at the root D 21.7228 mol/dm3: w 1274.11 m/s, cp/cv 1.5312.
    setMeasuring(925.0, 0.0);
    for (const int32_t calcMethod : {3, 2}) {
        for (const int32_t measCalcMethod : {1, 2}) {
            setMethods(calcMethod, measCalcMethod);
            cycle();
            EXPECT_NEAR(value("MeasCond.Zm"), 1.874942068, 2e-9);
            EXPECT_EQ(statusOf("MeasCond.Zm"), 0u);
            EXPECT_EQ(statuses(), std::vector<uint32_t>(3, 0u)) << calcMethod;
            EXPECT_NEAR(speedOfSound(), 1274.11, 0.02) << calcMethod;
            EXPECT_NEAR(cpcv(), 1.5312, 1e-4) << calcMethod;
        }
    }
}

// A heavy gas at 26.85 degC and 1400 bar: the Helmholtz form gives the equation's speed of sound
// (independent evaluation: 1871.61 m/s); the 1994 structure's quadrature does not resolve cv
// there (it would give 2927 m/s), so its three values are marked.
TEST_F(ExtendedOutputsTest, FormsAgreeWithTheEquationOrTheOneThatCannotIsMarked) {
    startGas1("Default");
    setAnalysis({{"C2H6", 78.0}, {"C3H8", 12.0}, {"nC4H10", 6.0}, {"nC5H12", 4.0}});
    setMeasuring(1400.0, 26.85);
    setMethods(3, 2);
    cycle();
    EXPECT_NEAR(value("MeasCond.Zm"), 3.19636, 5e-6);
    EXPECT_EQ(statuses(), std::vector<uint32_t>(3, 0u));
    EXPECT_NEAR(speedOfSound(), 1871.61, 0.02);
    setMethods(2, 2);
    cycle();
    EXPECT_EQ(statuses(), std::vector<uint32_t>(3, status::kInvalid));
}

// A measuring temperature that is not usable (a fault bit, or below 1 K and taken as 0 degC)
// marks all three: they are the values of that state, under both forms, also where Zm comes
// from another method (here the 12-component calculator) and is no root they are judged by.
TEST_F(ExtendedOutputsTest, AFlaggedMeasuringStateMarksAllThree) {
    startGas1("Default");
    for (const int32_t calcMethod : {2, 3}) {
        for (const int32_t measCalcMethod : {2, 18}) {
            SCOPED_TRACE(std::to_string(calcMethod) + " / " + std::to_string(measCalcMethod));
            setMethods(calcMethod, measCalcMethod);
            setMeasuring(60.0, 16.85);
            cycle();
            EXPECT_EQ(statuses(), std::vector<uint32_t>(3, 0u));
            setInput("MeasCond.t_imp", 16.85, status::kInvalid);
            cycle();
            EXPECT_EQ(statuses(), std::vector<uint32_t>(3, status::kInvalid));
            setMeasuring(60.0, -272.5);
            cycle();
            EXPECT_EQ(statuses(), std::vector<uint32_t>(3, status::kInvalid));
        }
    }
}

// A measuring state marked only for its inputs (the pressure import out of service, 0x8) keeps
// its values, marked, as Zm does (0.880062 of gas 1 at 60 bar and 290 K), under every method
// family, already in the first cycle that computes them. Independent evaluation of the equation:
// 415.0426 m/s, kappa 1.364077, cp/cv 1.535410.
TEST_F(ExtendedOutputsTest, AStateMarkedForItsInputsKeepsItsValues) {
    const struct {
        int32_t calcMethod;
        int32_t measCalcMethod;
        double wTolerance;      // m/s
        double kappaTolerance;  // of the form against the equation
        bool cpcv;
    } cases[] = {
        {3, 2, 0.01, 1e-5, true}, {3, 1, 0.01, 1e-5, true},   {2, 1, 0.1, 3e-4, true},
        {2, 2, 0.1, 3e-4, true},  {19, 18, 0.5, 2e-3, false}, {18, 17, 8.4, 0.027, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.calcMethod) + " / " + std::to_string(c.measCalcMethod));
        ForgetCalorantRun();
        host::dropAddressSpaceTree();
        startGas1("Default");
        setMethods(c.calcMethod, c.measCalcMethod);
        setInput("MeasCond.p_imp", 60.0, 0x8);
        cycle();
        EXPECT_EQ(statusOf("MeasCond.p"), status::kInvalid);
        EXPECT_EQ(statusOf("ExtendedOutput.On.SpeedOfSound"), status::kInvalid);
        EXPECT_EQ(statusOf("ExtendedOutput.On.Kappa"), status::kInvalid);
        EXPECT_NEAR(speedOfSound(), 415.0426, c.wTolerance);
        EXPECT_NEAR(kappa(), 1.364077, c.kappaTolerance);
        if (c.cpcv) {
            EXPECT_NEAR(value("MeasCond.Zm"), 0.880062, 1e-6);
            EXPECT_EQ(statusOf("MeasCond.Zm"), status::kInvalid);
            EXPECT_EQ(statuses(), std::vector<uint32_t>(3, status::kInvalid));
            EXPECT_NEAR(cpcv(), 1.535410, c.kappaTolerance);
        }
    }
}

// Where DETAIL's range check fails Zm (N2 above 20 mol-%), Zm has no root: the extended values of
// both forms are marked, also under CalcMethod 2, whose 1994-structure form has no range check of
// its own; without the check they are valid.
TEST_F(ExtendedOutputsTest, TheValuesFailWithZm) {
    for (const int32_t calcMethod : {2, 3}) {
        SCOPED_TRACE(calcMethod);
        ForgetCalorantRun();
        host::dropAddressSpaceTree();
        startGas1("Default");
        setAnalysis({{"CH4", 78.0}, {"N2", 22.0}});
        setMethods(calcMethod, 1);
        cycle();
        EXPECT_EQ(statusOf("MeasCond.Zm"), 0u);
        EXPECT_EQ(statuses(), std::vector<uint32_t>(3, 0u));
        const double w = speedOfSound();
        change("8.CalcMethodOption", 1);
        cycle();
        cycle();
        EXPECT_EQ(value("MeasCond.Zm"), 1.0);
        EXPECT_EQ(statusOf("MeasCond.Zm"), status::kInvalid);
        EXPECT_EQ(statuses(), std::vector<uint32_t>(3, status::kInvalid));
        EXPECT_EQ(speedOfSound(), w);
    }
}

// Valid extended values are those of the root Zm reports, whichever solve mode gives Zm and
// whichever form the values: along the 40 degC isotherm of a dense heavy mixture, where the
// equation has several roots, every valid speed of sound and cp/cv is the equation's at the
// density of the published Zm (independent evaluation).
TEST_F(ExtendedOutputsTest, ValidValuesAreThoseOfTheRootOfZm) {
    startGas1("Default");
    setAnalysis({{"C2H6", 78.0}, {"C3H8", 12.0}, {"nC4H10", 6.0}, {"nC5H12", 4.0}});
    std::array<double, 21> gas{};
    gas[3] = 78.0;
    gas[4] = 12.0;
    gas[11] = 6.0;
    gas[13] = 4.0;
    const IndependentDetail independent(gas);
    const double T = 313.15;
    int valid = 0;
    for (const int32_t calcMethod : {3, 2}) {
        for (const int32_t measCalcMethod : {1, 2}) {
            setMethods(calcMethod, measCalcMethod);
            for (double p = 90.0; p <= 105.0; p += 2.5) {
                SCOPED_TRACE(testing::Message()
                             << calcMethod << " / " << measCalcMethod << ", " << p << " bar");
                setMeasuring(p, T - 273.15);
                cycle();
                if (statuses() != std::vector<uint32_t>(3, 0u)) {
                    continue;
                }
                ++valid;
                ASSERT_EQ(statusOf("MeasCond.Zm"), 0u);
                const double D = p * 100.0 / (value("MeasCond.Zm") * 8.31451 * T);
                const IndependentDetail::Root root = independent.evaluate(T, D);
                // The forms' ideal parts differ by about 1e-4; the roots of another Z by percents.
                EXPECT_NEAR(speedOfSound(), std::sqrt(root.W2), 1e-3 * speedOfSound());
                EXPECT_NEAR(cpcv(), root.CpCv, 1e-3 * cpcv());
            }
        }
    }
    EXPECT_GT(valid, 8);
}

}  // namespace
