// The base conditions: the records of the reload, the air properties written every cycle, the
// optional second base state with its replaced conditions, and the molar masses.
#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "CalcFixture.h"
#include "StatusBits.h"

namespace {

using calorant_test::CalcFixture;
using calorant_test::ValidationGas1;

// Fixture for the base-condition tests; its one helper turns on the optional second base state,
// and the tests treat that delivery as a reload.
class BaseConditionsTest : public CalcFixture {
  protected:
    // Picks choice 1 of OptionalBaseOutput (the "On" branch that the paths name) and writes the
    // temperature in degC and the pressure in bar. The calculation takes them only after
    // markChanged and deliverChanges, so the values must be written first; the next cycle()
    // applies them.
    void bindOptionalBase(double tCelsius, double pBar) {
        tree().setSelectedChoice("OptionalBaseOutput", 1);
        tree().setDouble("OptionalBaseOutput.On.tb_set", tCelsius);
        tree().setDouble("OptionalBaseOutput.On.pb_set", pBar);
        tree().markChanged();
        tree().deliverChanges();
    }
};

// Air density 0.1 M p / (T R Z) from the constants of a reference-condition set.
double airDensity(double M, double p, double T, double R, double Z) {
    // Worked example for the Default set: 0.1 * 28.9626 * 1.01325 / (273.15 * 0.00831451 *
    // 0.99941) gives about 1.2929.
    return 0.1 * M * p / (T * R * Z);
}

// Each layout and reference set must yield its own pb, tb, AirZ and AirDensity to 1e-12, with a
// good status on the density.
TEST_F(BaseConditionsTest, ResultConditionsFollowTheSetOfEachLayout) {
    const struct {
        const char* taste;
        uint32_t set;
        // T in kelvin and p in bar of the set, with R, the Z of air and the M of air that
        // airDensity combines.
        double T, p, R, Z, M;
    } cases[] = {
        {"Default", 1, 273.15, 1.01325, 0.00831451, 0.99941, 28.9626},
        {"ZM1", 3, 288.15, 1.01325, 0.00831451, 0.99958, 28.9626},
        {"BM1", 9, 288.15, 1.01325, 0.0083144621, 0.999595, 28.96546},
        // Imperial: 60 degF and 14.696 psia.
        {"Default", 14, 288.7055555555555, 14.696 / 14.50377377302168, 0.008314472, 0.999576,
         28.9625},
    };
    // Each case starts from a fresh calculation and tree, so nothing from the previous layout
    // carries over.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.taste) + " set " + std::to_string(c.set));
        ForgetCalorantRun();
        host::dropAddressSpaceTree();
        startCalc(c.taste);
        changeCode("Base1.RefCond", c.set);
        setAnalysis(ValidationGas1());
        cycle();
        EXPECT_NEAR(value("Base1.pb"), c.p, 1e-12);
        // tb is published in degC, so the set's kelvin value is shifted by 273.15.
        EXPECT_NEAR(value("Base1.tb"), c.T - 273.15, 1e-12);
        EXPECT_NEAR(value("Base1.AirZ"), c.Z, 1e-12);
        EXPECT_NEAR(value("Base1.AirDensity"), airDensity(c.M, c.p, c.T, c.R, c.Z), 1e-12);
        EXPECT_EQ(statusOf("Base1.AirDensity"), 0u);
    }
}

// Codes 0, 18, 255 and the largest 32-bit value are unknown sets, tried on the result set and on
// the source set in turn.
TEST_F(BaseConditionsTest, UnknownSetKeepsTheFallbackAndMarksWhatUsesIt) {
    const uint32_t unknownSets[] = {0, 18, 255, 0xffffffffu};
    for (const bool resultSet : {true, false}) {
        for (const uint32_t set : unknownSets) {
            SCOPED_TRACE(std::string(resultSet ? "Base1" : "Source") + " set " +
                         std::to_string(set));
            ForgetCalorantRun();
            host::dropAddressSpaceTree();
            startCalc("Default");
            // Methods, measuring state and source inputs are given so that the heating-value and
            // density outputs are computed and can carry the mark.
            setMethods(2, 1);
            setAnalysis(ValidationGas1());
            setMeasuring(60.0, 16.85);
            setInput("Source.Rhob.rhob_imp", 0.75);
            setInput("Source.HVHM.HsV_imp", 40.0);
            // Traces are cleared before the change, so only the report of this code is counted.
            traces.clear();
            changeCode(resultSet ? "Base1.RefCond" : "Source.RefCond", set);
            cycle();
            const std::vector<host::TraceRecord> traced =
                traces.withId(resultSet ? 0x70073 : 0x70083);
            ASSERT_EQ(traced.size(), 1u);
            EXPECT_EQ(static_cast<uint32_t>(traced[0].intArg(0)), set);
            // A second cycle shows that the fallback and the marks outlast the cycle that reported
            // the code.
            cycle();
            // The fallback conditions of the set functions stay: 0 degC and 1.01325 bar.
            const BaseConditionRecord& record =
                resultSet ? calcBlock.baseConditions.result : calcBlock.baseConditions.source;
            EXPECT_EQ(record.baseTemperature, 273.15);
            EXPECT_EQ(record.basePressure, 1.01325);
            // What stems from the unknown set is marked, what does not is left alone.
            const char* fromResult[] = {"Base1.C",    "Base1.Zb",         "Base1.K",
                                        "Base1.AirZ", "Base1.AirDensity", "PropertiesOutput.M_air"};
            for (const char* path : fromResult) {
                // Air and compressibility outputs of Base1 are invalid only when Base1's own set
                // is unknown.
                EXPECT_EQ(statusOf(path), resultSet ? status::kInvalid : 0u) << path;
            }
            // These outputs are invalid whichever set is unknown.
            for (const char* path : {"Base1.HsV", "Base1.rhob", "MeasCond.rhom"}) {
                EXPECT_EQ(statusOf(path), status::kInvalid) << path;
            }
            // The source's ISO 6976 heating value is marked only for an unknown source set, and Zm
            // never is.
            EXPECT_EQ(statusOf("Source.Iso6976.HsV"), resultSet ? 0u : status::kInvalid);
            EXPECT_EQ(statusOf("MeasCond.Zm"), 0u);
        }
    }
}

