/*
 * Turns the "CalcMethod" and MeasCalcMethod codes into method indices 0 to 21 and runs the method
 * of an index on the block's inputs, then judges its result. runMethod records in a marks array
 * which of the seven inputs the method took. CalcZByMethodIndex ORs those marks into
 * calcBlock.useMarks and rates only the marked inputs, first as usable and then as good. It sets
 * notFullyValid when the method, the Z window or any marked input fails. The two entry points add
 * their own checks, the base-pressure window for base states. On failure they leave Z at 1.0 with
 * notFullyValid set.
 */
#include "MethodSelection.h"

#include "CalcBlock.h"
#include "CalorantTrace.h"
#include "Iso6976.h"
#include "Nx19.h"
#include "Sgerg88Checked.h"
#include "Sgerg88SecondForm.h"
#include "Sgerg88Variant.h"
#include "StatusBits.h"

namespace {

constexpr uint32_t kTraceRejectedIndex = 0xd0003;
constexpr uint32_t kTraceAga8Index0Failed = 0xd0015;
constexpr uint32_t kTraceAga8Failed = 0xd0025;
constexpr uint32_t kTraceOutcome = 0xd0037;
constexpr uint32_t kTraceMarks = 0xd0047;
constexpr uint32_t kTraceActive = 0xd0057;
constexpr uint32_t kTraceUnusable = 0xd0067;
constexpr uint32_t kTraceGood = 0xd0077;
constexpr uint32_t kTraceRejectedCalcMethod = 0xd0083;
constexpr uint32_t kTraceRejectedMeasMethod = 0xd0093;
constexpr uint32_t kTraceNoGasZAtBase = 0xd0107;

// The seven inputs a method may use, in their trace order.
enum MethodInput : int {
    kInHeatingValue,
    kInBaseDensity,
    kInRelativeDensity,
    kInCO2,
    kInH2,
    kInN2,
    kInComposition,
    kMethodInputCount
};

// An input as the method sees it: its active flag, the status word of the value the method
// takes (derived words carry only 0x1, 0x400 and the LOP field), and whether the value was
// already unusable where it was read (INIT, or a fault flag without a LOP level).
struct InputState {
    uint32_t active;
    uint32_t status;
    int32_t unusableAsRead;
};

// Whether any component in use was unusable as read.
int32_t compositionUnusableAsRead() {
    const CompositionRecords& composition = calcBlock.composition;
    for (int k = 0; k < kComponentCount; ++k) {
        if (composition.settings.active[k] != 0 &&
            IsValueUnusable(composition.gas.status[k]) != 0) {
            return 1;
        }
    }
    return 0;
}

// The status word is the normalised output's, while the unusable-as-read test uses the component's
// raw gas status.
InputState componentState(int k) {
    const CompositionRecords& composition = calcBlock.composition;
    return {composition.settings.active[k], composition.normalised.outStatus[k],
            IsValueUnusable(composition.gas.status[k])};
}

// SGERG-88 variants 0 to 4 by the contents they take: CO2; N2; CO2 and H2; H2 and N2; CO2 and N2.
constexpr bool kVariantUses[5][3] = {  // CO2, H2, N2
    {true, false, false},
    {false, false, true},
    {true, true, false},
    {false, true, true},
    {true, false, true}};

// The methods on the base density that read it at the result conditions (BaseDensityAt20C), not
// at set 5: NX-19 on the base density and the SGERG-88 second form.
constexpr int32_t kMethodIndexNx19BaseDensity = 14;
constexpr int32_t kMethodIndexSgergSecondForm = 16;

// Whether the method of `index` reads the base density through the result set, and so takes that
// value's status word, which also marks a result set outside 1 to 17: the conversions through
// such a set leave the density where it was.
bool readsDensityOfResultSet(int32_t index) {
    return index == kMethodIndexNx19BaseDensity || index == kMethodIndexSgergSecondForm;
}

// The input as the method of `index` takes it.
InputState inputState(int input, int32_t index) {
    const ImportedValueRecords& imported = calcBlock.imported;
    const CompositionRecords& composition = calcBlock.composition;
    switch (input) {
        case kInHeatingValue:
            return {imported.heatingActive[0], imported.heatingAtMethodReference.status[0],
                    IsValueUnusable(imported.heatingStatus[0])};
        case kInBaseDensity:
            return {imported.densityActive[0],
                    readsDensityOfResultSet(index)
                        ? imported.densityOutputs.status[kOutBaseDensity]
                        : imported.densityAtMethodReference.status[kRefBaseDensity],
                    IsValueUnusable(imported.densityStatus[0])};
        case kInRelativeDensity:
            return {imported.densityActive[1],
                    imported.densityAtMethodReference.status[kRefRelativeDensity],
                    IsValueUnusable(imported.densityStatus[1])};
        case kInCO2:
            return componentState(kCO2);
        case kInH2:
            return componentState(kH2);
        case kInN2:
            return componentState(kN2);
        // kInComposition and any other input number fall through to the whole composition's state.
        default:
            return {composition.settings.compositionActive, composition.normalised.status,
                    compositionUnusableAsRead()};
    }
}

// The values the methods take.
struct MethodValues {
    double hs;               // HsV at set 5
    double derivedRelative;  // relative density derived from the base density, set 5
    double relative;         // relative-density input at set 5
    double co2, h2, n2;
};

MethodValues methodValues() {
    const ImportedValueRecords& imported = calcBlock.imported;
    const double* value = calcBlock.composition.normalised.value;
    return {imported.heatingAtMethodReference.value[0],
            imported.densityAtMethodReference.value[kRefRelativeFromDensity],
            imported.densityAtMethodReference.value[kRefRelativeDensity],
            value[kCO2],
            value[kH2],
            value[kN2]};
}

// Overwrites the CO2, H2 and N2 marks with the variant's row, so an earlier 1 in those places is
// replaced, not ORed.
void markVariant(int variant, uint32_t* marks) {
    marks[kInCO2] = kVariantUses[variant][0] ? 1 : 0;
    marks[kInH2] = kVariantUses[variant][1] ? 1 : 0;
    marks[kInN2] = kVariantUses[variant][2] ? 1 : 0;
}

// Returns 1 when Aga8ZDensity reports no failure, and the configured option becomes its 0/1
// range-check flag. A failure is traced under the id the caller passes.
int32_t runAga8(ZResult& zResult, double p, double T, int32_t option, uint8_t mode,
                uint32_t traceId) {
    const uint8_t failed =
        Aga8ZDensity(zResult.aga8, p, T, calcBlock.aga8Results.composition, &zResult.Z,
                     calcBlock.aga8RangeFlags, option != 0 ? 1 : 0, mode, nullptr);
    if (failed != 0) {
        CALORANT_TRACE(traceId, TraceFormat());
    }
    return failed == 0 ? 1 : 0;
}

// Without a bound 12-component calculator the method fails at once. With a non-zero option the
// reduced density and derivative term are stored in calcBlock.aga8x12 whatever solveDensity
// returned.
int32_t runCalculator12(double p, double T, ZResult& zResult, int32_t option) {
    Aga8Calculator12* calculator = calcBlock.aga8Calculator12;
    if (calculator == nullptr) {
        CALORANT_TRACE(calorant::kTraceNoCalculator, TraceFormat());
        return 0;
    }
    const int32_t ok = calculator->solveDensity(p, T, zResult.Z);
    if (option != 0) {
        calculator->getResults(calcBlock.aga8x12.reducedDensity, calcBlock.aga8x12.derivativeTerm);
    }
    return ok;
}

// Runs the method of `index`; sets the marks of the inputs it used. Returns its success.
int32_t runMethod(int32_t index, double p, double T, ZResult& zResult, int32_t option,
                  const BaseConditionRecord* baseRecord, uint32_t* marks) {
    // All values are fetched up front even though each method uses only some of them.
    const MethodValues v = methodValues();
    const uint8_t check = option != 0 ? 1 : 0;
    double& Z = zResult.Z;
    uint8_t unused[3] = {};
    if (index == 0) {
        marks[kInComposition] = 1;
        // The composition mark is set before the null check, so a missing record still counts the
        // composition as used.
        if (baseRecord == nullptr) {
            return 0;
        }
        // The ISO 6976 branch always reports success; its Z is then judged by the gas window,
        // since solvesDetailEquation is false for it.
        if (baseRecord->useIso6976Z != 0) {
            Z = Iso6976Z(calcBlock.composition.normalised.value, p, T,
                         static_cast<RefConditionSet>(baseRecord->set));
            return 1;
        }
        return runAga8(zResult, p, T, option, kAga8SolveBracketed, kTraceAga8Index0Failed);
    }
    if (index == 1 || index == 2) {
        marks[kInComposition] = 1;
        // Index 1 runs the solver in mode 0 and index 2 in mode 1.
        return runAga8(zResult, p, T, option, static_cast<uint8_t>(index - 1), kTraceAga8Failed);
    }
    if (index >= 3 && index <= 12) {
        // Indices 3 to 7 use the relative density derived from the base density, and 8 to 12 use
        // the relative-density input. For example, index 10 gives variant 2 on the input relative
        // density and marks heating value, relative density, CO2 and H2.
        const bool derived = index <= 7;
        const int variant = derived ? index - 3 : index - 8;
        marks[kInHeatingValue] = 1;
        marks[derived ? kInBaseDensity : kInRelativeDensity] = 1;
        markVariant(variant, marks);
        return SgergZVariant(variant, v.hs, derived ? v.derivedRelative : v.relative, v.co2, v.n2,
                             v.h2, p, T, &Z, 0, check);
    }
    switch (index) {
        case 13:
            marks[kInRelativeDensity] = marks[kInCO2] = marks[kInN2] = 1;
            return Nx19Z(v.relative, v.co2, v.n2, p, T, &Z);
        case kMethodIndexNx19BaseDensity:
            marks[kInBaseDensity] = marks[kInCO2] = marks[kInN2] = 1;
            return Nx19VariantZ(BaseDensityAt20C(), v.co2, v.n2, p, T, &Z);
        case 15:
            marks[kInHeatingValue] = marks[kInRelativeDensity] = marks[kInCO2] = marks[kInN2] = 1;
            // The three extra outputs of Nx19ModZ are not used, and any non-zero return is folded
            // to 1.
            return Nx19ModZ(v.hs, v.relative, v.co2, v.n2, p, T, &Z, &unused[0], &unused[1],
                            &unused[2], 1) != 0
                       ? 1
                       : 0;
        case kMethodIndexSgergSecondForm: {
            marks[kInBaseDensity] = marks[kInCO2] = marks[kInN2] = 1;
            const double rho = BaseDensityAt20C();
            return SgergZ(&rho, &v.co2, &v.n2, &p, &T, &Z);
        }
        case kMethodIndexCalculator12:
            marks[kInComposition] = 1;
            return runCalculator12(p, T, zResult, option);
        // Indices 18 and 20 differ only in which relative density they take: derived for 18, input
        // for 20. Both mark CO2 and H2 and pass 1 as the eighth argument.
        case 18:
        case 20:
            marks[kInHeatingValue] = marks[kInCO2] = marks[kInH2] = 1;
            marks[index == 18 ? kInBaseDensity : kInRelativeDensity] = 1;
            return SgergZChecked(v.hs, index == 18 ? v.derivedRelative : v.relative, v.co2, v.h2, p,
                                 T, &Z, 1, check);
        // Variant 3 (H2 and N2) with the eighth argument 1. Index 19 takes the derived relative
        // density and 21 the input one.
        case 19:
        case 21:
            marks[kInHeatingValue] = marks[kInH2] = marks[kInN2] = 1;
            marks[index == 19 ? kInBaseDensity : kInRelativeDensity] = 1;
            return SgergZVariant(3, v.hs, index == 19 ? v.derivedRelative : v.relative, v.co2, v.n2,
                                 v.h2, p, T, &Z, 1, check);
        default:
            CALORANT_TRACE(kTraceRejectedIndex, TraceFormat(kTraceArgInt), index);
            return 0;
    }
}

// ORs into the block's marks, so uses pile up across every evaluation until the marks are reset.
void addMarks(const uint32_t* marks) {
    InputUseMarks& use = calcBlock.useMarks;
    use.heatingValue |= marks[kInHeatingValue];
    use.baseDensity |= marks[kInBaseDensity];
    use.relativeDensity |= marks[kInRelativeDensity];
    use.component[kCO2] |= marks[kInCO2];
    use.component[kH2] |= marks[kInH2];
    use.component[kN2] |= marks[kInN2];
    use.composition |= marks[kInComposition];
}

// An input is unusable when either the word the method takes or the word where it was read fails
// IsValueUnusable.
int32_t isUnusable(const InputState& input) {
    return (IsValueUnusable(input.status) != 0 || input.unusableAsRead != 0) ? 1 : 0;
}

// Sent only for a result that is not fully valid. The unusable and good columns are computed for
// all seven inputs, marked or not. When usability failed, good stays at its initial 1 because it
// was never evaluated.
void traceNotFullyValid(int32_t index, int32_t ok, int32_t usable, int32_t good,
                        const uint32_t* marks, const InputState* inputs) {
    const uint32_t seven = TraceFormat(kTraceArgInt, kTraceArgInt, kTraceArgInt, kTraceArgInt,
                                       kTraceArgInt, kTraceArgInt, kTraceArgInt);
    CALORANT_TRACE(kTraceOutcome,
                   TraceFormat(kTraceArgInt, kTraceArgInt, kTraceArgInt, kTraceArgInt), index, ok,
                   usable, good);
    CALORANT_TRACE(kTraceMarks, seven, marks[0], marks[1], marks[2], marks[3], marks[4], marks[5],
                   marks[6]);
    CALORANT_TRACE(kTraceActive, seven, inputs[0].active, inputs[1].active, inputs[2].active,
                   inputs[3].active, inputs[4].active, inputs[5].active, inputs[6].active);
    uint32_t unusable[kMethodInputCount];
    uint32_t goodStatus[kMethodInputCount];
    for (int i = 0; i < kMethodInputCount; ++i) {
        unusable[i] = static_cast<uint32_t>(isUnusable(inputs[i]));
        goodStatus[i] = status::IsBad(inputs[i].status) ? 0 : 1;
    }
    CALORANT_TRACE(kTraceUnusable, seven, unusable[0], unusable[1], unusable[2], unusable[3],
                   unusable[4], unusable[5], unusable[6]);
    CALORANT_TRACE(kTraceGood, seven, goodStatus[0], goodStatus[1], goodStatus[2], goodStatus[3],
                   goodStatus[4], goodStatus[5], goodStatus[6]);
}

// Whether the method of `index` solves the DETAIL equation: its result is judged by its root
// (a stable fluid state, in the method itself) and not by the Z window, which would cut a
// dense fluid's branch in two.
bool solvesDetailEquation(int32_t index, const BaseConditionRecord* baseRecord) {
    // For index 0 the outcome depends on the record: the AGA8 branch counts as DETAIL, while the
    // ISO 6976 branch and a missing record do not.
    if (index == 0) {
        return baseRecord != nullptr && baseRecord->useIso6976Z == 0;
    }
    return index == 1 || index == 2 || index == kMethodIndexCalculator12;
}

// The option a switch passes for a method index.
int32_t optionFor(int32_t index, bool measuringState) {
    // The 12-component calculator gets 1 only for the measuring state, so its reduced density and
    // derivative term are stored only there.
    if (index == kMethodIndexCalculator12) {
        return measuringState ? 1 : 0;
    }
    // The NX-19 methods and the SGERG second form always get 0 and ignore the configured option.
    if (index >= 13 && index <= 16) {
        return 0;
    }
    return static_cast<int32_t>(calcBlock.methodParameters.option);
}

}  // namespace

