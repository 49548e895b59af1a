/*
 * Implements the input parts. Each process call reads its input nodes with their status words,
 * publishes value and status on the output nodes, and keeps the value for getValue and getStatus.
 * InputWithUpperWarning runs the SimpleInput step first and then the debounced warning on the
 * value just read. TwofoldInputWithUpperWarning reads and publishes both sensors, picks one by a
 * fixed order of rules, and stores the choice in an atomic flag that isFirstSensorInUse reports to
 * other tasks. It assigns all four caller flags itself instead of only raising them.
 */
#include "InputParts.h"

#include "NodeIo.h"
#include "TarvoTrace.h"
#include "ValueStatus.h"

namespace {

// Trace file 4: the input parts.
constexpr uint32_t kFile = 4;
// Traced, instead of raising any flag, when an input is unusable while the start-up phase is still
// pending.
constexpr uint32_t kFailureDuringStartUpTrace = TraceId(kFile, 0, 7);
constexpr uint32_t kValueTrace = TraceId(kFile, 1, 7);
constexpr uint32_t kFirstRuleTrace = TraceId(kFile, 2, 7);  // rules 1-5: points 2-6
// The point right after the five rule points.
constexpr uint32_t kSensorQueryTrace = TraceId(kFile, 7, 7);

// Reads an input node's value and status word (the read happens even when it is not in use).
double readInput(FbDoNode input, uint32_t* status) {
    *status = 0;
    // The status word is zeroed before the read, so no bits from an earlier call reach the caller
    // through it.
    return FbDo_ReadDoubleWithStatus(input, 0.0, nullptr, status, 0);
}

// Publishes an input's value on its output: with the input's status (OOO added to a value that
// is NaN or infinite), or exactly 0x1 when the input node is not in use.
void publish(FbDoNode input, FbDoNode output, double value, uint32_t status) {
    // The in-use test is made on the input node, not the output. An input out of use publishes
    // kStatusOutOfUse alone, and every other bit of its read status is dropped.
    node_io::writeDouble(
        output, value,
        FbDo_IsInUse(input) != 0 ? measuredValueStatus(value, status) : kStatusOutOfUse);
}

}  // namespace

SimpleInput::SimpleInput(DoubleInputNode input, DoubleOutputNode output,
                         const UnsignedParameter& startUpDelay)
    : myStartUp(startUpDelay), myInput(input), myOutput(output) {}

void SimpleInput::process(bool* alarm, bool*, bool* inputFailure, bool*) {
    // Advanced once per call and before the status is judged, so the start-up delay is counted in
    // process calls.
    myStartUp.advance();
    myValue = readInput(myInput, &myStatus);
    // The caller's flags are never cleared here, so the caller must reset them between cycles. A
    // status with the OOU bit set never raises them, even after start-up.
    if (!isUsable(myStatus)) {
        if (myStartUp.isPending()) {
            TARVO_TRACE(Tarvo_GetTraceSelector(), kFailureDuringStartUpTrace, TraceFormat());
        } else if ((myStatus & kStatusOutOfUse) == 0) {
            *alarm = true;
            *inputFailure = true;
        }
    }
    TARVO_TRACE(Tarvo_GetTraceSelector(), kValueTrace, TraceFormat(kTraceArgDouble, kTraceArgText),
                myValue, statusToString(myStatus).c_str());
    // Published whether or not the read failed, so the output always carries this cycle's reading.
    publish(myInput, myOutput, myValue, myStatus);
}

bool UpperWarning::evaluate(double value) {
    // The limit is tested before the reset node. While the limit is out of use, the reset node is
    // not read and the debounce keeps its state.
    if (!myLimit.valid) {
        node_io::writeBool(myOutput, false);
        return false;
    }
    if (node_io::isUsableAndTrue(myResetNode)) {
        myDebounce.reset();
        node_io::writeBool(myOutput, false);
        return false;
    }
    // The raw comparison goes through the debounce every cycle. The written and returned warning
    // is the debounced state, not this sample's comparison.
    const bool warning = myDebounce.update(isHigh(value));
    node_io::writeBool(myOutput, warning);
    return warning;
}

InputWithUpperWarning::InputWithUpperWarning(DoubleInputNode input, DoubleOutputNode output,
                                             const DoubleParameter& warningLimit,
                                             BoolOutputNode warningOutput, BoolInputNode resetNode,
                                             const UnsignedParameter& startUpDelay)
    : SimpleInput(input, output, startUpDelay), myWarning(warningLimit, warningOutput, resetNode) {}

void InputWithUpperWarning::process(bool* alarm, bool* warning, bool* inputFailure,
                                    bool* sensorFailure) {
    // Runs first so that getValue hands this cycle's value, not the last one, to the warning.
    SimpleInput::process(alarm, warning, inputFailure, sensorFailure);
    if (myWarning.evaluate(getValue())) {
        *warning = true;
    }
}

// The slot pointer is kept so that a copy can point the shared slot at itself.
TwofoldInputWithUpperWarning::TwofoldInputWithUpperWarning(
    DoubleInputNode sensor1Input, DoubleInputNode sensor2Input, DoubleOutputNode sensor1Output,
    DoubleOutputNode sensor2Output, const DoubleParameter& warningLimit,
    BoolOutputNode warningOutput, BoolInputNode resetNode, MemberSlot<bool()>* sensorQuery,
    const UnsignedParameter& startUpDelay)
    : mySensor1Input(sensor1Input),
      mySensor2Input(sensor2Input),
      mySensor1Output(sensor1Output),
      mySensor2Output(sensor2Output),
      myWarning(warningLimit, warningOutput, resetNode),
      mySensorQuery(sensorQuery),
      myStartUp(startUpDelay) {
    *mySensorQuery = MemberSlot<bool()>(this, &TwofoldInputWithUpperWarning::isFirstSensorInUse);
}

