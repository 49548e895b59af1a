/*
 * Computes three extended gas properties (speed of sound, isentropic exponent, heat capacity
 * ratio) for the extended-output node and publishes them with status words. ExtendedOutputsStep
 * clears the three status words, picks a solver by "CalcMethod", and writes value i to child i of
 * the node. The solvers are the DETAIL 1994 properties (1, 2), the AGA8 density solve (3),
 * SGERG-88 (18) and the 12-component calculator (19). They read the working pressure and
 * temperature, the normalised composition and the Zm result of the measuring state from calcBlock.
 * Each solver only ORs flags into the status words.
 */
#include "ExtendedOutputs.h"

#include <cmath>

#include "CalcBlock.h"
#include "GasInputChecks.h"
#include "ImportedValues.h"
#include "Sgerg88SecondForm.h"
#include "StatusBits.h"

namespace {

// Indices into values.value and values.status. They are also the child numbers of the
// extended-output node, so child 0 receives the speed of sound.
enum : int { kSpeedOfSound = 0, kIsentropicExponent = 1, kHeatCapacityRatio = 2 };

// True when the measuring state's pressure or temperature status carries the invalid bit. Every
// solver folds this in, so a flagged p or T flags the extended values as well.
bool measuringConditionsInvalid() {
    const MeasStateCalc& meas = calcBlock.conversion.meas;
    return ((meas.statusP | meas.statusT) & status::kInvalid) != 0;
}

// ORs `bits` into all three status words. Because it never clears a bit, flags set earlier in the
// cycle are kept.
void addToAll(ExtendedValues& values, uint32_t bits) {
    for (uint32_t& word : values.status) {
        word |= bits;
    }
}

// Whether the extended values found at the molar density D (mol/dm3) belong to the root that Zm
// reports. Under a DETAIL code of MeasCalcMethod Zm's method must have given a root (a Zm flagged
// only for its measuring conditions keeps it) and its density be D (the same within 1e-5; another
// root of the equation lies percents away); Zm of another method has no root of this equation,
// and its solve judges D alone.
bool isRootOfZm(double D) {
    const int32_t code = calcBlock.methodParameters.measCalcMethod.Load();
    if (code != kMeasCalcMethodDetailBracketed && code != kMeasCalcMethodDetailNewton) {
        return true;
    }
    const MeasStateCalc& meas = calcBlock.conversion.meas;
    const double zmDensity = meas.zResult.aga8.D;
    // A failed Zm solve (success 0) rejects D outright. Example: with zmDensity 10 mol/dm3 the
    // tolerance is 1e-4, so D = 10.00005 is accepted and D = 10.001 is not.
    return meas.zResult.success != 0 && std::fabs(D - zmDensity) <= 1e-5 * zmDensity;
}

// `newLayout` chooses between the AGA8 density solve and the DETAIL 1994 property routine. An
// inactive composition marks all three values not in use, and an invalid normalised composition
// marks them invalid; both checks return before any solve.
void calcExtPropsAga8(bool newLayout) {
    ExtendedOutputRecords& records = calcBlock.extended;
    ExtendedValues& values = records.values;
    const CompositionRecords& composition = calcBlock.composition;
    if (composition.settings.compositionActive == 0) {
        addToAll(values, status::kNotInUse);
        return;
    }
    if ((composition.normalised.status & status::kInvalid) != 0) {
        addToAll(values, status::kInvalid);
        return;
    }
    const MeasuringConditionsInput& input = calcBlock.conversion.input;
    bool ok = false;
    if (newLayout) {
        double z = 1.0;
        // Newton solve at the working p and T, where a nonzero method option switches the solver's
        // flag on. A return of 0 counts as success. Z lands in a local and is not published.
        ok = Aga8ZDensity(records.aga8, input.pWork, input.TWork, calcBlock.aga8Results.composition,
                          &z, calcBlock.aga8RangeFlags,
                          calcBlock.methodParameters.option != 0 ? 1 : 0, kAga8SolveNewton,
                          &records.recalculated) == 0;
        // Aga8Properties runs only when the solve set `recalculated`. Otherwise kept[] holds the
        // results of an earlier solve. The flag is reset here so that the next solve decides
        // again.
        if (ok && records.recalculated != 0) {
            records.recalculated = 0;
            Aga8Properties(records.aga8, &input.TWork, &records.aga8.D, &records.kept[0],
                           &records.kept[1], &records.kept[2]);
        }
        ok = ok && isRootOfZm(records.aga8.D);
        if (ok) {
            // The values are copied only on success. On failure the outputs keep the previous
            // cycle's numbers and are only flagged below.
            for (int i = 0; i < 3; ++i) {
                values.value[i] = records.kept[i];
            }
        }
    } else {
        // The DETAIL 1994 routine takes the base and working conditions and leaves its results in
        // calcBlock.aga8Detail1994.result. Its density Df is what gets checked against Zm's root.
        const BaseConditionRecord& result = calcBlock.baseConditions.result;
        Aga8Detail1994Props(calcBlock.aga8Detail1994, result.basePressure, result.baseTemperature,
                            input.pWork, input.TWork, calcBlock.aga8Results.composition);
        const Aga8Detail1994Result& props = calcBlock.aga8Detail1994.result;
        ok = props.status == kAga8Detail1994Ok && isRootOfZm(props.Df);
        if (ok) {
            values.value[kSpeedOfSound] = props.w;
            values.value[kIsentropicExponent] = props.kappa;
            values.value[kHeatCapacityRatio] = props.k;
        }
    }
    // The three belong to one state: a flagged one flags them all, and keeps its values as Zm
    // does.
    addToAll(values, status::InvalidIf(!ok || measuringConditionsInvalid()));
}

// Whether the inputs of the base-density form (base density, CO2, N2) are in use and valid.
bool sgergInputsValid() {
    constexpr uint32_t kUnusable = status::kInvalid | status::kNotInUse;
    const ImportedValueRecords& imported = calcBlock.imported;
    const uint32_t* components = calcBlock.composition.normalised.outStatus;
    // densityActive[0] is the base-density input. The status words of the base density at result
    // conditions and of the normalised CO2 and N2 fractions are ORed together, so a flag on any
    // one of them fails the check.
    return imported.densityActive[0] != 0 &&
           ((imported.densityOutputs.status[kOutBaseDensity] | components[kCO2] | components[kN2]) &
            kUnusable) == 0;
}

// SGERG-88 describes the gas by its base density at 20 degC together with its CO2 and N2
// fractions. Z is reused from Zm when Zm used the SGERG second form; otherwise it is solved here,
// and this path also requires valid measuring conditions and valid inputs.
void calcExtPropsSgerg() {
    ExtendedValues& values = calcBlock.extended.values;
    const double rho = BaseDensityAt20C();
    const double* composition = calcBlock.composition.normalised.value;
    const double co2 = composition[kCO2];
    const double n2 = composition[kN2];
    const MeasuringConditionsInput& input = calcBlock.conversion.input;
    const MeasStateCalc& meas = calcBlock.conversion.meas;
    double z = 0.0;
    bool ok = false;
    if (calcBlock.methodParameters.measCalcMethod.Load() == kMeasCalcMethodSgergSecondForm) {
        z = meas.zResult.Z;
        ok = (meas.statusZ & status::kInvalid) == 0;
    } else {
        ok = SgergZ(&rho, &co2, &n2, &input.pWork, &input.TWork, &z) != 0 &&
             !measuringConditionsInvalid() && sgergInputsValid();
    }
    bool ok2 = false;
    // Property1 yields the isentropic exponent, and Property2 takes that exponent together with z
    // to yield the speed of sound. If Property1 fails, ok is cleared, which also flags the speed
    // of sound because that needs ok and ok2.
    if (SgergExtProperty1(&rho, &n2, &input.pWork, &input.TWork,
                          &values.value[kIsentropicExponent]) != 0) {
        ok2 =
            SgergExtProperty2(&rho, &co2, &n2, &input.TWork, &z, &values.value[kIsentropicExponent],
                              &values.value[kSpeedOfSound]) != 0;
    } else {
        ok = false;
    }
    values.status[kIsentropicExponent] |= status::InvalidIf(!ok);
    values.status[kSpeedOfSound] |= status::InvalidIf(!(ok && ok2));
    // This method produces no heat capacity ratio.
    values.status[kHeatCapacityRatio] |= status::kNotInUse;
}

// With no calculator object ok stays false, so both values are flagged invalid whenever the
// composition is active.
void calcExtPropsAga8x12() {
    ExtendedValues& values = calcBlock.extended.values;
    const MeasuringConditionsInput& input = calcBlock.conversion.input;
    const MeasStateCalc& meas = calcBlock.conversion.meas;
    Aga8Calculator12* calculator = calcBlock.aga8Calculator12;
    Aga8x12Results& results = calcBlock.aga8x12;
    double z = 1.0;
    bool ok = false;
    if (calculator != nullptr) {
        // When Zm was computed by the same calculator, its Z is reused instead of solving again.
        // Otherwise the calculator solves the density and hands back the reduced density and
        // derivative term that properties() needs.
        if (calcBlock.methodParameters.measCalcMethod.Load() == kMeasCalcMethodCalculator12) {
            z = meas.zResult.Z;
            ok = (meas.statusZ & status::kInvalid) == 0;
        } else {
            ok = calculator->solveDensity(input.pWork, input.TWork, z) != 0;
            calculator->getResults(results.reducedDensity, results.derivativeTerm);
        }
        // properties() is written before `&& ok` so that it runs even when the density step
        // failed. The outputs are then flagged through ok.
        ok = calculator->properties(input.TWork, z, results.reducedDensity, results.derivativeTerm,
                                    values.value[kIsentropicExponent],
                                    values.value[kSpeedOfSound]) != 0 &&
             ok;
    }
    const CompositionRecords& composition = calcBlock.composition;
    uint32_t bits = 0;
    // An inactive composition gives not-in-use in place of any invalid flag.
    if (composition.settings.compositionActive == 0) {
        bits = status::kNotInUse;
    } else {
        bits = status::InvalidIf((composition.normalised.status & status::kInvalid) != 0 || !ok ||
                                 measuringConditionsInvalid());
    }
    values.status[kSpeedOfSound] |= bits;
    values.status[kIsentropicExponent] |= bits;
    // With an active composition, an output that is zero, negative or not finite is flagged
    // invalid even when every call succeeded.
    if (composition.settings.compositionActive != 0) {
        values.status[kIsentropicExponent] |=
            status::InvalidIf(!IsPositiveFinite(values.value[kIsentropicExponent]));
        values.status[kSpeedOfSound] |=
            status::InvalidIf(!IsPositiveFinite(values.value[kSpeedOfSound]));
    }
    values.status[kHeatCapacityRatio] |= status::kNotInUse;
}

}  // namespace

// Without an extended-output node nothing is computed or written, and the status words keep their
// last values.
void ExtendedOutputsStep() {
    const FbDoNode node = calcBlock.optionalOutputs.extendedOutput;
    if (node == nullptr) {
        return;
    }
    ExtendedValues& values = calcBlock.extended.values;
    // The solvers only OR bits in, so the words must start each cycle at zero.
    values.status[0] = values.status[1] = values.status[2] = 0;
    switch (calcBlock.methodParameters.calcMethod.Load()) {
        case 1:
        case 2:
            calcExtPropsAga8(false);
            break;
        case 3:
            calcExtPropsAga8(true);
            break;
        case 18:
            calcExtPropsSgerg();
            break;
        case 19:
            calcExtPropsAga8x12();
            break;
        default:
            addToAll(values, status::kNotInUse);
            break;
    }
    // Each of the three values is written with its own status word to the node's children 0 to 2.
    for (uint32_t i = 0; i < 3; ++i) {
        FbDo_WriteDouble(FbDo_GetChild(node, i), values.value[i], &values.status[i]);
    }
}