bool IsGasCompressionFactor(double Z) {
    return Z >= kLowestGasZ && Z <= kHighestGasZ;
}

bool IsGasZAtBasePressure(double Z, double p) {
    // At p = 1 bar the window is 0.9 to 1.01, and at 10 bar it is 0.0 to 1.1. Comparisons with NaN
    // are false, so a NaN never passes.
    return Z >= 1.0 - kGasZDropPerBar * p && Z <= 1.0 + kGasZRisePerBar * p;
}

int32_t IsValueUnusable(const uint32_t& word) {
    // INIT makes a value unusable whatever else is set. A fault flag is excused only when some LOP
    // level is present.
    if ((word & status::kInit) != 0) {
        return 1;
    }
    if ((word & status::kFaultFlags) != 0) {
        return (word & status::kLopMask) == 0 ? 1 : 0;
    }
    return 0;
}

int32_t MethodIndexOfCalcMethod(int32_t code) {
    // Codes 1 to 16 map to indices 0 to 15, and codes 18 to 23 to 16 to 21. For example, code 18
    // (SGERG second form) becomes 16 and code 19 becomes 17, the calculator index. Code 17, the
    // constant method, gives -1.
    if (code < kCalcMethodFirst || code > kCalcMethodLast || code == kCalcMethodConstant) {
        return -1;
    }
    return code < kCalcMethodConstant ? code - 1 : code - 2;
}

