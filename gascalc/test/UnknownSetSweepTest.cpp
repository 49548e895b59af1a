// A reference-condition set outside 1 to 17 stands in with 0 degC and 1.01325 bar: no compression
// factor, conversion factor or value formed from them is published with a good status word unless
// a valid configuration gives the same value. Swept over method pairs, the three layouts, both
// set nodes and two gases.
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "CalcFixture.h"
#include "StatusBits.h"

namespace {

using calorant_test::CalcFixture;
using calorant_test::ValidationGas1;

// A gas with much N2 and CO2 (mol-%), on which a base density read at the wrong temperature
// moves the SGERG-88 second form by about 3 %.
const std::map<std::string, double>& HighInertGas() {
    static const std::map<std::string, double> gas = {
        {"N2", 5.7},   {"CO2", 7.6},     {"CH4", 81.2},   {"C2H6", 4.3},
        {"C3H8", 0.9}, {"iC4H10", 0.15}, {"nC4H10", 0.15}};
    return gas;
}

// Gas 1 with 10 mol-% of its methane replaced by hydrogen.
const std::map<std::string, double>& HydrogenGas() {
    static const std::map<std::string, double> gas = [] {
        std::map<std::string, double> mixture = ValidationGas1();
        mixture["CH4"] -= 10.0;
        mixture["H2"] = 10.0;
        return mixture;
    }();
    return gas;
}

// ("CalcMethod", MeasCalcMethod) pairs: every code of each at the same method in both states
// (CalcMethod c + 1 runs the method of MeasCalcMethod c), every MeasCalcMethod beside DETAIL for
// the base states and every "CalcMethod" beside DETAIL for the measuring state.
std::vector<std::pair<int32_t, int32_t>> methodPairs() {
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (int32_t meas = 1; meas <= 22; ++meas) {
        pairs.emplace_back(meas + 1, meas);
        pairs.emplace_back(2, meas);
    }
    for (int32_t calc = 1; calc <= 23; ++calc) {
        pairs.emplace_back(calc, 1);
    }
    return pairs;
}

// The published values stated at a reference-condition set or resting on a compression factor;
// a layout has some of them (outputsOf keeps those its tree has).
const std::vector<std::string> kSweptOutputs = {"MeasCond.Zm",
                                                "MeasCond.rhom",
                                                "Base1.Zb",
                                                "Base1.K",
                                                "Base1.C",
                                                "Base1.pb",
                                                "Base1.tb",
                                                "Base1.rhob",
                                                "Base1.d",
                                                "Base1.HsV",
                                                "Base1.AirZ",
                                                "Base1.AirDensity",
                                                "Source.Iso6976.rhob",
                                                "Source.Iso6976.d",
                                                "Source.Iso6976.HsV",
                                                "Source.Iso6976.HsM",
                                                "Source.Iso6976.Ws",
                                                "Source.Aga8Mode0.Z",
                                                "Source.Aga8Mode0.rho",
                                                "Source.Aga8Mode1.Z",
                                                "Source.Aga8Calc12.Z",
                                                "Source.Rhob.rhob_from_d",
                                                "Source.Rhob.d_from_rhob",
                                                "PropertiesOutput.M",
                                                "PropertiesOutput.M_air",
                                                "PropertiesOutput.M_aga8",
                                                "OptionalBaseOutput.On.Zb",
                                                "OptionalBaseOutput.On.K",
                                                "OptionalBaseOutput.On.C",
                                                "OptionalBaseOutput.On.rhob",
                                                "OptionalBaseOutput.On.d",
                                                "OptionalBaseOutput.On.HsV",
                                                "OptionalBaseOutput.On.Ws",
                                                "OptionalBaseOutput.On.AirZ",
                                                "OptionalBaseOutput.On.AirDensity",
                                                "ExtendedOutput.On.SpeedOfSound",
                                                "ExtendedOutput.On.Kappa",
                                                "ExtendedOutput.On.CpCv"};

class UnknownSetSweepTest : public CalcFixture {
  protected:
    // The imports HsV, base density and relative density at set 1 that the program computes from
    // `gas` (ISO 6976, Default layout), so that every method finds them consistent.
    std::map<std::string, double> importsOf(const std::map<std::string, double>& gas) {
        start("Default", gas, {});
        return {{"Source.HVHM.HsV_imp", value("Source.Iso6976.HsV")},
                {"Source.Rhob.rhob_imp", value("Source.Iso6976.rhob")},
                {"Source.Rhob.d_imp", value("Source.Iso6976.d")}};
    }

