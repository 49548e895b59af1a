/*
 * Reads the calculation-method codes, the method option and the two constant ratios from the
 * taste's nodes into calcBlock.methodParameters. Without a taste it emits a trace and leaves every
 * parameter as it was.
 */
#include "MethodParameters.h"

#include "CalcBlock.h"
#include "CalorantTrace.h"
#include "NodeReads.h"
#include "ProgramContext.h"
#include "Taste.h"

namespace {

// Used as the fallback value for both constant ratios when their read fails.
constexpr double kDefaultRatio = 1.0;
constexpr uint32_t kConstantK2Child = 2;

}  // namespace

void ReadMethodParameters() {
    const Taste* taste = ProgramContext::myTaste.Load();
    if (taste == nullptr) {
        CALORANT_TRACE(calorant::kTraceNoTaste, TraceFormat());
        return;
    }
    MethodParameters& parameters = calcBlock.methodParameters;
    parameters.calcMethod.Store(ReadIntegerParameter(taste->getCalcMethod()));
    parameters.measCalcMethod.Store(ReadIntegerParameter(taste->getMeasCalcMethod()));
    parameters.option = ReadUnsignedParameter(taste->getCalcMethodOption());
    parameters.constantK1 = FbDo_ReadDouble(taste->getBase1Const(), kDefaultRatio, nullptr, 0);
    const FbDoNode optionalBase = calcBlock.optionalOutputs.optionalBaseOutput;
    // constantK2 is updated only when the optional base-output node exists; otherwise it keeps its
    // previous value. It is read from child 2 of that node.
    if (optionalBase != nullptr) {
        parameters.constantK2 = FbDo_ReadDouble(FbDo_GetChild(optionalBase, kConstantK2Child),
                                                kDefaultRatio, nullptr, 0);
    }
}