int32_t MethodIndexOfMeasCalcMethod(int32_t code) {
    // Measuring codes 1 to 15 keep their number and codes 17 to 22 drop by one, so no code reaches
    // index 0. For example, code 18 becomes 17. Code 16, the constant method, gives -1.
    if (code < 1 || code > kCalcMethodLast - 1 || code == kMeasCalcMethodConstant) {
        return -1;
    }
    return code < kMeasCalcMethodConstant ? code : code - 1;
}

int32_t CalcZByMethodIndex(int32_t index, double p, double T, ZResult& zResult, int32_t option,
                           BaseConditionRecord* baseRecord) {
    uint32_t marks[kMethodInputCount] = {};
    // The gas-window test runs only after the method succeeded, and it is skipped for the DETAIL
    // solvers.
    const int32_t ok =
        runMethod(index, p, T, zResult, option, baseRecord, marks) != 0 &&
                (solvesDetailEquation(index, baseRecord) || IsGasCompressionFactor(zResult.Z))
            ? 1
            : 0;
    // Marks are recorded even for a failed method, so its inputs count as used.
    addMarks(marks);
    if (ok == 0) {
        // Reset before the input checks, so Z is 1.0 after a method failure or a rejected window.
        zResult.Z = 1.0;
    }
    InputState inputs[kMethodInputCount];
    int32_t usable = 1;
    for (int i = 0; i < kMethodInputCount; ++i) {
        // Every input's state is read for the trace, but only the marked ones decide usability.
        inputs[i] = inputState(i, index);
        if (marks[i] != 0) {
            usable &= (inputs[i].active != 0 && isUnusable(inputs[i]) == 0) ? 1 : 0;
        }
    }
    int32_t good = 1;
    // Goodness (no bad status bit) is checked only when the run and the usability both passed.
    if (ok != 0 && usable != 0) {
        for (int i = 0; i < kMethodInputCount; ++i) {
            if (marks[i] != 0) {
                good &= (inputs[i].active != 0 && !status::IsBad(inputs[i].status)) ? 1 : 0;
            }
        }
    }
    zResult.notFullyValid = (ok != 0 && usable != 0 && good != 0) ? 0 : 1;
    if (zResult.notFullyValid != 0) {
        traceNotFullyValid(index, ok, usable, good, marks, inputs);
    }
    // A usable result with a bad-status input returns 1 while notFullyValid stays set.
    return ok & usable;
}