// The atomic flag cannot be copied, so its current value is loaded into the new one. The query
// slot is then pointed at the copy.
TwofoldInputWithUpperWarning::TwofoldInputWithUpperWarning(
    const TwofoldInputWithUpperWarning& other)
    : mySensor1Input(other.mySensor1Input),
      mySensor2Input(other.mySensor2Input),
      mySensor1Output(other.mySensor1Output),
      mySensor2Output(other.mySensor2Output),
      myWarning(other.myWarning),
      myChosenValue(other.myChosenValue),
      myChosenStatus(other.myChosenStatus),
      mySensorQuery(other.mySensorQuery),
      myFirstSensorInUse(other.myFirstSensorInUse.load()),
      myStartUp(other.myStartUp) {
    *mySensorQuery = MemberSlot<bool()>(this, &TwofoldInputWithUpperWarning::isFirstSensorInUse);
}

bool TwofoldInputWithUpperWarning::isFirstSensorInUse() const {
    // Written only by choose on the initial task. The display's task reads it here without a lock
    // and sees the last completed choice.
    const bool first = myFirstSensorInUse.load();
    TARVO_TRACE(Tarvo_GetTraceSelector(), kSensorQueryTrace, TraceFormat(kTraceArgText),
                first ? "TRUE" : "FALSE");
    return first;
}

double TwofoldInputWithUpperWarning::readSensor(FbDoNode input, FbDoNode output, uint32_t* status) {
    const double value = readInput(input, status);
    // Each sensor is published before the choice, so both sensor outputs show their own reading
    // whichever one is chosen.
    publish(input, output, value, *status);
    return value;
}

void TwofoldInputWithUpperWarning::choose(const Sample& sensor1, const Sample& sensor2) {
    // The rules are tried in order, and 5 is the fallback when neither sensor is good. Example
    // with a limit of 20: sensor 1 good at 21.0 (high) and sensor 2 good at 5.0 fail rule 1 and
    // meet rule 2, so sensor 2 is chosen. With both good at 25.0 and 30.0, rule 3 chooses sensor
    // 1.
    uint32_t rule = 5;
    if (sensor1.isBelowLimit()) {
        rule = 1;
    } else if (sensor2.isBelowLimit()) {
        rule = 2;
    } else if (!sensor1.bad && (sensor1.isCountable() || !sensor2.isCountable())) {
        rule = 3;
    } else if (!sensor2.bad) {
        rule = 4;
    }
    // Steps from rule 1's trace point to this rule's own, one point per rule.
    TARVO_TRACE(Tarvo_GetTraceSelector(), kFirstRuleTrace + ((rule - 1) << 4), TraceFormat());
    // Rules 1, 3 and 5 choose sensor 1, so with no good sensor the value falls back to sensor 1.
    const bool first = (rule == 1 || rule == 3 || rule == 5);
    const Sample& chosen = first ? sensor1 : sensor2;
    myChosenValue = chosen.value;
    myChosenStatus = chosen.status;
    // Only the fallback adds the out-of-order bit, on top of the sensor's own status bits.
    if (rule == 5) {
        myChosenStatus |= kStatusOutOfOrder;
    }
    // Stored after value and status are set, as the last step of the choice.
    myFirstSensorInUse.store(first);
}

void TwofoldInputWithUpperWarning::process(bool* alarm, bool* warning, bool* inputFailure,
                                           bool* sensorFailure) {
    myStartUp.advance();
    uint32_t s1 = 0;
    uint32_t s2 = 0;
    const double x1 = readSensor(mySensor1Input, mySensor1Output, &s1);
    const double x2 = readSensor(mySensor2Input, mySensor2Output, &s2);
    const bool bad1 = !isUsable(s1);
    const bool bad2 = !isUsable(s2);
    // Judged on the raw values even for a bad sensor; a NaN or infinite value counts as high.
    const bool high1 = myWarning.isHigh(x1);
    const bool high2 = myWarning.isHigh(x2);
    choose(Sample{x1, s1, bad1, high1}, Sample{x2, s2, bad2, high2});

    // The debounce sees only the chosen value, while the raw high flags of both sensors feed the
    // alarm.
    const bool debounced = myWarning.evaluate(myChosenValue);
    // During start-up neither sensor counts as failed. Two failures give inputFailure and one
    // gives sensorFailure. The alarm needs each sensor failed or high: sensor 1 failed with sensor
    // 2 high alarms, sensor 1 high with sensor 2 fine does not. While alarming, warning is only
    // the debounced one; otherwise any failure, high sample or debounced warning warns.
    const bool failed1 = bad1 && !myStartUp.isPending();
    const bool failed2 = bad2 && !myStartUp.isPending();
    *inputFailure = failed1 && failed2;
    *sensorFailure = !*inputFailure && (failed1 || failed2);
    *alarm = (failed1 || high1) && (failed2 || high2);
    *warning = *alarm ? debounced : (failed1 || high1 || failed2 || high2 || debounced);
}

void SimpleInputBasedOnLiveValue::process(bool*, bool*, bool*, bool*) {
    // The value and status of a node the program wrote earlier are copied as they are; the flags
    // stay untouched.
    myValue = FbDo_ReadLiveDouble(myNode);
    myStatus = node_io::status(myNode);
}
