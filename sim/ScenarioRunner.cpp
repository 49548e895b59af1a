#include "ScenarioRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>

#include "AlternativeWatch.h"
#include "EventRelay.h"
#include "HostFramework.h"
#include "HostKernel.h"
#include "HostTrace.h"
#include "HostTree.h"
#include "OutputLost.h"
#include "OverwriteWatch.h"
#include "ParameterValidator.h"
#include "ProgramTrees.h"
#include "ScenarioFields.h"
#include "ScenarioReport.h"
#include "SimDisplayService.h"
#include "SimSystemManager.h"
#include "StepQueue.h"
#include "StopSignals.h"
#include "SysManProtocol.h"
#include "WorkFolder.h"

namespace sim {
namespace {

// What the simulated system manager hands out as supervision time: longer than the one-second
// arming, so that the supervision expires only when the program stops arming it.
constexpr Time kSupervisionTime{3, 0};

// A step's advance of virtual time goes in slices of this length at most, so that a stop
// request is seen between them.
constexpr std::chrono::seconds kAdvanceSlice{60};

double seconds(Time time) {
    return time.Seconds + static_cast<double>(time.Fraction) / 4294967296.0;
}

std::string stepPlace(const Scenario& scenario, size_t step) {
    return scenario.file + ": step " + std::to_string(step);
}

void checkTraceLog(const std::string& path) {
    if (path.empty()) {
        return;
    }
    std::ofstream file(path, std::ios::trunc);
    if (!file) {
        throw ScenarioError("--trace: cannot write " + sim::quoted(path));
    }
}

// Refuses a file of the scenario (`key`: "tree", "dictionary"; "" none) that names a folder,
// which a file stream opens and reads as empty, or that this process may not read (looked at
// without opening it, which would wait on a FIFO).
void refuseUnreadable(const Scenario& scenario, const char* key, const std::string& path) {
    const std::string place = scenario.file + ": \"" + key + "\": ";
    if (isFolder(path)) {
        throw ScenarioError(place + sim::quoted(path) + " names a folder, not a file");
    }
    if (!path.empty() && !isReadable(path)) {
        throw ScenarioError(place + "cannot read " + sim::quoted(path));
    }
}

// Checks the dictionary, and makes the tree from its model (null when the scenario gives
// none) to check the names of parameters against; `program` is the one to run.
std::unique_ptr<host::HostTree> loadFiles(const Scenario& scenario, const std::string& program) {
    refuseUnreadable(scenario, "dictionary", scenario.dictionaryFile);
    refuseUnreadable(scenario, "tree", scenario.treeFile);
    requireTree(scenario, program);
    if (!scenario.dictionaryFile.empty()) {
        const std::string problem = host::loadTextDictionary(scenario.dictionaryFile);
        if (!problem.empty()) {
            throw ScenarioError(scenario.file + ": \"dictionary\": " + problem);
        }
    }
    if (scenario.treeFile.empty()) {
        if (!scenario.outputs.empty() || scenario.testProgram.useTree) {
            throw ScenarioError(scenario.file +
                                ": \"tree\": the scenario names parameters "
                                "but gives no tree");
        }
        return nullptr;
    }
    try {
        return host::HostTree::fromFile(scenario.treeFile);
    } catch (const std::exception& error) {
        throw ScenarioError(scenario.file + ": \"tree\": " + error.what());
    }
}

// The scenario's steps, each checked against `tree` (when there is one, after the check that it
// fits `program`) before the run.
std::unique_ptr<StepQueue> checkedSteps(const Scenario& scenario, const std::string& program,
                                        const WorkFolder& folder, const host::HostTree* tree) {
    std::optional<ParameterValidator> validator;
    if (tree != nullptr) {
        checkTreeFitsProgram(scenario, program, *tree);
        validator.emplace(scenario, *tree);
        validator->validate();
    }
    SettingPhases settings(scenario, program);
    return std::make_unique<StepQueue>(scenario, folder.scratchFile("steps"),
                                       [&](const Step& step) {
                                           checkCyclePhase(scenario, program, step);
                                           settings.check(step);
                                           if (validator) {
                                               validator->validateStep(step);
                                           }
                                       });
}

// The level of the points written: the one asked for, and at least every level the scenario
// checks for its absence.
uint32_t traceLevel(const Scenario& scenario, const RunSettings& settings) {
    return std::max(settings.traceLevel, scenario.noTraceUpToLevel.value_or(0));
}

// Hands `check` to the recorder and counts it in `result` when it failed.
void recordCheck(RunResult& result, RunRecorder& recorder, const CheckResult& check) {
    result.failedChecks += check.passed ? 0 : 1;
    recorder.check(check);
}

class Run {
  public:
    // Gives the first life `tree` (null: the program makes its own from the model).
    Run(const Scenario& scenario, const RunSettings& settings, ProgramMain entry,
        const WorkFolder& folder, StepQueue& steps, std::unique_ptr<host::HostTree> tree,
        RunRecorder& recorder)
        : myScenario(scenario),
          mySettings(settings),
          myEntry(entry),
          myFolder(folder),
          mySteps(steps),
          myTree(std::move(tree)),
          myRecorder(recorder),
          myEvents(recorder),
          myAlternatives(scenario.outputs) {}

