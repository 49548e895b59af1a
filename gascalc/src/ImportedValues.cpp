/*
 * Turns the imported base density, relative density and six heating values into their
 * method-reference and result-condition forms each cycle. Reload: SetupDensityInputs and
 * SetupHeatingValueInputs record which inputs are active and find the Rhob node's children. Cycle:
 * ConvertDensityInputs and ConvertHeatingValueInputs read the taste's nodes, derive the missing
 * density form through the source air density, and convert between reference sets. They set status
 * bits and write the results to Rhob and Base1, each write closed by FinishTreeCycle.
 * BaseDensityAt20C reads the converted base density afterwards. All functions do nothing or return
 * early when there is no active taste.
 */
#include "ImportedValues.h"

#include <cstring>

#include "CalcBlock.h"
#include "CalcCycle.h"
#include "CalorantTrace.h"
#include "FbDo/FbDoValueNode.h"
#include "GasInputChecks.h"
#include "ProgramContext.h"
#include "RefSetConversion.h"
#include "StatusBits.h"
#include "Taste.h"

namespace {

constexpr uint32_t kTraceNoAirDensity = 0xb0095;
// Rhob node missing at reload, while reading and while writing: by taste kind 1 to 3.
constexpr uint32_t kTraceRhobMissingSetup[3] = {0xb0003, 0xb0013, 0xb0023};
constexpr uint32_t kTraceRhobMissingRead[3] = {0xb0033, 0xb0043, 0xb0053};
constexpr uint32_t kTraceRhobMissingWrite[3] = {0xb0063, 0xb0073, 0xb0083};

// Index of Wi among the six heating values. kHeatingConverters covers only indices 0 to 4, so Wi
// is either copied or derived, never converted by the table.
constexpr int kInferiorWobbe = 5;

using Converter = double (*)(double, RefConditionSet, RefConditionSet);
// Converters of heating values 0 to 4 (HsV, HiV, HsM, HiM, Ws).
constexpr Converter kHeatingConverters[5] = {
    ConvertHeatingValueBetweenSets3, ConvertHeatingValueBetweenSets4,
    ConvertHeatingValueBetweenSets1, ConvertHeatingValueBetweenSets2,
    ConvertHeatingValueBetweenSets5};

// Null for a missing taste and for a taste of kind kTasteNone. Callers treat null as nothing to
// read or write.
const Taste* activeTaste() {
    const Taste* taste = ProgramContext::myTaste.Load();
    return taste != nullptr && taste->kind() != kTasteNone ? taste : nullptr;
}

// Every kind other than default and ZM1 takes the BM1 node.
FbDoNode rhobNode(const Taste& taste) {
    switch (taste.kind()) {
        case kTasteDefault:
            return taste.getRhobDefault();
        case kTasteZM1:
            return taste.getRhobZM1();
        default:
            return taste.getRhobBM1();
    }
}

// The Rhob node, or null with the trace of `traces` for the kind.
FbDoNode rhobOrTrace(const Taste* taste, const uint32_t* traces) {
    if (taste == nullptr) {
        return nullptr;
    }
    const FbDoNode node = rhobNode(*taste);
    if (node == nullptr) {
        // The trace is picked from a three-entry table by taste kind minus 1, so the kind here
        // must lie in 1 to 3.
        CALORANT_TRACE(traces[taste->kind() - 1], TraceFormat());
    }
    return node;
}

RefConditionSet sourceSet() {
    return static_cast<RefConditionSet>(calcBlock.baseConditions.source.set);
}
RefConditionSet resultSet() {
    return static_cast<RefConditionSet>(calcBlock.baseConditions.result.set);
}
constexpr RefConditionSet kMethodSet = static_cast<RefConditionSet>(kMethodReferenceSet);
// Metering at 20 degC and 1.01325 bar.
constexpr RefConditionSet kSet20C = 4;

// Reads happen only when the Rhob node exists. Otherwise densityValue and densityStatus keep their
// previous contents. A failed read yields the 0.0 default passed here.
void readDensityInputs() {
    ImportedValueRecords& imported = calcBlock.imported;
    const FbDoNode rhob = rhobOrTrace(activeTaste(), kTraceRhobMissingRead);
    if (rhob == nullptr) {
        return;
    }
    for (int i = 0; i < kDensityInputs; ++i) {
        imported.densityValue[i] =
            FbDo_ReadDouble(calcBlock.densityNodes.input[i], 0.0, &imported.densityStatus[i], 0);
    }
}

// The two derived densities go to the Rhob node's outputs only when Rhob exists. The
// result-condition values are written to Base1 regardless.
void writeDensityOutputs() {
    const Taste* taste = activeTaste();
    if (taste == nullptr) {
        return;
    }
    const ValueSet4& outputs = calcBlock.imported.densityOutputs;
    const FbDoNode rhob = rhobOrTrace(taste, kTraceRhobMissingWrite);
    if (rhob != nullptr) {
        const DensityNodes& nodes = calcBlock.densityNodes;
        FbDo_WriteDouble(nodes.output[0], outputs.value[kOutDensityFromRelative],
                         &outputs.status[kOutDensityFromRelative]);
        FbDo_WriteDouble(nodes.output[1], outputs.value[kOutRelativeFromDensity],
                         &outputs.status[kOutRelativeFromDensity]);
    }
    FbDo_WriteDouble(taste->getBase1rhob(), outputs.value[kOutBaseDensity],
                     &outputs.status[kOutBaseDensity]);
    FbDo_WriteDouble(taste->getBase1d(), outputs.value[kOutRelativeDensity],
                     &outputs.status[kOutRelativeDensity]);
    FinishTreeCycle();
}

// Replaces only the invalid bit and leaves the others, such as not-in-use, untouched.
void setInvalid(uint32_t& word, bool invalid) {
    word = (word & ~status::kInvalid) | status::InvalidIf(invalid);
}

// One pass of the density conversion; the bad flags carry over between the passes.
void convertDensityPass(bool& badDensity, bool& badRelative) {
    ImportedValueRecords& imported = calcBlock.imported;
    ValueSet4& reference = imported.densityAtMethodReference;
    ValueSet4& outputs = imported.densityOutputs;
    readDensityInputs();
    double rho = imported.densityValue[0];
    double d = imported.densityValue[1];
    // A zero, negative or non-finite input is replaced by 0 and its chain is marked bad. The bad
    // flag persists into the next pass even if that pass reads a good value.
    if (!IsPositiveFinite(d)) {
        d = 0.0;
        badRelative = true;
    }
    if (!IsPositiveFinite(rho)) {
        rho = 0.0;
        badDensity = true;
    }
    const double airDensity = calcBlock.baseConditions.source.airDensity;
    if (imported.densityActive[0] != 0) {
        if (IsPositiveFinite(airDensity)) {
            // Example: a base density of 0.8 kg/m3 with an air density of 1.29 kg/m3 gives a
            // relative density of about 0.620.
            outputs.value[kOutRelativeFromDensity] = rho / airDensity;
        } else {
            CALORANT_TRACE(kTraceNoAirDensity, TraceFormat(kTraceArgDouble), airDensity);
            outputs.value[kOutRelativeFromDensity] = 0.0;
            badDensity = true;
        }
    }
    if (imported.densityActive[1] != 0) {
        outputs.value[kOutDensityFromRelative] = d * airDensity;
    }
    const BaseConditionRecords& conditions = calcBlock.baseConditions;
    const bool sourceUnknown = conditions.source.setUnknown != 0;
    const bool resultUnknown = conditions.result.setUnknown != 0;
    // An unknown source set makes every value of a chain invalid. An unknown result set affects
    // only the values given at the result conditions.
    const bool relativeBad =
        badRelative || sourceUnknown || status::IsBad(imported.densityStatus[1]);
    const bool densityBad = badDensity || sourceUnknown || status::IsBad(imported.densityStatus[0]);
    setInvalid(outputs.status[kOutDensityFromRelative], relativeBad);
    setInvalid(outputs.status[kOutRelativeDensity], relativeBad || resultUnknown);
    setInvalid(reference.status[kRefRelativeDensity], relativeBad);
    setInvalid(reference.status[kRefDensityFromRelative], relativeBad);
    setInvalid(outputs.status[kOutRelativeFromDensity], densityBad);
    setInvalid(outputs.status[kOutBaseDensity], densityBad || resultUnknown);
    setInvalid(reference.status[kRefBaseDensity], densityBad);
    setInvalid(reference.status[kRefRelativeFromDensity], densityBad);
    // Set converter 1 is applied to relative densities and set converter 2 to densities. Both
    // reference-set values and the result-condition values are converted from the raw inputs or
    // from the source-condition derived values.
    const RefConditionSet from = sourceSet();
    reference.value[kRefRelativeFromDensity] =
        ConvertDensityBetweenSets1(outputs.value[kOutRelativeFromDensity], from, kMethodSet);
    reference.value[kRefDensityFromRelative] =
        ConvertDensityBetweenSets2(outputs.value[kOutDensityFromRelative], from, kMethodSet);
    reference.value[kRefRelativeDensity] = ConvertDensityBetweenSets1(d, from, kMethodSet);
    reference.value[kRefBaseDensity] = ConvertDensityBetweenSets2(rho, from, kMethodSet);
    outputs.value[kOutRelativeDensity] = ConvertDensityBetweenSets1(d, from, resultSet());
    outputs.value[kOutBaseDensity] = ConvertDensityBetweenSets2(rho, from, resultSet());
    status::InvalidateNonFinite(reference.value, reference.status);
    status::InvalidateNonFinite(outputs.value, outputs.status);
    // For each inactive input, its two reference entries and its two output entries are zeroed and
    // marked not in use. This runs after the conversions so that it overrides them.
    const struct {
        int input;
        int reference[2];
        int output[2];
    } stems[kDensityInputs] = {
        {0, {kRefBaseDensity, kRefRelativeFromDensity}, {kOutRelativeFromDensity, kOutBaseDensity}},
        {1,
         {kRefRelativeDensity, kRefDensityFromRelative},
         {kOutDensityFromRelative, kOutRelativeDensity}}};
    for (const auto& stem : stems) {
        if (imported.densityActive[stem.input] == 0) {
            for (int i = 0; i < 2; ++i) {
                reference.value[stem.reference[i]] = 0.0;
                reference.status[stem.reference[i]] |= status::kNotInUse;
                outputs.value[stem.output[i]] = 0.0;
                outputs.status[stem.output[i]] |= status::kNotInUse;
            }
        }
    }
    writeDensityOutputs();
}

// Index 5, and any index outside 0 to 4, maps to Wi.
FbDoNode heatingNode(const Taste& taste, int i) {
    switch (i) {
        case 0:
            return taste.getHVHM_HsV();
        case 1:
            return taste.getHVHM_HiV();
        case 2:
            return taste.getHVHM_HsM();
        case 3:
            return taste.getHVHM_HiM();
        case 4:
            return taste.getHVHM_Ws();
        default:
            return taste.getHVHM_Wi();
    }
}

// Only the default taste imports all six values; every other kind imports HsV alone.
int heatingInputsOf(const Taste& taste) {
    return taste.kind() == kTasteDefault ? kHeatingValues : 1;
}

void readHeatingValueInputs() {
    const Taste* taste = activeTaste();
    if (taste == nullptr) {
        return;
    }
    ImportedValueRecords& imported = calcBlock.imported;
    for (int i = 0; i < heatingInputsOf(*taste); ++i) {
        imported.heatingValue[i] =
            FbDo_ReadDouble(heatingNode(*taste, i), 0.0, &imported.heatingStatus[i], 0);
    }
}

// A heating value that is flagged, not a positive number, or given at an unknown set is not a
// valid input.
bool heatingInputBad(int i) {
    const ImportedValueRecords& imported = calcBlock.imported;
    return status::IsBad(imported.heatingStatus[i]) ||
           !IsPositiveFinite(imported.heatingValue[i]) ||
           calcBlock.baseConditions.source.setUnknown != 0;
}

// The inferior Wobbe index from the converted values of `set`: HiV x Ws / HsV.
void deriveInferiorWobbe(ValueSet6& values) {
    // Example: HsV 40, HiV 36 and Ws 50 give Wi = 36 x 50 / 40 = 45. A zero or non-finite HsV
    // yields 0 and the invalid bit. The validity of the raw HsV, HiV and Ws inputs is also
    // checked, and the flag is ORed onto any bits already set.
    const bool hsPositive = IsPositiveFinite(values.value[0]);
    const bool bad = !hsPositive || heatingInputBad(0) || heatingInputBad(1) || heatingInputBad(4);
    values.status[kInferiorWobbe] |= status::InvalidIf(bad);
    values.value[kInferiorWobbe] =
        hsPositive ? values.value[1] * values.value[4] / values.value[0] : 0.0;
}

void writeHeatingValueOutputs() {
    const Taste* taste = activeTaste();
    if (taste == nullptr) {
        return;
    }
    const ValueSet6& result = calcBlock.imported.heatingAtResult;
    const FbDoNode outputs[kHeatingValues] = {taste->getBase1HsV(), taste->getBase1HiV(),
                                              taste->getBase1HsM(), taste->getBase1HiM(),
                                              taste->getBase1Ws(),  taste->getBase1Wi()};
    // Only as many values as the taste imports are published, so a non-default taste publishes HsV
    // alone.
    for (int i = 0; i < heatingInputsOf(*taste); ++i) {
        FbDo_WriteDouble(outputs[i], result.value[i], &result.status[i]);
    }
    FinishTreeCycle();
}

}  // namespace

