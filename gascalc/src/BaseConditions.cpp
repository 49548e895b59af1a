/*
 * Fills the base-condition records at each reload and writes the air properties and gas molar mass
 * that depend on them each cycle. SetupBaseConditions finds the output nodes first. It then sets
 * the method reference, result and source records and derives each one's air data from its set. It
 * copies the result record into optionalBase, and a bound optional output may then override that
 * copy. BasePropertiesStep and GasMolarMassStep only read these records, so they rely on the last
 * reload having run, and they mark outputs invalid from the records' setUnknown and
 * optionalBaseInvalid flags.
 */
#include "BaseConditions.h"

#include "CalcBlock.h"
#include "CalorantTrace.h"
#include "ComponentPropertyTables.h"
#include "GasInputChecks.h"
#include "Iso6976.h"
#include "NodeReads.h"
#include "ProgramContext.h"
#include "StatusBits.h"
#include "Taste.h"

namespace {

// 200 K in degC, the unit of the node: compared as the user writes it, since -73.15 + 273.15
// falls a rounding below 200.0.
constexpr double kLowestBaseTemperature = -73.15;  // degC
// Both limits are tested with >=, so exactly -73.15 degC or 0.1 bar is accepted.
constexpr double kLowestBasePressure = 0.1;        // bar

// Children of the bound OptionalBaseOutput alternative.
constexpr uint32_t kOptionalTemperatureChild = 0;  // degC
constexpr uint32_t kOptionalPressureChild = 1;     // bar
// Children 16 and 17 are where BasePropertiesStep writes the optional base's air Z and density.
constexpr uint32_t kOptionalAirZChild = 16;
constexpr uint32_t kOptionalAirDensityChild = 17;
// Children of PropertiesOutput.
constexpr uint32_t kAirMolarMassChild = 0;
constexpr uint32_t kGasMolarMassChild = 1;

// Traced when the AGA8 solve for air fails at the optional base conditions.
constexpr uint32_t kTraceAirFailed = 0x70063;
// Level 3, with the set index as read.
constexpr uint32_t kTraceResultSetUnknown = 0x70073;
constexpr uint32_t kTraceSourceSetUnknown = 0x70083;

RefConditionSet asSet(int32_t set) {
    return static_cast<RefConditionSet>(set);
}

// The set functions are called even for an unknown index, so the record holds whatever they give
// for it. For example, set 0, passed when there is no taste, gives setUnknown = 1. useIso6976Z is
// set here, while setupOptionalBase clears it for its own record.
void setFromRefSet(BaseConditionRecord& record, int32_t set, uint32_t traceUnknown) {
    record.set = set;
    record.setUnknown = set < 1 || set > static_cast<int32_t>(kRefConditionSetCount) ? 1 : 0;
    if (record.setUnknown != 0) {
        CALORANT_TRACE(traceUnknown, TraceFormat(kTraceArgInt), set);
    }
    record.baseTemperature = RefBaseTemperature(asSet(set));
    record.basePressure = RefBasePressure(asSet(set));
    record.useIso6976Z = 1;
}

// Needs the base temperature and pressure to be set first, because the density is derived from
// them together with the set's gas constant, air molar mass and air Z.
void fillAirData(BaseConditionRecord& record) {
    const RefConditionSet set = asSet(record.set);
    record.gasConstant = RefGasConstant(set);
    record.airMolarMass = RefAirMolarMass(set);
    record.airZ = RefAirZ(set);
    record.airDensity = GasDensity(record.airMolarMass, record.basePressure, record.baseTemperature,
                                   record.airZ, record.gasConstant);
}

// The record starts as a copy of the result record, so an inactive temperature or pressure child
// keeps the result's value. The air molar mass and gas constant stay those of the result's set,
// and only Z and density are recomputed.
void setupOptionalBase(FbDoNode optional) {
    BaseConditionRecords& records = calcBlock.baseConditions;
    BaseConditionRecord& record = records.optionalBase;
    record.useIso6976Z = 0;
    const FbDoNode pressure = FbDo_GetChild(optional, kOptionalPressureChild);
    if (FbDo_IsActive(pressure) != 0) {
        record.basePressure = FbDo_ReadDouble(pressure, record.basePressure, nullptr, 0);
    }
    const FbDoNode temperature = FbDo_GetChild(optional, kOptionalTemperatureChild);
    // The temperature is checked in degC; for example, a result at 288.15 K with an inactive child
    // gives 15.0.
    double celsius = record.baseTemperature - kZeroCelsius;
    if (FbDo_IsActive(temperature) != 0) {
        celsius = FbDo_ReadDouble(temperature, 0.0, nullptr, 0);
        record.baseTemperature = celsius + kZeroCelsius;
    }
    // Written so that a temperature or pressure that is not a number fails the test too.
    if (!(celsius >= kLowestBaseTemperature) || !(record.basePressure >= kLowestBasePressure) ||
        !std::isfinite(record.baseTemperature) || !std::isfinite(record.basePressure)) {
        // Both values are replaced together. For example, -80 degC with a valid 2 bar gives 273.15
        // K and 1.01325 bar.
        records.optionalBaseInvalid = 1;
        record.baseTemperature = kZeroCelsius;
        record.basePressure = kStandardPressure;
    }
    // Air Z comes from an AGA8 solve of standard air instead of the set table, and its range flags
    // go to airRangeFlags. On failure, airZ and airDensity keep the values copied from the result
    // record.
    double z = 1.0;
    const uint8_t failed = Aga8ZDensity(record.aga8, record.basePressure, record.baseTemperature,
                                        StandardAirComposition, &z, records.airRangeFlags, 0,
                                        kAga8SolveBracketed, nullptr);
    if (failed == 0) {
        record.airZ = z;
        record.airDensity = GasDensity(record.airMolarMass, record.basePressure,
                                       record.baseTemperature, z, record.gasConstant);
    } else {
        CALORANT_TRACE(kTraceAirFailed, TraceFormat());
        records.optionalBaseInvalid = 1;
        records.optionalAirFailed = 1;
    }
}

// status is taken by value, so FbDo_WriteDouble gets a pointer to this copy and the caller's
// status never changes.
void writeDouble(FbDoNode node, double value, uint32_t status) {
    FbDo_WriteDouble(node, value, &status);
}

// The base property nodes of the taste's layout and of the bound optional base output.
void findBasePropertyNodes() {
    BasePropertyNodes& nodes = calcBlock.basePropertyNodes;
    const Taste* taste = ProgramContext::myTaste.Load();
    const FbDoNode properties = taste != nullptr ? taste->getPropertiesOutput() : nullptr;
    nodes.airMolarMass = FbDo_GetChild(properties, kAirMolarMassChild);
    nodes.gasMolarMass = FbDo_GetChild(properties, kGasMolarMassChild);
    // The optional output is read here, so BindOptionalOutputs must already have run in this
    // reload.
    const FbDoNode optional = calcBlock.optionalOutputs.optionalBaseOutput;
    nodes.optionalAirZ = FbDo_GetChild(optional, kOptionalAirZChild);
    nodes.optionalAirDensity = FbDo_GetChild(optional, kOptionalAirDensityChild);
}

}  // namespace