int32_t CalcZByCalcMethod(double p, double T, ZResult& zResult, BaseConditionRecord* baseRecord) {
    const int32_t code = calcBlock.methodParameters.calcMethod.Load();
    const int32_t index = MethodIndexOfCalcMethod(code);
    int32_t result = 0;
    if (index < 0) {
        CALORANT_TRACE(kTraceRejectedCalcMethod, TraceFormat(kTraceArgInt), code);
    } else {
        // The base record reaches only index 0; every other method gets nullptr.
        result = CalcZByMethodIndex(index, p, T, zResult, optionFor(index, false),
                                    index == 0 ? baseRecord : nullptr);
        // The base-pressure window applies only to a result that has already passed. Failing it
        // turns that result into a failure handled like the method's own.
        if (result != 0 && !IsGasZAtBasePressure(zResult.Z, p)) {
            CALORANT_TRACE(kTraceNoGasZAtBase,
                           TraceFormat(kTraceArgInt, kTraceArgDouble, kTraceArgDouble), index,
                           zResult.Z, p);
            result = 0;
        }
    }
    zResult.success = result;
    if (result == 0) {
        // Also covers a rejected code, where CalcZByMethodIndex never ran and Z would otherwise
        // keep its previous value.
        zResult.Z = 1.0;
        zResult.notFullyValid = 1;
    }
    return zResult.success;
}

int32_t CalcZmByMeasMethod(double p, double T, ZResult& zResult) {
    const int32_t code = calcBlock.methodParameters.measCalcMethod.Load();
    const int32_t index = MethodIndexOfMeasCalcMethod(code);
    int32_t result = 0;
    if (index < 0) {
        CALORANT_TRACE(kTraceRejectedMeasMethod, TraceFormat(kTraceArgInt), code);
    } else {
        // No pressure window applies at the measuring state, which has no base record.
        result = CalcZByMethodIndex(index, p, T, zResult, optionFor(index, true), nullptr);
    }
    zResult.success = result != 0 ? 1 : 0;
    if (zResult.success == 0) {
        zResult.Z = 1.0;
        zResult.notFullyValid = 1;
    }
    return zResult.success;
}