    // `taste` with `gas` at 50 bar and 10 degC, both sets 1, `imports`, the second base state at
    // 15 degC and the extended outputs on where the layout has them.
    void start(const std::string& taste, const std::map<std::string, double>& gas,
               const std::map<std::string, double>& imports) {
        ForgetCalorantRun();
        host::dropAddressSpaceTree();
        startCalc(taste);
        if (taste == "Default") {
            tree().setSelectedChoice("OptionalBaseOutput", 1);
            tree().setDouble("OptionalBaseOutput.On.tb_set", 15.0);
            tree().setDouble("OptionalBaseOutput.On.pb_set", 1.01325);
        }
        if (taste != "ZM1") {
            tree().setSelectedChoice("ExtendedOutput", 1);
        }
        setAnalysis(gas);
        setMeasuring(50.0, 10.0);
        changeCode("Source.RefCond", 1);
        changeCode("Base1.RefCond", 1);
        for (const auto& [path, input] : imports) {
            setInput(path, input);
        }
        cycle();
    }

    // The swept outputs the started layout has.
    std::vector<std::string> outputsOfLayout() {
        std::vector<std::string> outputs;
        for (const std::string& path : kSweptOutputs) {
            if (tree().find(path) != nullptr) {
                outputs.push_back(path);
            }
        }
        return outputs;
    }