    ~Run() {
        try {
            endLife();
        } catch (const std::exception&) {
            // the run ends by an exception already; the life's last events are not recorded
        }
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Runs the lives. A signal noted before an error of the run (a step that cannot be done)
    // stops the run all the same: RunStopped in place of the error.
    RunResult execute() {
        try {
            return executeLives();
        } catch (const RunStopped&) {
            throw;
        } catch (const std::exception&) {
            stopIfSignalled(true);
            throw;
        }
    }

  private:
    // The files laid out, then the lives one after another.
    RunResult executeLives() {
        myFolder.layOut(myScenario.files, "\"files\"");
        bool restarted = true;
        while (restarted) {
            restarted = false;
            if (!runLife(restarted)) {
                return finish();
            }
        }
        stopIfAsked(false);
        myResult.completed = true;
        return finish();
    }

    // ---- Lives ----

    void configureHost() {
        host::resetKernel();
        host::resetFramework();
        host::useVirtualTime(myClock);
        host::resetTraceSettings();
        host::setTraceLevel(traceLevel(myScenario, mySettings));
        host::setTraceLogFile(mySettings.traceLog);
        host::setTasteName(myScenario.taste);
        host::setLanguage(myScenario.language);
        host::setInstanceIndex(myScenario.instance);
        if (!myScenario.dictionaryFile.empty()) {
            host::loadTextDictionary(myScenario.dictionaryFile);
        }
        if (myFreshTree) {
            host::dropAddressSpaceTree();  // else the tree of the life before goes on
        }
        host::setTreeModelFile(myScenario.treeFile);
        if (myTree) {
            host::prepareAddressSpaceTree(std::move(myTree));  // made for the names' check
        }
        configureTestAddressSpace(myScenario.testProgram);
    }

    void beginLife() {
        configureHost();
        SystemManagerOptions options;
        options.self = myScenario.self;
        options.self.basePath = myFolder.basePath();
        options.answerCode = myScenario.answerCode;
        options.supervisionTime = kSupervisionTime;
        options.mergeRepeatedArmings = true;
        options.recorded = [this] { myEvents.recorded(); };
        myDisplay = std::make_unique<DisplayService>();
        myManager = std::make_unique<SystemManager>(options);
        myEvents.follow(*myManager);
        ProgramMain entry = myEntry;
        myManager->watchTask(host::spawnTask(myScenario.self.asName.c_str(), [entry] { entry(); }));
        myShutDown = false;
        ++myResult.lives;
    }

    // Keeps what the life recorded and ends it as the device ends an address space: its tasks,
    // then what its memory held in the tree (the tree itself stays), then its kernel objects.
    void endLife() {
        if (!myManager) {
            return;
        }
        std::exception_ptr unrecorded;  // the life is ended all the same
        try {
            myEvents.stopFollowing();  // what the ending tasks record is not passed
            takeDisplaySent();
            myRecorder.displayState(myDisplay->model().dump());
        } catch (const std::exception&) {
            unrecorded = std::current_exception();
        }
        myClock = host::currentTime();
        myOverwrites.clear();
        myAlternatives.clear();
        host::endAllTasks();
        host::keepAddressSpaceTree();
        myManager.reset();
        myDisplay.reset();
        if (unrecorded) {
            std::rethrow_exception(unrecorded);
        }
    }

    // One life: the start-up with the steps of its phases, RUN, the steps of the run phase up
    // to a restart (`restarted`) or the end, the shutdown. False when it did not complete.
    bool runLife(bool& restarted) {
        beginLife();
        const std::string life = "life " + std::to_string(myResult.lives) + ": ";
        if (!myManager->awaitRegistration()) {
            return fail(life + "the registration did not complete");
        }
        const std::vector<uint32_t>& states = myScenario.startUpStates;
        size_t rank = 0;
        bool ok = stepsOfRank(rank++) && myManager->runState(kSysManStateComponentStart) &&
                  stepsOfRank(rank++) && myManager->walkComponents(states.front()) &&
                  stepsOfRank(rank++);
        for (size_t i = 1; ok && i <= states.size(); ++i) {
            ok = myManager->runState(i < states.size() ? states[i] : kSysManStateReady) &&
                 stepsOfRank(rank++);
        }
        if (!ok || !myManager->run(myScenario.runCycleData)) {
            return fail(myFailure.empty() ? life + "the start-up did not complete" : myFailure);
        }
        if (!stepsOfRank(rank)) {
            return fail(myFailure);
        }
        if (!myManager) {
            restarted = true;  // a restart step ended the life; the steps left are the next's
            return true;
        }
        if (myScenario.shutdown && !myShutDown && !myManager->shutdown()) {
            return fail(life + "the shutdown did not complete");
        }
        endLife();
        return true;
    }

    // Performs the steps of the phase `rank`; a restart step ends the life and the loop.
    bool stepsOfRank(size_t rank) {
        for (const Step* next = mySteps.next(); next != nullptr && next->phase.rank == rank;
             next = mySteps.next()) {
            myEvents.pass(false);  // of the life cycle since the step before
            stopIfAsked(false);
            ++myResult.steps;
            myLastStep = next->number;
            myManager->setStep(next->number);
            const bool performed = performStep(*next);
            if (myManager) {
                myManager->setStep(0);  // (a restart step ended the life and its manager)
            }
            const bool restarted = next->command && next->command->isRestart();
            const size_t number = next->number;
            const Phase phase = next->phase;
            mySteps.pop();  // `next` is gone from here on
            if (!performed) {
                myFailure = "step " + std::to_string(number) + " did not complete";
                if (phase.kind != PhaseKind::Run) {
                    myFailure += " (in phase " + phaseName(phase) + ")";
                }
                return false;
            }
            if (restarted) {
                return true;
            }
        }
        return true;
    }

    bool fail(const std::string& failure) {
        myResult.failure = failure;
        endLife();
        return false;
    }

    // ---- Steps ----

    bool performStep(const Step& step) {
        myFolder.layOut(step.write, "step " + std::to_string(step.number) + ": \"write\"");
        setParameters(step);
        if (step.setsDisplayContext) {
            myDisplay->setContext(step.displayContext);
        }
        for (const DisplayInjection& injection : step.display) {
            myDisplay->deliver(injection.itemId, injection.commandCode, injection.payload);
        }
        if (!advance(step.advanceSeconds)) {
            return false;
        }
        if (step.command && step.command->isRestart()) {
            std::vector<Event> events;
            const bool ended = restart(step, events);
            checkSequences(step, events);  // on what the ended life recorded
            checkFiles(step);
            return ended;
        }
        if (step.command && !sendCommand(step.number, *step.command, step.comment)) {
            return false;
        }
        for (const Expectation& expectation : step.expectations) {
            record(checkParameter(step.number, expectation));
        }
        for (const DisplayItemExpectation& expectation : step.displayState) {
            record(checkDisplayItem(step.number, expectation, myDisplay->model()));
        }
        checkSequences(step, myEvents.takeStepEvents());
        checkFiles(step);
        return !myManager->stopped();
    }

    // Moves virtual time on by `seconds` a slice at a time, stopping between slices when
    // asked to; false when the time source refused it.
    bool advance(double seconds) {
        std::chrono::nanoseconds left(static_cast<int64_t>(std::llround(seconds * 1e9)));
        while (left.count() > 0) {
            stopIfAsked(true);
            const std::chrono::nanoseconds slice =
                std::min<std::chrono::nanoseconds>(left, kAdvanceSlice);
            const bool advanced = myManager->advance(slice);
            myEvents.pass(false);  // in case a task could not hand them over
            if (!advanced) {
                return false;
            }
            left -= slice;
        }
        return true;
    }

    // Throws RunStopped when a signal asked for a stop (`inStep`: within the last step begun,
    // else after it), OutputLost when an output can no longer be written.
    void stopIfAsked(bool inStep) const {
        stopIfSignalled(inStep);
        checkOutputs();
    }

    // Throws RunStopped when a signal asked for a stop.
    void stopIfSignalled(bool inStep) const {
        const int signal = mySettings.stopSignal != nullptr ? mySettings.stopSignal->load() : 0;
        if (signal == 0) {
            return;
        }
        throw RunStopped(signal, myScenario.file,
                         myLastStep == 0
                             ? "before the first step"
                             : (inStep ? "in step " : "after step ") + std::to_string(myLastStep));
    }

    // Throws OutputLost when the trace log or the recorder's output can no longer be written.
    void checkOutputs() const {
        if (const int error = host::traceLogError()) {
            throw OutputLost("--trace: cannot write " + sim::quoted(mySettings.traceLog), error);
        }
        myRecorder.checkWritable();
    }

    void setParameters(const Step& step) {
        if (step.inputs.empty()) {
            return;
        }
        host::HostTree* tree = host::addressSpaceTree();
        if (tree == nullptr) {
            throw ScenarioError(stepPlace(myScenario, step.number) +
                                ": \"set\": the program has no tree in this phase");
        }
        bool changed = false;
        for (const InputSetting& input : step.inputs) {
            try {
                applySetting(*tree, input);
            } catch (const std::exception& error) {
                throw ScenarioError(stepPlace(myScenario, step.number) + ": set " +
                                    sim::quoted(input.path) + ": " + error.what());
            }
            changed = changed || input.change;
            myOverwrites.watch(step.number, input);
            myAlternatives.watch(step.number, input.path);
        }
        if (changed) {
            tree->deliverChanges();
            host::waitForQuiescence();
        }
    }

    // Writes one setting; marks the change unless it is written quietly.
    static void applySetting(host::HostTree& tree, const InputSetting& input) {
        if (input.value) {
            tree.setDouble(input.path, *input.value);
        }
        if (input.text) {
            tree.setText(input.path, host::treeTextFromUtf8(*input.text));
        }
        if (input.choice) {
            tree.setSelectedChoice(input.path, *input.choice);
        }
        if (input.status) {
            tree.setStatus(input.path, *input.status);
        }
        if (input.inUse) {
            tree.setInUse(input.path, *input.inUse);
        }
        if (input.change) {
            tree.markChanged();
        }
    }

    bool sendCommand(size_t number, const ScenarioCommand& command, const std::string& comment) {
        bool sent = false;
        if (command.code == kSysManCmdRun) {
            sent = myManager->run(command.cycleData);
        } else if (command.code == kSysManCmdShutdown) {
            sent = myManager->shutdown();
            myShutDown = true;
        } else if (command.isService()) {
            sent = myManager->sendServiceCommand(command.code, command.service);
        } else {
            sent = myManager->sendCommand(command.code, command.argument, command.cycleData);
        }
        if (sent && command.isCycle()) {
            CycleRow& row = myRow;  // its room kept from cycle to cycle
            row.step = number;
            row.time = seconds(host::currentTime());
            row.command = command.name;
            row.comment = comment;
            row.outputs.clear();
            for (const std::string& path : myScenario.outputs) {
                row.outputs.push_back(readOutput(path));
            }
            myRecorder.row(row);
            myOverwrites.afterCycle(number, myWarnings);
            if (const host::HostTree* tree = host::addressSpaceTree()) {
                myAlternatives.afterCycle(number, *tree, myWarnings);
            } else {
                myAlternatives.clear();
            }
        }
        return sent;
    }

    // Shuts the life down (unless a step did) and ends it; the events it recorded since the
    // previous step go to `stepEvents`, for the step's checks.
    bool restart(const Step& step, std::vector<Event>& stepEvents) {
        const bool shutDown = myShutDown || myManager->shutdown();
        myEvents.pass(true);
        stepEvents = myEvents.takeStepEvents();
        endLife();
        // What the ending life passed is the life cycle's, not the step's.
        myEvents.takeStepEvents();
        myFreshTree = step.freshTree;
        if (!shutDown) {
            myFailure = "step " + std::to_string(step.number) + ": the shutdown did not complete";
        }
        return shutDown;
    }

    // Checks `stepEvents`, what was recorded since the previous step, and what the display peer
    // received.
    void checkSequences(const Step& step, const std::vector<Event>& stepEvents) {
        append(checkEvents(step.number, step.events, stepEvents));
        const std::vector<host::SentCommand> recent = takeDisplaySent();
        if (!step.displaySent.empty() && myDisplay) {
            append(checkDisplay(step.number, step.displaySent, recent));
        }
    }

    // Hands the records the display peer received since the last call to the recorder; they are
    // then kept no longer.
    std::vector<host::SentCommand> takeDisplaySent() {
        if (!myDisplay) {
            return {};
        }
        std::vector<host::SentCommand> recent = myDisplay->takeSent();
        for (const host::SentCommand& sent : recent) {
            const std::string payload = DisplayModel::payloadText(sent.commandCode, sent.payload);
            myRecorder.displaySent(std::to_string(sent.itemId) + " " +
                                   std::to_string(sent.commandCode) +
                                   (payload.empty() ? "" : " " + payload));
        }
        return recent;
    }

    void checkFiles(const Step& step) {
        for (const FileCheck& check : step.files) {
            record(checkFile(step.number, myFolder.basePath(), check));
        }
    }

    void append(const std::vector<CheckResult>& checks) {
        for (const CheckResult& check : checks) {
            record(check);
        }
    }

    void record(const CheckResult& check) { recordCheck(myResult, myRecorder, check); }

    RunResult finish() {
        endLife();
        myResult.fatalStop = myEvents.fatalStopPassed();
        checkOutputs();
        for (const std::string& warning : myWarnings.lines()) {
            myRecorder.warning(warning);
        }
        if (!myResult.completed && myResult.failure.empty()) {
            myResult.failure = myFailure;
        }
        return std::move(myResult);
    }

    const Scenario& myScenario;
    const RunSettings& mySettings;
    ProgramMain myEntry;
    const WorkFolder& myFolder;
    StepQueue& mySteps;
    std::unique_ptr<host::HostTree> myTree;  // for the first life
    RunRecorder& myRecorder;
    EventRelay myEvents;  // before the manager, whose tasks hand it events until they end
    std::unique_ptr<DisplayService> myDisplay;
    std::unique_ptr<SystemManager> myManager;
    RunResult myResult;     // the summary: no records
    Time myClock{0, 0};     // where the next life's time starts
    size_t myLastStep = 0;  // the number of the last step begun, 0 before the first
    bool myShutDown = false;
    bool myFreshTree = true;  // the next life starts with a tree made from the model
    std::string myFailure;
    OverwriteWatch myOverwrites;      // what the steps set, until the next cycle
    AlternativeWatch myAlternatives;  // likewise, and the outputs
    RunWarnings myWarnings;           // handed to the recorder at the end of the run
    CycleRow myRow{};                 // the row of the last cycle
};

// Keeps every record of the run, for RunResult.
class KeepingRecorder : public RunRecorder {
  public:
    void start(const WorkFolder& /*folder*/) override {}
    void event(const Event& event) override { myKept.events.push_back(event); }
    void row(const CycleRow& row) override { myKept.rows.push_back(row); }
    void check(const CheckResult& check) override { myKept.checks.push_back(check); }
    void displaySent(const std::string& record) override { myKept.displaySent.push_back(record); }
    void displayState(const std::string& dump) override { myKept.displayStates.push_back(dump); }
    void warning(const std::string& line) override { myKept.warnings.push_back(line); }
    void finish(const RunResult& /*summary*/) override {}