void SetupDensityInputs() {
    ImportedValueRecords& imported = calcBlock.imported;
    const FbDoNode rhob = rhobOrTrace(activeTaste(), kTraceRhobMissingSetup);
    DensityNodes& nodes = calcBlock.densityNodes;
    // Children 0 and 1 of Rhob are the inputs, and children kDensityInputs and up are the outputs.
    // They are looked up before the null check, and when Rhob is missing densityActive keeps its
    // earlier values.
    FindChildren(rhob, 0, nodes.input);
    FindChildren(rhob, kDensityInputs, nodes.output);
    if (rhob == nullptr) {
        return;
    }
    for (int i = 0; i < kDensityInputs; ++i) {
        imported.densityActive[i] = FbDo_IsActive(nodes.input[i]) != 0 ? 1 : 0;
    }
}

void SetupHeatingValueInputs() {
    const Taste* taste = activeTaste();
    if (taste == nullptr) {
        return;
    }
    ImportedValueRecords& imported = calcBlock.imported;
    for (int i = 0; i < heatingInputsOf(*taste); ++i) {
        imported.heatingActive[i] = FbDo_IsActive(heatingNode(*taste, i)) != 0 ? 1 : 0;
    }
    // A BM1 taste always uses HsV, whether or not its node is active.
    if (taste->kind() == kTasteBM1) {
        imported.heatingActive[0] = 1;
    }
}