    std::map<std::string, std::pair<double, uint32_t>> read(const std::vector<std::string>& paths) {
        std::map<std::string, std::pair<double, uint32_t>> values;
        for (const std::string& path : paths) {
            values[path] = {value(path), statusOf(path)};
        }
        return values;
    }
};

TEST_F(UnknownSetSweepTest, NoGoodStatusValueThatNoValidSetGives) {
    // Relative: the solvers start from the previous cycle's state; a value read at the wrong
    // conditions is off by 1e-3 and more.
    constexpr double kTolerance = 1e-9;
    const std::pair<const char*, const std::map<std::string, double>*> gases[] = {
        {"gas 1", &ValidationGas1()}, {"high-inert gas", &HighInertGas()}};
    int good = 0;
    int marked = 0;
    for (const auto& [gasName, gas] : gases) {
        const std::map<std::string, double> imports = importsOf(*gas);
        for (const char* taste : {"Default", "ZM1", "BM1"}) {
            start(taste, *gas, imports);
            const std::vector<std::string> outputs = outputsOfLayout();
            for (const char* refCond : {"Base1.RefCond", "Source.RefCond"}) {
                for (const auto& [calc, meas] : methodPairs()) {
                    setMethods(calc, meas);
                    changeCode(refCond, 1);
                    cycle();
                    const auto valid = read(outputs);
                    for (const uint32_t set : {0u, 18u, 255u}) {
                        changeCode(refCond, set);
                        cycle();
                        for (const auto& [path, now] : read(outputs)) {
                            if (status::IsBad(now.second)) {
                                ++marked;
                                continue;
                            }
                            ++good;
                            const double expected = valid.at(path).first;
                            EXPECT_NEAR(now.first, expected, kTolerance * std::fabs(expected))
                                << taste << ", " << gasName << ", " << refCond << " " << set
                                << ", CalcMethod " << calc << ", MeasCalcMethod " << meas << ": "
                                << path << " status 0x" << std::hex << now.second;
                        }
                    }
                }
                changeCode(refCond, 1);
            }
        }
    }
    // Both kinds occur: the sweep compares values, it does not only see marks.
    EXPECT_GT(good, 0);
    EXPECT_GT(marked, 0);
}

// Every method of the measuring state but the constant one, with the "CalcMethod" of the same
// method: NX-19 on the base density and the SGERG-88 second form (MeasCalcMethod 14 and 17) read
// the base density through the set of Base1.RefCond; every other method reads nothing at that set,
// the SGERG-88 codes on the relative density derived from the base density (MeasCalcMethod 3 to 7,
// 19 and 20) included.
struct ResultSetReading {
    int32_t calc, meas;
    bool readsThroughResultSet;
};
std::vector<ResultSetReading> resultSetReadings() {
    std::vector<ResultSetReading> methods;
    for (int32_t meas = 1; meas <= 22; ++meas) {
        if (meas != 16) {
            methods.push_back({meas + 1, meas, meas == 14 || meas == 17});
        }
    }
    return methods;
}

TEST_F(UnknownSetSweepTest, BaseDensityFormsAtAResultSetThatDoesNotExist) {
    const std::vector<ResultSetReading> methods = resultSetReadings();
    const std::map<std::string, double> gas1Imports = {{"Source.HVHM.HsV_imp", 40.77},
                                                       {"Source.Rhob.rhob_imp", 0.7517},
                                                       {"Source.Rhob.d_imp", 0.5814}};
    const std::map<std::string, double> inertImports = importsOf(HighInertGas());
    const std::map<std::string, double> hydrogenImports = importsOf(HydrogenGas());
    const struct {
        const char* name;
        const std::map<std::string, double>* gas;
        const std::map<std::string, double>* imports;
        uint32_t sourceSet;
    } cases[] = {{"gas 1", &ValidationGas1(), &gas1Imports, 1},
                 {"gas 1, imperial source", &ValidationGas1(), &gas1Imports, 14},
                 {"high-inert gas", &HighInertGas(), &inertImports, 1},
                 {"hydrogen gas", &HydrogenGas(), &hydrogenImports, 1}};
    const std::vector<std::string> formed = {"Base1.K",
                                             "Base1.C",
                                             "MeasCond.rhom",
                                             "OptionalBaseOutput.On.Zb",
                                             "OptionalBaseOutput.On.K",
                                             "OptionalBaseOutput.On.C"};
    for (const auto& c : cases) {
        start("Default", *c.gas, *c.imports);
        changeCode("Source.RefCond", c.sourceSet);
        for (const auto& m : methods) {
            SCOPED_TRACE(std::string(c.name) + ", CalcMethod " + std::to_string(m.calc));
            setMethods(m.calc, m.meas);
            // The valid set with the same density reference as the imports.
            changeCode("Base1.RefCond", c.sourceSet);
            cycle();
            const double valid = value("MeasCond.Zm");
            EXPECT_EQ(statusOf("MeasCond.Zm"), 0u);
            for (const uint32_t set : {0u, 18u, 255u}) {
                changeCode("Base1.RefCond", set);
                cycle();
                if (m.readsThroughResultSet) {
                    EXPECT_EQ(statusOf("MeasCond.Zm"), status::kInvalid) << set;
                } else {
                    EXPECT_EQ(statusOf("MeasCond.Zm"), 0u) << set;
                    EXPECT_NEAR(value("MeasCond.Zm"), valid, 1e-12 * valid) << set;
                }
                for (const std::string& path : formed) {
                    EXPECT_EQ(statusOf(path), status::kInvalid) << path << " " << set;
                }
            }
        }
    }
    // A valid set keeps its values: gas 1 at Base1.RefCond 1, as before the mark was added.
    start("Default", ValidationGas1(), gas1Imports);
    for (const auto& [calc, meas, zm] :
         {std::tuple{15, 14, 0.890380}, std::tuple{18, 17, 0.888931}}) {
        setMethods(calc, meas);
        cycle();
        EXPECT_NEAR(value("MeasCond.Zm"), zm, 5e-7) << calc;
        EXPECT_EQ(statusOf("MeasCond.Zm"), 0u) << calc;
    }
}

}  // namespace