// The analysis of example 1 of ISO 6976:2016: M = 17.3884301 g/mol.
const std::map<std::string, double>& Iso6976Example1() {
    // The five mole percentages sum to exactly 100, so normalisation leaves them unchanged and M
    // can be checked against the example's 17.3884301.
    static const std::map<std::string, double> gas = {
        {"CH4", 93.3212}, {"C2H6", 2.5656}, {"C3H8", 1.5368}, {"N2", 1.035}, {"CO2", 1.5414}};
    return gas;
}

TEST_F(BaseConditionsTest, MolarMassesOfAirAndGas) {
    startCalc("Default");
    changeCode("Base1.RefCond", 9);
    setAnalysis(Iso6976Example1());
    cycle();
    // Set 9 gives the M of air of the BM1 row in the table above.
    EXPECT_NEAR(value("PropertiesOutput.M_air"), 28.96546, 1e-12);
    // The gas molar mass is that of the cycle's own analysis, with its status, from the first
    // cycle.
    EXPECT_NEAR(value("PropertiesOutput.M"), 17.3884301, 1e-7);
    EXPECT_EQ(statusOf("PropertiesOutput.M"), 0u);
}

// Each case is applied and checked in one cycle, then undone and checked in the next, so every
// case starts from the good example analysis.
TEST_F(BaseConditionsTest, GasMolarMassFollowsItsAnalysisInTheSameCycle) {
    startCalc("Default");
    changeCode("Base1.RefCond", 9);
    setAnalysis(Iso6976Example1());
    cycle();
    ASSERT_NEAR(value("PropertiesOutput.M"), 17.3884301, 1e-7);
    // Each change is shown by the very cycle that takes it up, and undone by the one after.
    const struct {
        const char* what;
        std::function<void()> apply, undo;
        double M;  // NaN: not checked
        // Status word expected on PropertiesOutput.M in the cycle that takes up the change.
        uint32_t status;
    } cases[] = {
        {"pure methane (ISO 6976:2016: 16.0425 g/mol)",
         [&] {
             setAnalysis({{"CH4", 100.0}});
         },
         [&] { setAnalysis(Iso6976Example1()); }, 16.0425, 0u},
        {"Source.RefCond 18", [&] { changeCode("Source.RefCond", 18); },
         [&] { changeCode("Source.RefCond", 1); }, 17.3884301, status::kInvalid},
        {"a component with a fault bit", [&] { setComponent("C2H6", 2.5656, 0x4); },
         [&] { setComponent("C2H6", 2.5656, 0); }, 17.3884301, status::kInvalid},
        {"Comp.CH4.Imp out of use", [&] { setInUse("Comp.CH4.Imp", false); },
         [&] { setInUse("Comp.CH4.Imp", true); }, std::nan(""), status::kNotInUse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.apply();
        cycle();
        // The out-of-use case leaves M unchecked and tests only its status.
        if (!std::isnan(c.M)) {
            EXPECT_NEAR(value("PropertiesOutput.M"), c.M, 1e-4);
        }
        EXPECT_EQ(statusOf("PropertiesOutput.M"), c.status);
        c.undo();
        cycle();
        EXPECT_NEAR(value("PropertiesOutput.M"), 17.3884301, 1e-7);
        EXPECT_EQ(statusOf("PropertiesOutput.M"), 0u);
    }
}

// Out-of-range or non-numeric set-points are replaced by 0 degC (273.15 K). The pressure reads
// 1.01325 in every case, and both air outputs are marked invalid.
TEST_F(BaseConditionsTest, OptionalBaseConditionsAreReplacedWhenOutOfRange) {
    const double nan = std::nan("");
    const struct {
        const char* name;
        double tCelsius;
        double pBar;
        bool replaced;
    } cases[] = {{"valid 15 degC", 15.0, 1.01325, false},
                 {"-80 degC", -80.0, 1.01325, true},
                 {"0.05 bar", 15.0, 0.05, true},
                 {"temperature not a number", nan, 1.01325, true},
                 {"pressure not a number", 15.0, nan, true}};
    startCalc("Default");
    setAnalysis(ValidationGas1());
    // Cases run one after another on one calculation, so each binding must wholly replace the
    // previous one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bindOptionalBase(c.tCelsius, c.pBar);
        cycle();
        const BaseConditionRecord& optional = calcBlock.baseConditions.optionalBase;
        // While the optional node is on, its record never uses the ISO 6976 Z.
        EXPECT_EQ(optional.useIso6976Z, 0u);
        EXPECT_EQ(calcBlock.baseConditions.optionalBaseInvalid, c.replaced ? 1u : 0u);
        EXPECT_EQ(optional.baseTemperature, c.replaced ? 273.15 : 288.15);
        EXPECT_EQ(optional.basePressure, 1.01325);
        const uint32_t expected = c.replaced ? status::kInvalid : 0u;
        EXPECT_EQ(statusOf("OptionalBaseOutput.On.AirZ"), expected);
        EXPECT_EQ(statusOf("OptionalBaseOutput.On.AirDensity"), expected);
        // DETAIL's Z of air agrees with the tabulated Z of dry air at the same conditions.
        EXPECT_NEAR(value("OptionalBaseOutput.On.AirZ"), c.replaced ? 0.99941 : 0.99958, 5e-5);
        // The expected density is built from the temperature the record actually holds and the Z
        // just read, with the M and R of the Default set.
        EXPECT_NEAR(value("OptionalBaseOutput.On.AirDensity"),
                    airDensity(28.9626, 1.01325, optional.baseTemperature, 0.00831451,
                               value("OptionalBaseOutput.On.AirZ")),
                    1e-12);
    }
}