void ConvertDensityInputs() {
    ImportedValueRecords& imported = calcBlock.imported;
    // The status words start each cycle at zero, since the passes below only set bits.
    std::memset(imported.densityAtMethodReference.status, 0,
                sizeof(imported.densityAtMethodReference.status));
    std::memset(imported.densityOutputs.status, 0, sizeof(imported.densityOutputs.status));
    // With neither input active, the inputs are still read. Then every reference and output value
    // is set to 0 and not in use, and written out.
    if (imported.densityActive[0] == 0 && imported.densityActive[1] == 0) {
        readDensityInputs();
        for (ValueSet4* set : {&imported.densityAtMethodReference, &imported.densityOutputs}) {
            for (int i = 0; i < kDensityValues; ++i) {
                set->value[i] = 0.0;
                set->status[i] = status::kNotInUse;
            }
        }
        writeDensityOutputs();
        return;
    }
    bool badDensity = false;
    bool badRelative = false;
    // Two passes share the bad flags, so an input found bad in the first pass keeps the second
    // pass's results invalid.
    convertDensityPass(badDensity, badRelative);
    convertDensityPass(badDensity, badRelative);
}

void ConvertHeatingValueInputs() {
    readHeatingValueInputs();
    ImportedValueRecords& imported = calcBlock.imported;
    ValueSet6& reference = imported.heatingAtMethodReference;
    ValueSet6& result = imported.heatingAtResult;
    const RefConditionSet from = sourceSet();
    std::memset(reference.status, 0, sizeof(reference.status));
    for (int i = 0; i < kInferiorWobbe; ++i) {
        reference.value[i] = kHeatingConverters[i](imported.heatingValue[i], from, kMethodSet);
    }
    // A given Wi is used as it stands only when the source is already the method set. In every
    // other case Wi is derived from the converted HiV, Ws and HsV.
    if (imported.heatingActive[kInferiorWobbe] != 0 && from == kMethodSet) {
        reference.value[kInferiorWobbe] = imported.heatingValue[kInferiorWobbe];
        reference.status[kInferiorWobbe] = status::InvalidIf(heatingInputBad(kInferiorWobbe));
    } else {
        deriveInferiorWobbe(reference);
    }
    for (int i = 0; i < kInferiorWobbe; ++i) {
        reference.status[i] |= status::InvalidIf(heatingInputBad(i));
    }
    for (int i = 0; i < kInferiorWobbe; ++i) {
        result.value[i] = kHeatingConverters[i](imported.heatingValue[i], from, resultSet());
    }
    // The result-side Wi is handled like the reference-side one but against the result set, and an
    // inactive Wi is reported as not in use.
    result.status[kInferiorWobbe] = 0;
    if (imported.heatingActive[kInferiorWobbe] == 0) {
        result.value[kInferiorWobbe] = 0.0;
        result.status[kInferiorWobbe] = status::kNotInUse;
    } else if (from == resultSet()) {
        result.value[kInferiorWobbe] = imported.heatingValue[kInferiorWobbe];
        result.status[kInferiorWobbe] = status::InvalidIf(heatingInputBad(kInferiorWobbe));
    } else {
        deriveInferiorWobbe(result);
    }
    // The converted values of inactive inputs are zeroed. Their result status is not-in-use, and
    // the status of active inputs is recomputed from scratch, which drops bits set earlier in the
    // cycle.
    for (int i = 0; i < kInferiorWobbe; ++i) {
        result.status[i] = 0;
        if (imported.heatingActive[i] == 0) {
            reference.value[i] = 0.0;
            result.value[i] = 0.0;
            result.status[i] = status::kNotInUse;
        } else {
            result.status[i] = status::InvalidIf(heatingInputBad(i));
        }
    }
    // An unknown result set invalidates every result value that is in use, leaving the not-in-use
    // ones unchanged.
    if (calcBlock.baseConditions.result.setUnknown != 0) {
        for (uint32_t& word : result.status) {
            word |= (word & status::kNotInUse) != 0 ? 0u : status::kInvalid;
        }
    }
    status::InvalidateNonFinite(reference.value, reference.status);
    status::InvalidateNonFinite(result.value, result.status);
    writeHeatingValueOutputs();
}

double BaseDensityAt20C() {
    return ConvertDensityBetweenSets2(calcBlock.imported.densityOutputs.value[kOutBaseDensity],
                                      resultSet(), kSet20C);
}