// Order matters: the result and source sets come before their air data, and optionalBase is copied
// from result only after result's air data is filled. The two flags are cleared before
// setupOptionalBase, which may set them again.
void SetupBaseConditions() {
    findBasePropertyNodes();
    BaseConditionRecords& records = calcBlock.baseConditions;
    BaseConditionRecord& method = records.methodReference;
    method.set = kMethodReferenceSet;
    method.baseTemperature = RefBaseTemperature(asSet(kMethodReferenceSet));
    // The temperature comes from set 5, but the pressure is the standard pressure, not set 5's
    // own.
    method.basePressure = kStandardPressure;
    method.useIso6976Z = 1;
    const Taste* taste = ProgramContext::myTaste.Load();
    if (taste == nullptr) {
        CALORANT_TRACE(calorant::kTraceNoTaste, TraceFormat());
    }
    // Without a taste, index 0 is used, so both records are marked setUnknown.
    setFromRefSet(records.result,
                  taste != nullptr ? ReadIntegerParameter(taste->getBase1RefCond()) : 0,
                  kTraceResultSetUnknown);
    setFromRefSet(records.source,
                  taste != nullptr ? ReadIntegerParameter(taste->getSourceRefCond()) : 0,
                  kTraceSourceSetUnknown);
    fillAirData(method);
    fillAirData(records.result);
    fillAirData(records.source);
    records.optionalBase = records.result;
    records.optionalBaseInvalid = 0;
    records.optionalAirFailed = 0;
    const FbDoNode optional = calcBlock.optionalOutputs.optionalBaseOutput;
    if (optional != nullptr) {
        setupOptionalBase(optional);
    }
}

// The molar mass uses this cycle's normalised analysis with the molar masses of the result set.
// When ISO 6976 was not evaluated, kInvalid stands in for its status, and the result set's unknown
// mark is ORed on top.
void GasMolarMassStep() {
    const Taste* taste = ProgramContext::myTaste.Load();
    if (taste == nullptr || taste->getPropertiesOutput() == nullptr) {
        return;
    }
    const BaseConditionRecord& result = calcBlock.baseConditions.result;
    const double molarMass =
        MolarMassOfMixture(calcBlock.composition.normalised.value, asSet(result.set));
    // A layout without the ISO 6976 results has no status of the analysis to give it.
    const uint32_t gasStatus =
        (calcBlock.iso6976.evaluated != 0 ? calcBlock.iso6976.status : status::kInvalid) |
        status::InvalidIf(result.setUnknown != 0);
    writeDouble(calcBlock.basePropertyNodes.gasMolarMass, molarMass, gasStatus);
}

// Used by the AGA8 calculator update to mark its values stated at the source conditions.
uint32_t SourceSetMark() {
    return status::InvalidIf(calcBlock.baseConditions.source.setUnknown != 0);
}

// The air molar mass is written only when the properties output exists, while Base1's air Z and
// density are written whenever there is a taste.
void BasePropertiesStep() {
    const BaseConditionRecords& records = calcBlock.baseConditions;
    const BasePropertyNodes& nodes = calcBlock.basePropertyNodes;
    const BaseConditionRecord& result = records.result;
    const uint32_t resultStatus = status::InvalidIf(result.setUnknown != 0);
    const Taste* taste = ProgramContext::myTaste.Load();
    if (taste != nullptr) {
        if (taste->getPropertiesOutput() != nullptr) {
            writeDouble(nodes.airMolarMass, result.airMolarMass, resultStatus);
        }
        writeDouble(taste->getBase1AirZ(), result.airZ, resultStatus);
        writeDouble(taste->getBase1AirDensity(), result.airDensity, resultStatus);
    }
    const FbDoNode optional = calcBlock.optionalOutputs.optionalBaseOutput;
    if (optional != nullptr) {
        // optionalAirFailed always comes with optionalBaseInvalid, so this mark also covers a
        // failed air solve. setUnknown is the one copied from the result record.
        const uint32_t s = status::InvalidIf(records.optionalBaseInvalid != 0 ||
                                             records.optionalBase.setUnknown != 0);
        writeDouble(nodes.optionalAirZ, records.optionalBase.airZ, s);
        writeDouble(nodes.optionalAirDensity, records.optionalBase.airDensity, s);
    }
}