    // Gives `result` the records.
    void moveInto(RunResult& result) {
        result.events = std::move(myKept.events);
        result.rows = std::move(myKept.rows);
        result.checks = std::move(myKept.checks);
        result.displaySent = std::move(myKept.displaySent);
        result.displayStates = std::move(myKept.displayStates);
        result.warnings = std::move(myKept.warnings);
    }

  private:
    RunResult myKept;
};

// Back to a clean host after a run, also after a failed one.
void cleanUpHost() {
    host::dropAddressSpaceTree();
    host::setTreeModelFile("");
    configureTestAddressSpace({});
    host::setTraceLogFile("");
    host::resetKernel();
    host::resetFramework();
}

// Why the program the run would start is unknown to the executable: the file's "program", or
// the command line's --program, naming the file's "program" it was chosen instead of.
std::string unknownProgram(const Scenario& scenario, const RunSettings& settings) {
    const std::string known = " (known: " + programNames(settings.programs) + ")";
    if (settings.program.empty()) {
        return scenario.file + ": \"program\": unknown program " + sim::quoted(scenario.program) +
               known;
    }
    const std::string instead =
        scenario.program.empty() || scenario.program == settings.program
            ? ""
            : " (chosen instead of the file's \"program\" " + sim::quoted(scenario.program) + ")";
    return scenario.file + ": --program " + sim::quoted(settings.program) + instead +
           ": unknown program" + known;
}

// runScenario but for a signal noted before an error of the checks.
RunResult checkAndRun(const Scenario& scenario, const RunSettings& settings,
                      RunRecorder& recorder) {
    std::string name = settings.program.empty() ? scenario.program : settings.program;
    if (name.empty() && !settings.programs.empty()) {
        name = settings.programs.front().name;
    }
    const ProgramMain entry = findProgram(settings.programs, name);
    if (entry == nullptr) {
        throw ScenarioError(unknownProgram(scenario, settings));
    }
    checkTraceLog(settings.traceLog);
    host::resetFramework();
    std::unique_ptr<host::HostTree> tree = loadFiles(scenario, name);
    const WorkFolder folder(scenario.baseFolder, scenario.keepFiles, scenario.file);
    if (folder.basePath().size() >= sizeof(SelfInformation::szBasePath)) {
        throw ScenarioError(scenario.file + ": \"basePath\": the work folder's path " +
                            sim::quoted(folder.basePath()) +
                            " is too long for the self-information");
    }
    const std::unique_ptr<StepQueue> steps = checkedSteps(scenario, name, folder, tree.get());
    try {
        std::optional<host::TraceWatch> watch;
        if (scenario.noTraceUpToLevel) {
            watch.emplace(*scenario.noTraceUpToLevel);
        }
        recorder.start(folder);
        RunResult result =
            Run(scenario, settings, entry, folder, *steps, std::move(tree), recorder).execute();
        cleanUpHost();  // the tree's end counts too
        if (watch) {
            recordCheck(result, recorder,
                        checkNoTrace(*scenario.noTraceUpToLevel, watch->records()));
        }
        try {
            recorder.finish(result);
        } catch (const std::exception&) {
            const int signal = settings.stopSignal != nullptr ? settings.stopSignal->load() : 0;
            if (signal != 0) {
                throw RunStopped(signal, scenario.file, "at the end");
            }
            throw;
        }
        return result;
    } catch (...) {
        cleanUpHost();
        throw;
    }
}

}  // namespace

int RunResult::exitCode() const {
    if (fatalStop || !completed) {
        return kExitStopped;
    }
    return failedChecks > 0 ? kExitExpectationFailed : kExitPassed;
}

RunResult runScenario(const Scenario& scenario, const RunSettings& settings,
                      RunRecorder& recorder) {
    try {
        return checkAndRun(scenario, settings, recorder);
    } catch (const RunStopped&) {
        throw;
    } catch (const std::exception&) {
        // An error of the checks before the steps, after a signal came (an error within the run
        // is a RunStopped already): the stop all the same.
        const int signal = settings.stopSignal != nullptr ? settings.stopSignal->load() : 0;
        if (signal != 0) {
            throw RunStopped(signal, scenario.file, "before the first step");
        }
        throw;
    }
}

RunStopped::RunStopped(int signal, const std::string& file, const std::string& where)
    : std::runtime_error(file + ": stopped by " + StopSignals::nameOf(signal) + " " + where),
      mySignal(signal) {}

RunResult runScenario(const Scenario& scenario, const RunSettings& settings) {
    KeepingRecorder keeping;
    RunResult result = runScenario(scenario, settings, keeping);
    keeping.moveInto(result);
    return result;
}

int runAndPrint(const Scenario& scenario, const RunSettings& settings, std::ostream& out, bool csv,
                bool handshake) {
    ReportWriter writer(scenario, out, csv, handshake, settings.stopSignal);
    return runScenario(scenario, settings, writer).exitCode();
}

}  // namespace sim