TEST_F(BaseConditionsTest, LowestOptionalTemperatureIsTakenAsWrittenInDegC) {
    // 200 K is -73.15 degC; -73.15 + 273.15 falls a rounding below 200.0, so the bound is taken in
    // the node's unit.
    const struct {
        double tCelsius;
        bool replaced;
    } cases[] = {{-73.15, false}, {-73.14, false}, {-73.16, true}, {-100.0, true}};
    startCalc("Default");
    setAnalysis(ValidationGas1());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tCelsius);
        bindOptionalBase(c.tCelsius, 1.01325);
        cycle();
        EXPECT_EQ(calcBlock.baseConditions.optionalBaseInvalid, c.replaced ? 1u : 0u);
        EXPECT_EQ(statusOf("OptionalBaseOutput.On.AirZ"), c.replaced ? status::kInvalid : 0u);
        // tb shows the temperature in use in degC: 0.0 for the 273.15 K fallback, or else the
        // typed value.
        EXPECT_NEAR(value("OptionalBaseOutput.On.tb"), c.replaced ? 0.0 : c.tCelsius, 1e-9);
    }
}

TEST_F(BaseConditionsTest, OptionalTemperatureNotInUseKeepsTheResultTemperature) {
    startCalc("Default");
    changeCode("Base1.RefCond", 3);
    // Set before bindOptionalBase, so the same delivery carries the out-of-use flag.
    tree().setInUse("OptionalBaseOutput.On.tb_set", false);
    bindOptionalBase(40.0, 1.5);
    cycle();
    // Set 3 has 288.15 K as its temperature; the optional state keeps it, while the pressure 1.5
    // is still taken.
    EXPECT_EQ(calcBlock.baseConditions.optionalBase.baseTemperature, 288.15);
    EXPECT_EQ(calcBlock.baseConditions.optionalBase.basePressure, 1.5);
    // Without the node, the second state is the result state.
    tree().setSelectedChoice("OptionalBaseOutput", 0);
    tree().markChanged();
    tree().deliverChanges();
    cycle();
    EXPECT_EQ(calcBlock.optionalOutputs.optionalBaseOutput, nullptr);
    EXPECT_EQ(calcBlock.baseConditions.optionalBase.useIso6976Z, 1u);
    EXPECT_EQ(calcBlock.baseConditions.optionalBase.basePressure, 1.01325);
}

TEST_F(BaseConditionsTest, AirEvaluationLeavesTheGasRangeFlagsAlone) {
    startCalc("Default");
    setMethods(2, 1);
    // Turns on the range check, so that 25 mol-% nitrogen sets the AGA8 flag of N2.
    change("8.CalcMethodOption", 1);
    setAnalysis({{"CH4", 75.0}, {"N2", 25.0}});
    cycle();
    ASSERT_EQ(calcBlock.aga8RangeFlags.flags[kN2], 1);
    // A reload evaluates air at the optional base conditions; the gas's marks stay.
    bindOptionalBase(15.0, 1.01325);
    cycle();
    // The nitrogen mark from the gas survives the air evaluation, and the air Z is not marked by
    // it.
    EXPECT_EQ(statusOf("Comp.ExpN2"), status::kInvalid);
    EXPECT_EQ(statusOf("OptionalBaseOutput.On.AirZ"), 0u);
}

}  // namespace
