/*
 * The simulated system manager that a program registers with and that the run drives through its
 * states. The constructor creates the start, command and device connections, a start semaphore and
 * two virtual clocks, and spawns three kernel tasks. The registration task takes the program's
 * start message, exchanges registration, and then serves the program's link. The runner's side
 * sends each command on the program's command end and waits for quiescence, so every reply and
 * event a command causes is recorded before the call returns. All tasks append events under
 * myMutex; a per-kind cache keeps the latest event of each kind, and forgotten events stay counted
 * so that event indices stay stable.
 */
#include "SimSystemManager.h"

#include <algorithm>
#include <cstring>

#include "AsInfo.h"
#include "EscapedText.h"
#include "HostFramework.h"
#include "HostKernel.h"
#include "SysManProtocol.h"
#include "Sysmanlib.h"

namespace sim {
namespace {

// Caps the component walk at 64 service connects after the first state run, so a program that
// keeps reporting a started component cannot hold the start-up forever.
constexpr size_t kMaxWalk = 64;

// Fraction counts units of 1/2^32 second: Seconds 3 with Fraction 2147483648 gives 3.5.
double seconds(Time time) {
    return time.Seconds + static_cast<double>(time.Fraction) / 4294967296.0;
}

// Writes little-endian with no bounds check, so offset + 4 must not exceed bytes.size(). For
// example, 0x01020304 at offset 8 puts 04 03 02 01 into bytes 8 to 11.
void putU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Copies at most fieldSize bytes and writes no terminator. A text shorter than the field ends at
// the zeros already in the buffer; a text of fieldSize bytes or more fills the field with no zero,
// and the rest is cut silently.
void putText(std::vector<uint8_t>& bytes, size_t offset, size_t fieldSize,
             const std::string& text) {
    std::copy_n(text.begin(), std::min(text.size(), fieldSize), bytes.begin() + offset);
}

// Stops at the first zero byte within the transferred bytes, so zero padding is dropped; with no
// zero byte it keeps all transferred bytes.
std::string textOf(const char* buffer, uintptr_t transferred) {
    return std::string(buffer, strnlen(buffer, transferred));
}

}  // namespace

// States that startUp runs after the component walk. The first one is the state that follows the
// walk, and the others run one after another in this order.
const std::vector<uint32_t> kStartUpStates = {3, 17, 4, 5, 16, 7, 8, 11};

// Starts from kSelfInfoSize zero bytes and places each setting at its fixed offset. Texts are cut
// to the sizes of the SelfInformation fields, and language, instance and trace selector take one
// byte each.
std::vector<uint8_t> buildSelfInformation(const SelfInfoSettings& settings) {
    std::vector<uint8_t> bytes(kSelfInfoSize, 0);
    putU32(bytes, kSelfInfoModeOffset, settings.mode);
    putText(bytes, kSelfInfoParPrefixOffset, sizeof(SelfInformation::szParPrefix),
            settings.parPrefix);
    putText(bytes, kSelfInfoParDirOffset, sizeof(SelfInformation::szParDir), settings.parDir);
    putText(bytes, kSelfInfoAsNameOffset, sizeof(SelfInformation::szAsName), settings.asName);
    putText(bytes, kSelfInfoBasePathOffset, sizeof(SelfInformation::szBasePath), settings.basePath);
    putText(bytes, kSelfInfoParTextOffset, sizeof(SelfInformation::szParText), settings.parText);
    bytes[kSelfInfoLanguageOffset] = settings.language;
    bytes[kSelfInfoInstanceOffset] = settings.instance;
    bytes[kSelfInfoTraceSelectorOffset] = settings.traceSelector;
    return bytes;
}

SystemManager::SystemManager(SystemManagerOptions options)
    : myOptions(std::move(options)), myNextActivityId(myOptions.firstServiceActivityId) {
    // A stopped address space stays parked in a kernel wait, so that the simulation sees it
    // quiescent and the kernel reset can end it.
    host::setFatalStopObserver([this](const host::FatalStop& stop) {
        record(EventKind::FatalStop, static_cast<uint32_t>(stop.code), 0, stop.message);
    });
    host::setFatalStopAction(host::FatalStopAction::Park);
    // The stop's line on stderr holds texts of the scenario (the address space's name, its start
    // text): escaped and cut by the one rule, as the report echoes them.
    host::setStderrLineFormat(echoed);
    // A null description is recorded as an empty text.
    host::setTaskFaultHandler([this](Task, const char* what) {
        record(EventKind::TaskFault, 0, 0, what != nullptr ? what : "");
    });
    // The connections and clocks must exist before the tasks spawned below receive on them.
    registerResources();
    host::setClockAlarmObserver(
        [this](Clock clock, bool armed, Time now) { observeClockAlarm(clock, armed, now); });
    host::spawnTask("SimSysMan", [this] { registrationTask(); });
    host::spawnTask("SimSysManCmd", [this] { nameTask(); });
    host::spawnTask("SimSupervision", [this] { supervisionTask(); });
}

// Undoes the constructor's host settings around a kernel reset and puts the fatal-stop action back
// to Exit.
SystemManager::~SystemManager() {
    host::setClockAlarmObserver(nullptr);
    host::resetKernel();
    host::setFatalStopObserver(nullptr);
    host::setStderrLineFormat(nullptr);
    host::setFatalStopAction(host::FatalStopAction::Exit);
}

// An omitted resource is still created but never registered, so the program cannot find it by
// name. The device's other end and the real-time clock are not kept by this object.
void SystemManager::registerResources() {
    auto omitted = [this](const char* name) {
        const auto& list = myOptions.omittedResources;
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    auto offer = [&](const char* name, Object object, const char* password) {
        if (!omitted(name)) {
            host::registerResource(name, object, password);
        }
    };
    Connection clientStart = nullptr;
    Connection clientCommand = nullptr;
    Connection device = nullptr;
    Connection deviceEnd = nullptr;
    Clock realTimeClock = nullptr;
    CreateConnection(&clientStart, &myStartEnd);
    CreateConnection(&clientCommand, &myNameEnd);
    CreateConnection(&device, &deviceEnd);
    CreateSemaphore(0, &myStartSemaphore);
    CreateVirtualClock(GetSystemClock(), 0, &realTimeClock);
    CreateVirtualClock(GetSystemClock(), 0, &mySupervisionClock);
    offer("conSysManStart", clientStart, "");
    offer("conSysManCmd", clientCommand, "");
    offer("semSysMan", myStartSemaphore, "");
    offer("RealTimeClock", realTimeClock, kSysManResourcePassword);
    offer("ConfigurationIODevice", device, kSysManResourcePassword);
}

// Stamps the event with the current virtual time.
void SystemManager::record(EventKind kind, uint32_t value, uint32_t detail, std::string text) {
    recordAt(seconds(host::currentTime()), kind, value, detail, std::move(text));
}

// Once a fatal kind is recorded, myStopReported stays set. With mergeRepeatedArmings, an arming
// that directly follows another arming only raises that event's repeats and lastTime: armings at
// 1.0, 2.0 and 3.0 give one event with time 1.0, repeats 3 and lastTime 3.0. A merge returns
// before the recorded callback; a new event calls it outside the lock.
void SystemManager::recordAt(double time, EventKind kind, uint32_t value, uint32_t detail,
                             std::string text) {
    {
        std::lock_guard<std::mutex> lock(myMutex);
        myStopReported = myStopReported || isFatal(kind);
        const bool merge = myOptions.mergeRepeatedArmings && kind == EventKind::SupervisionArmed &&
                           !myEvents.empty() && myEvents.back().kind == EventKind::SupervisionArmed;
        if (merge) {
            ++myEvents.back().repeats;
            myEvents.back().lastTime = time;
            myLastOfKind[static_cast<size_t>(kind)] = myEvents.back();
            return;
        }
        myEvents.push_back(Event{kind, time, value, detail, std::move(text), 1, time, myStep});
        myLastOfKind[static_cast<size_t>(kind)] = myEvents.back();
    }
    if (myOptions.recorded) {
        myOptions.recorded();
    }
}

// Each event recorded from now on carries this step number.
void SystemManager::setStep(size_t step) {
    std::lock_guard<std::mutex> lock(myMutex);
    myStep = step;
}

// Only alarms of the supervision clock become events; alarms of the registered real-time clock are
// ignored.
void SystemManager::observeClockAlarm(Clock clock, bool armed, Time now) {
    if (host::sameObject(clock, mySupervisionClock)) {
        recordAt(seconds(now), armed ? EventKind::SupervisionArmed : EventKind::SupervisionCleared,
                 0, 0, {});
    }
}

// Takes one start message, whose buffers hold a code, a link, the program's command end and its
// registered name. If that receive fails, the task ends and the manager never becomes registered.
// The Start event's detail is 1 only when both a link and a command end came.
void SystemManager::registrationTask() {
    char regName[kRegNameSize] = {};
    Buffer start[4] = {
        {ImmediateBuffer, 0, 0, 0},
        {LinkBuffer, 0, 0, 0},
        {ObjectBuffer, 0, 0, 0},
        {DataBuffer | LastBuffer, reinterpret_cast<uintptr_t>(regName), sizeof(regName), 0},
    };
    if (SynchronousReceive(myStartEnd, start) != Success) {
        return;
    }
    const auto commandEnd = reinterpret_cast<Connection>(start[2].TheAddress);
    record(EventKind::Start, static_cast<uint32_t>(start[0].TheAddress),
           start[1].TheAddress != 0 && commandEnd != nullptr ? 1 : 0,
           textOf(regName, start[3].Transferred));
    {
        std::lock_guard<std::mutex> lock(myMutex);
        myCommandEnd = commandEnd;
    }
    exchangeRegistration(commandEnd);
}

// Answers the program with the answer code, the client end of a new link and the self information.
// It then receives the release and the start text on the link and sends the supervision clock with
// its time and periodic flag. Any failed transfer returns false before myRegistered is set. On
// success this call turns into the link task, so it returns true only once the link fails.
bool SystemManager::exchangeRegistration(Connection commandEnd) {
    Connection link = nullptr;
    Connection clientLink = nullptr;
    CreateConnection(&link, &clientLink);
    std::vector<uint8_t> selfInfo = buildSelfInformation(myOptions.self);
    Buffer answer[4] = {
        {ImmediateBuffer, myOptions.answerCode, 0, 0},
        {ObjectBuffer, reinterpret_cast<uintptr_t>(clientLink), 0, 0},
        {ObjectBuffer, 0, 0, 0},
        {DataBuffer | LastBuffer, reinterpret_cast<uintptr_t>(selfInfo.data()), selfInfo.size(), 0},
    };
    if (SynchronousSend(commandEnd, answer) != Success) {
        return false;
    }
    char release[kStartTextSize] = {};
    char startText[kStartTextSize] = {};
    Buffer second[4] = {
        {ImmediateBuffer, 0, 0, 0},
        {LinkBuffer, 0, 0, 0},
        {DataBuffer, reinterpret_cast<uintptr_t>(release), sizeof(release), 0},
        {DataBuffer | LastBuffer, reinterpret_cast<uintptr_t>(startText), sizeof(startText), 0},
    };
    if (SynchronousReceive(link, second) != Success) {
        return false;
    }
    record(EventKind::Release, second[1].TheAddress != 0 ? 1 : 0,
           static_cast<uint32_t>(second[2].Transferred), textOf(release, second[2].Transferred));
    // Keeps every transferred byte of the start text, zeros included, unlike the release text.
    record(EventKind::StartText, 0, static_cast<uint32_t>(second[3].Transferred),
           std::string(startText, second[3].Transferred));
    Buffer supervision[4] = {
        {ObjectBuffer, reinterpret_cast<uintptr_t>(mySupervisionClock), 0, 0},
        {ObjectBuffer, 0, 0, 0},
        {ImmediateBuffer, static_cast<uintptr_t>(myOptions.supervisionTime.Seconds),
         myOptions.supervisionTime.Fraction, 0},
        {ImmediateBuffer | LastBuffer, myOptions.supervisionPeriodic, 0, 0},
    };
    if (SynchronousSend(commandEnd, supervision) != Success) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(myMutex);
        myRegistered = true;
    }
    record(EventKind::Registered);
    ReleaseSemaphore(myStartSemaphore);
    linkTask(link);
    return true;
}

// BufferTooSmall still counts as a message; its payload is just cut to kCommandDataSize. Any other
// error ends the task.
void SystemManager::linkTask(Connection link) {
    for (;;) {
        char payload[kCommandDataSize] = {};
        Buffer message[3] = {
            {ImmediateBuffer, 0, 0, 0},
            {ImmediateBuffer, 0, 0, 0},
            {DataBuffer | LastBuffer, reinterpret_cast<uintptr_t>(payload), sizeof(payload), 0},
        };
        const Error result = SynchronousReceive(link, message);
        if (result != Success && result != BufferTooSmall) {
            return;
        }
        handleLinkMessage(link, message, payload);
    }
}

// The first buffer carries the message kind as its address and an argument as its length; the
// second carries a further argument.
void SystemManager::handleLinkMessage(Connection link, const Buffer* message, const char* payload) {
    const auto kind = static_cast<uint32_t>(message[0].TheAddress);
    const auto argument = static_cast<uint32_t>(message[0].Length);
    const auto argument2 = static_cast<uint32_t>(message[1].TheAddress);
    const std::string text = textOf(payload, message[2].Transferred);
    switch (kind) {
        case kSysmanlibStateReply: {
            record(EventKind::StateReply, argument, argument2);
            uint32_t next = 0;
            {
                std::lock_guard<std::mutex> lock(myMutex);
                // While the program reports a started component for the component-start state, the
                // answer repeats that state so the walk goes on. Otherwise the answer is the state
                // set by runState, run or shutdown.
                const bool walking = argument2 == kSysManStateComponentStart &&
                                     argument == kSysManReplyComponentStarted;
                next = walking ? kSysManStateComponentStart : myNextState;
            }
            Buffer answer[1] = {{ImmediateBuffer | LastBuffer, myOptions.stateAnswerCode, next, 0}};
            SynchronousSend(link, answer);
            break;
        }
        case kSysmanlibCode:
            record(EventKind::Code, argument);
            break;
        case kSysmanlibRequestService:
            record(EventKind::ServiceRequested, 0, 0, text);
            break;
        case kSysmanlibTriggerProcessed:
            record(EventKind::TriggerProcessed, argument);
            break;
        case kSysmanlibTriggerDone:
            record(EventKind::TriggerDone);
            break;
        case kSysmanlibChecksum:
            record(EventKind::Checksum, argument);
            break;
        case kSysmanlibDirChecksum:
            record(EventKind::DirChecksum, argument);
            break;
        case kSysmanlibReleaseService:
            record(EventKind::ServiceReleased, argument, 0, text);
            break;
        // Unknown kinds are ignored and get no reply.
        default:
            break;
    }
}

// Records each name the program registers on the name connection, until a receive fails.
void SystemManager::nameTask() {
    for (;;) {
        char name[kRegNameSize] = {};
        Buffer message[2] = {
            {ImmediateBuffer, 0, 0, 0},
            {DataBuffer | LastBuffer, reinterpret_cast<uintptr_t>(name), sizeof(name), 0},
        };
        if (SynchronousReceive(myNameEnd, message) != Success) {
            return;
        }
        record(EventKind::RegistrationName, static_cast<uint32_t>(message[0].TheAddress), 0,
               textOf(name, message[1].Transferred));
    }
}

// Records one expiry for each alarm the supervision clock delivers; the task ends when a receive
// fails.
void SystemManager::supervisionTask() {
    while (SynchronousReceive(mySupervisionClock, nullptr) == Success) {
        record(EventKind::SupervisionExpired);
    }
}

void SystemManager::watchTask(Task task) {
    std::lock_guard<std::mutex> lock(myMutex);
    myWatchedTask = task;
}

// Waits until the simulation's tasks are idle, so a registration the program has under way by then
// is complete.
bool SystemManager::awaitRegistration() {
    host::waitForQuiescence();
    return registered();
}

bool SystemManager::registered() const {
    std::lock_guard<std::mutex> lock(myMutex);
    return myRegistered;
}

// True once a fatal event is recorded, or once the watched task, if one is set, has ended.
bool SystemManager::stopped() const {
    Task watched = nullptr;
    {
        std::lock_guard<std::mutex> lock(myMutex);
        if (myStopReported) {
            return true;
        }
        watched = myWatchedTask;
    }
    host::TaskInfo info;
    return watched != nullptr && host::describeTask(watched, &info) == Success &&
           info.state == host::TaskState::Ended;
}

// Returns false without recording anything before registration or after a stop. The Command event
// goes in before the send. Waiting for quiescence lets the state replies and other events of this
// command be recorded first, so false also covers a command that led to a stop.
bool SystemManager::sendCommand(uint32_t code, uint32_t argument, const std::vector<uint8_t>& data,
                                Connection object1, Connection object2) {
    Connection commandEnd = nullptr;
    {
        std::lock_guard<std::mutex> lock(myMutex);
        commandEnd = myRegistered ? myCommandEnd : nullptr;
    }
    if (commandEnd == nullptr || stopped()) {
        return false;
    }
    record(EventKind::Command, code, argument);
    Buffer message[4] = {
        {ImmediateBuffer, code, argument, 0},
        {ObjectBuffer, reinterpret_cast<uintptr_t>(object1), 0, 0},
        {ObjectBuffer, reinterpret_cast<uintptr_t>(object2), 0, 0},
        {DataBuffer | LastBuffer, reinterpret_cast<uintptr_t>(data.data()), data.size(), 0},
    };
    const Error result = SynchronousSend(commandEnd, message);
    host::waitForQuiescence();
    return result == Success && !stopped();
}

void SystemManager::setNextState(uint32_t state) {
    std::lock_guard<std::mutex> lock(myMutex);
    myNextState = state;
}

// The next state must be set before the send, because the program's state reply is answered while
// the command is still being handled.
bool SystemManager::runState(uint32_t nextState) {
    setNextState(nextState);
    return sendCommand(kSysManCmdState, 0);
}

// The name is cut to one byte less than its field, so a zero always ends it in the zero-filled
// description.
std::vector<uint8_t> SystemManager::serviceDescription(uint32_t activityId,
                                                       const std::string& name) const {
    std::vector<uint8_t> description(kCommandDataSize, 0);
    putU32(description, kServiceDescActivityIdOffset, activityId);
    putText(description, kServiceDescNameOffset, kServiceDescNameSize - 1, name);
    return description;
}

// Creates at most two connections, whatever offer.connections says; the peer ends are not kept
// here.
bool SystemManager::sendServiceCommand(uint32_t code, const ServiceOffer& offer) {
    Connection objects[2] = {nullptr, nullptr};
    for (uint32_t i = 0; i < offer.connections && i < 2; ++i) {
        Connection peer = nullptr;
        CreateConnection(&objects[i], &peer);
    }
    return sendCommand(code, 0, serviceDescription(offer.activityId, offer.name), objects[0],
                       objects[1]);
}

// With no requested service, or one with an empty name, the quiet connect command goes out.
// Otherwise the service gets a fresh activity id, one higher on each connect, and two connections.
bool SystemManager::connectRequestedService() {
    std::optional<Event> request = lastEvent(EventKind::ServiceRequested);
    if (!request || request->text.empty()) {
        return sendCommand(kSysManCmdConnectStartedQuiet, 0);
    }
    return sendServiceCommand(kSysManCmdConnectStarted,
                              ServiceOffer{request->text, myNextActivityId++, 2});
}

// After each command, a latest state reply that still reports a started component in the
// component-start state leads to one more connect. Any other reply, or none, ends the walk.
// Reaching kMaxWalk returns the last result; only a failed command gives false.
bool SystemManager::walkComponents(uint32_t afterWalk) {
    bool ok = runState(afterWalk);
    for (size_t walked = 0; ok && walked < kMaxWalk; ++walked) {
        std::optional<Event> reply = lastEvent(EventKind::StateReply);
        if (!reply || reply->detail != kSysManStateComponentStart ||
            reply->value != kSysManReplyComponentStarted) {
            break;
        }
        ok = connectRequestedService();
    }
    return ok;
}

// Runs the component-start state, walks the components with the first start-up state to follow,
// runs the other start-up states and then kReadyState, and stops at the first failure.
bool SystemManager::startUp() {
    bool ok = runState(kSysManStateComponentStart) && walkComponents(kStartUpStates.front());
    for (size_t i = 1; ok && i < kStartUpStates.size(); ++i) {
        ok = runState(kStartUpStates[i]);
    }
    return ok && runState(kReadyState);
}

bool SystemManager::run(const std::vector<uint8_t>& cycleData, uint32_t nextState) {
    setNextState(nextState);
    return sendCommand(kSysManCmdRun, 0, cycleData);
}

// Sets no next state, so any state reply during a trigger gets the one set last.
bool SystemManager::trigger(uint32_t code, uint32_t argument,
                            const std::vector<uint8_t>& cycleData) {
    return sendCommand(code, argument, cycleData);
}

bool SystemManager::shutdown() {
    setNextState(kShutdownState);
    return sendCommand(kSysManCmdShutdown, 0);
}

bool SystemManager::advance(std::chrono::nanoseconds duration) {
    return host::advanceTime(duration) == Success;
}

std::vector<Event> SystemManager::events() const {
    std::lock_guard<std::mutex> lock(myMutex);
    return std::vector<Event>(myEvents.begin(), myEvents.end());
}

// Includes forgotten events, so indices that count from the start of the run stay valid after
// forgetEventsBefore.
size_t SystemManager::eventCount() const {
    std::lock_guard<std::mutex> lock(myMutex);
    return myForgottenEvents + myEvents.size();
}

// first counts from the start of the run. With 10 events forgotten and 5 held, eventsFrom(12)
// gives the last 3 held, eventsFrom(3) gives all 5, and eventsFrom(15) gives none.
std::vector<Event> SystemManager::eventsFrom(size_t first) const {
    std::lock_guard<std::mutex> lock(myMutex);
    const size_t from = std::max(first, myForgottenEvents) - myForgottenEvents;
    if (from >= myEvents.size()) {
        return {};
    }
    return std::vector<Event>(myEvents.begin() + static_cast<std::ptrdiff_t>(from), myEvents.end());
}

// Searches only the events still held, not those already forgotten.
std::vector<Event> SystemManager::events(EventKind kind) const {
    std::lock_guard<std::mutex> lock(myMutex);
    std::vector<Event> found;
    std::copy_if(myEvents.begin(), myEvents.end(), std::back_inserter(found),
                 [kind](const Event& event) { return event.kind == kind; });
    return found;
}

// Comes from the per-kind cache, so it still finds an event that forgetEventsBefore has dropped.
std::optional<Event> SystemManager::lastEvent(EventKind kind) const {
    std::lock_guard<std::mutex> lock(myMutex);
    return myLastOfKind[static_cast<size_t>(kind)];
}

// Also resets the forgotten count to zero; the step and the registration state are left as they
// are.
void SystemManager::clearEvents() {
    std::lock_guard<std::mutex> lock(myMutex);
    myEvents.clear();
    myLastOfKind.fill(std::nullopt);
    myForgottenEvents = 0;
}

// Always keeps the last event, because recordAt merges a new arming into myEvents.back(). For
// example, with 5 held, none forgotten and first 10, it drops 4.
void SystemManager::forgetEventsBefore(size_t first) {
    std::lock_guard<std::mutex> lock(myMutex);
    while (myEvents.size() > 1 && myForgottenEvents < first) {
        myEvents.pop_front();
        ++myForgottenEvents;
    }
}

}  // namespace sim
