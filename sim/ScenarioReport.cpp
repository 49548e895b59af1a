/*
 * Reports a scenario run: ReportWriter prints each event as it arrives and folds a start-up, a
 * trigger's hand-shake and a shutdown into one aligned line each, unless the full hand-shake or
 * CSV output is asked for. Cycle rows, display records, checks and warnings go to spools instead,
 * and finish prints them after the events, followed by the display states, any failure and a
 * summary line. start (or begin alone) comes first, then any of event, row, displaySent,
 * displayState, check and warning, and finish once at the end. printRunResult replays a finished
 * RunResult through the same writer without a work folder.
 */
#include "ScenarioReport.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>

#include "CellLine.h"
#include "LineFlusher.h"
#include "ScenarioFields.h"
#include "SysManProtocol.h"
#include "SysManStateReplies.h"
#include "WorkFolder.h"

namespace sim {
namespace {

// The code the program sends once its command loop runs.
constexpr uint32_t kCodeLoopStarted = 1;

// Appends seconds with `decimals` decimals to `out`, as a stream writes them with std::fixed
// (printf's %.*f), without its locale.
void appendSeconds(std::string& out, double value, int decimals) {
    // The callers here ask for 3 or 6 decimals, so the 309 whole digits, the sign, the point and
    // the decimals all fit.
    char text[400];  // the largest double's 309 digits, its sign and its decimals
    const std::to_chars_result end =
        std::to_chars(text, text + sizeof(text), value, std::chars_format::fixed, decimals);
    out.append(text, end.ptr);
}

// Seconds with `decimals` decimals.
std::string formatSeconds(double value, int decimals) {
    std::string text;
    appendSeconds(text, value, decimals);
    return text;
}

// The event's text; merged armings add their count and the time of the last. The aligned table
// names, beside the numbers, the command of a command and the state of a state reply or a
// processed trigger.
std::string eventText(const Event& event, bool csv) {
    // Only the aligned table replaces an empty text with a name; CSV leaves the text column empty
    // because its value and detail columns already carry the numbers. A state reply keeps its
    // state in detail, while a processed trigger keeps it in value.
    if (!csv && event.text.empty()) {
        switch (event.kind) {
            case EventKind::Command:
                return commandName(event.value);
            case EventKind::StateReply:
                return stateName(event.detail);
            case EventKind::TriggerProcessed:
                return stateName(event.value);
            default:
                break;
        }
    }
    // A merged arming replaces its text with the count: repeats 3 and lastTime 12.5 give "3
    // armings, the last at 12.500".
    if (event.repeats <= 1) {
        return event.text;
    }
    return std::to_string(event.repeats) + " armings, the last at " +
           formatSeconds(event.lastTime, 3);
}

// The commands whose hand-shake the aligned report sums up: the triggers, answered by
// TriggerProcessed and TriggerDone.
bool isTrigger(const Event& event) {
    return event.kind == EventKind::Command &&
           (event.value == kSysManCmdTrigger || event.value == kSysManCmdTrigger48 ||
            event.value == kSysManCmdTrigger51);
}

// The step column: the step's number, or "-" for the life cycle between steps.
std::string stepText(size_t step) {
    // Step 0 marks events between steps; it has the same value as kEndOfRun but is a separate use
    // of it.
    return step == 0 ? "-" : std::to_string(step);
}

// "1 life", "2 lives".
std::string counted(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// `text` as a quoted CSV field: escaped whole, its quotes doubled.
std::string csvField(const std::string& text) {
    // Escaping comes first, so any quote left in the escaped text is doubled, as CSV requires
    // inside a quoted field.
    std::string field = "\"";
    for (const char c : escaped(text)) {
        field += c == '"' ? "\"\"" : std::string(1, c);
    }
    return field + "\"";
}

// Appends `number` in decimal to `out`.
void appendNumber(std::string& out, size_t number) {
    // 24 bytes hold the 20 digits of the largest 64-bit size_t.
    char text[24];
    const std::to_chars_result end = std::to_chars(text, text + sizeof(text), number);
    out.append(text, end.ptr);
}

}  // namespace

// Lines kept until the end of the run: in a scratch file, or in memory.
struct ReportWriter::Spool {
    // The spool starts in memory. useFile swaps in a truncated binary scratch file, and lines
    // spooled before that swap are not carried over. The lines counter counts calls to line(), not
    // newlines.
    std::unique_ptr<std::iostream> stream = std::make_unique<std::stringstream>();
    size_t lines = 0;

    void useFile(const std::string& path) {
        auto file = std::make_unique<std::fstream>(
            path, std::ios::in | std::ios::out | std::ios::trunc | std::ios::binary);
        if (!*file) {
            throw ScenarioError("cannot write the scratch file " + sim::quoted(path));
        }
        stream = std::move(file);
    }
    std::ostream& line() {
        ++lines;
        return *stream;
    }
    // Hands the lines to `print` in blocks of whole lines.
    template <typename Print>
    void copyTo(Print print) {
        // An empty spool prints nothing, so finish can skip its blank separator line and heading.
        if (lines == 0) {
            return;
        }
        constexpr size_t kBlock = 64 * 1024;
        // flush pushes pending writes out before reading back from the start.
        stream->flush();
        stream->seekg(0);
        std::string block;  // the start of a line the last block cut, then the next block
        for (;;) {
            const size_t carried = block.size();
            block.resize(carried + kBlock);
            stream->read(block.data() + carried, kBlock);
            block.resize(carried + static_cast<size_t>(stream->gcount()));
            if (block.size() == carried) {
                break;
            }
            // Only whole lines are printed. For a block read as "ab\ncd", "ab\n" is printed and
            // "cd" is carried to the front of the next read. A line longer than a block grows the
            // carry until its newline arrives.
            const size_t end = block.rfind('\n');
            if (end != std::string::npos) {
                const std::string cut = block.substr(end + 1);
                block.resize(end + 1);
                print(block);
                block.assign(cut);  // in the block's room
            }
        }
        // Any text after the last newline is printed once the stream is exhausted.
        if (!block.empty()) {
            print(block);
        }
    }
};

// CSV forces the full hand-shake, so a CSV report lists every event exactly as recorded, with no
// folded lines.
ReportWriter::ReportWriter(const Scenario& scenario, std::ostream& out, bool csv, bool handshake,
                           const std::atomic<int>* stop)
    : myScenario(scenario),
      myOut(out),
      myStop(stop),
      myCsv(csv),
      myFullHandshake(handshake || csv),
      myRowLine(csv),
      myRows(std::make_unique<Spool>()),
      myDisplaySent(std::make_unique<Spool>()),
      myChecks(std::make_unique<Spool>()),
      myWarnings(std::make_unique<Spool>()) {
    // These are the states a start-up fold must see answered, in order: 0, the component start,
    // the scenario's own states, then ready. With no scenario states the fold waits for three
    // answers.
    myStartUpStates = {0, kSysManStateComponentStart};
    myStartUpStates.insert(myStartUpStates.end(), scenario.startUpStates.begin(),
                           scenario.startUpStates.end());
    myStartUpStates.push_back(kSysManStateReady);
}

ReportWriter::~ReportWriter() = default;

void ReportWriter::start(const WorkFolder& folder) {
    // start must run before anything is spooled, because useFile replaces the spool's in-memory
    // stream.
    myRows->useFile(folder.scratchFile("rows"));
    myDisplaySent->useFile(folder.scratchFile("display"));
    myChecks->useFile(folder.scratchFile("checks"));
    myWarnings->useFile(folder.scratchFile("warnings"));
    myFlusher = std::make_unique<LineFlusher>(myOut, myStop);
    begin();
}

void ReportWriter::begin() {
    printLine(myCsv ? "event_step,time,event,value,detail,text\n"
                    : "step  time      event              value       detail  text\n");
}

void ReportWriter::event(const Event& event) {
    // Fatal texts and the life count are kept for every event, including events later folded into
    // a summary line.
    if (isFatal(event.kind)) {
        myFatalStops.push_back(event.text);
    }
    myLives += event.kind == EventKind::Start ? 1 : 0;
    if (myFullHandshake) {
        printEvent(event);
        return;
    }
    // Shutdown is tested first, so a shutdown command releases any start-up still held before it
    // opens its own fold.
    if (heldInShutdown(event) || heldInStartUp(event)) {
        return;
    }
    // A trigger command, its TriggerProcessed and its TriggerDone, in this order within one step,
    // make one hand-shake; anything else between them lets the held events print as they are.
    const bool continues = !myHeld.empty() && event.step == myHeld.front().step &&
                           ((myHeld.size() == 1 && event.kind == EventKind::TriggerProcessed) ||
                            (myHeld.size() == 2 && event.kind == EventKind::TriggerDone));
    // A held hand-shake that is broken is printed event by event before the new event, which keeps
    // the log in recorded order.
    if (!continues) {
        release(myHeld);
    }
    if (continues || isTrigger(event)) {
        myHeld.push_back(event);
    } else {
        printEvent(event);
    }
    // A complete hand-shake prints one line only when the state that processed it was not Running.
    // In Running the three events print nothing. Example: TRIGGER processed in state 5 gives "...
    // processed in state 5 (<name>), done".
    if (myHeld.size() == 3) {
        const Event& command = myHeld[0];
        const uint32_t state = myHeld[1].value;
        if (state != kSysManStateRunning) {
            std::ostringstream text;
            text << commandName(command.value) << " processed in state " << state << " ("
                 << stateName(state) << "), done";
            printAligned(command, "Handshake", text.str());
        }
        myHeld.clear();
    }
}

bool ReportWriter::heldInStartUp(const Event& event) {
    // The start message with detail 1 opens a new fold. Whatever was held before is printed, and
    // counting of answered states restarts from 0.
    if (event.kind == EventKind::Start && event.step == 0 &&
        event.value == kSysManStartMessageCode && event.detail == 1) {
        release(myHeld);
        release(myStartUp);
        myStartUp.push_back(event);
        myStatesAnswered = 0;
        return true;
    }
    if (myStartUp.empty()) {
        return false;
    }
    // An event outside the expected pattern prints the held start-up line by line, and then
    // follows the normal path itself because false is returned.
    if (!continuesStartUp(event)) {
        release(myStartUp);
        return false;
    }
    myStartUp.push_back(event);
    // A state is answered once its action is done (the component walk: after its components).
    const bool walking =
        event.detail == kSysManStateComponentStart && event.value == kSysManReplyComponentStarted;
    myStatesAnswered += event.kind == EventKind::StateReply && !walking ? 1 : 0;
    // Once every listed state is answered, printStartUp empties the fold. This keeps
    // continuesStartUp from indexing past the end of myStartUpStates.
    if (myStatesAnswered == myStartUpStates.size()) {
        printStartUp();
    }
    return true;
}

bool ReportWriter::continuesStartUp(const Event& event) const {
    if (event.step != 0) {
        return false;
    }
    // The next unanswered state decides which commands and replies still belong to the fold.
    const uint32_t state = myStartUpStates[myStatesAnswered];
    switch (event.kind) {
        case EventKind::Release:
            return event.value == 1;
        case EventKind::RegistrationName:
        case EventKind::StartText:
        case EventKind::Registered:
        case EventKind::ServiceRequested:
        case EventKind::SupervisionArmed:  // by the alarm state or RUN
            return true;
        case EventKind::Command:
            return event.value == kSysManCmdState ||
                   (state == kSysManStateComponentStart &&
                    (event.value == kSysManCmdConnectStarted ||
                     event.value == kSysManCmdConnectStartedQuiet)) ||
                   (state == kSysManStateReady && event.value == kSysManCmdRun);
        case EventKind::Code:
            return event.value == kCodeLoopStarted;
        case EventKind::StateReply:
            return event.detail == state && (event.value == sysman::stateReply(state) ||
                                             (state == kSysManStateComponentStart &&
                                              event.value == kSysManReplyComponentStarted));
        default:
            return false;
    }
}

bool ReportWriter::heldInShutdown(const Event& event) {
    // A shutdown command opens its fold, first printing any start-up, hand-shake or shutdown still
    // held.
    if (event.kind == EventKind::Command && event.value == kSysManCmdShutdown) {
        release(myStartUp);
        release(myHeld);
        release(myShutdown);
        myShutdown.push_back(event);
        return true;
    }
    if (myShutdown.empty()) {
        return false;
    }
    if (!continuesShutdown(event)) {
        release(myShutdown);
        return false;
    }
    myShutdown.push_back(event);
    // The clearing of supervision ends the fold with one line naming the current life.
    if (event.kind == EventKind::SupervisionCleared) {
        printAligned(myShutdown.front(), "Shutdown",
                     "life " + std::to_string(myLives) + ": state " +
                         std::to_string(kSysManStateShutdown) + " done, supervision cleared");
        myShutdown.clear();
    }
    return true;
}

bool ReportWriter::continuesShutdown(const Event& event) const {
    // Once state 13 is answered, only the clearing that ends the shutdown follows it.
    const bool answered = myShutdown.back().kind == EventKind::StateReply;
    // Only events of the shutdown command's own step can join the fold.
    if (event.step != myShutdown.front().step) {
        return false;
    }
    switch (event.kind) {
        case EventKind::SupervisionArmed:
            return !answered;
        case EventKind::Code:
            return !answered && event.value == kSysManCodeShutDown;
        case EventKind::StateReply:
            return !answered && event.detail == kSysManStateShutdown &&
                   event.value == sysman::stateReply(kSysManStateShutdown);
        case EventKind::SupervisionCleared:
            return answered;
        default:
            return false;
    }
}

void ReportWriter::printStartUp() {
    const Event& start = myStartUp.front();
    std::string releaseText;
    size_t services = 0;
    for (const Event& event : myStartUp) {
        // The last Release event's text is reported. Only ConnectStarted commands count as
        // connected services; the quiet variant does not.
        releaseText = event.kind == EventKind::Release ? event.text : releaseText;
        services +=
            event.kind == EventKind::Command && event.value == kSysManCmdConnectStarted ? 1 : 0;
    }
    std::string states;
    for (const uint32_t state : myStartUpStates) {
        states += (states.empty() ? "" : " ") + std::to_string(state);
    }
    printAligned(start, "StartUp",
                 "life " + std::to_string(myLives) + ": release " + sim::quoted(releaseText) +
                     ", " + counted(services, "service", "services") + " connected, states " +
                     states + " done, RUN, ready");
    myStartUp.clear();
}

void ReportWriter::printEvent(const Event& event) {
    // The CSV row writes time with 6 decimals, while the aligned table uses 3.
    if (myCsv) {
        std::ostringstream line;
        line << event.step << ',' << formatSeconds(event.time, 6) << ',' << eventName(event.kind)
             << ',' << event.value << ',' << event.detail << ','
             << csvField(eventText(event, myCsv)) << '\n';
        printLine(line.str());
        return;
    }
    printAligned(event, eventName(event.kind), echoed(eventText(event, myCsv)));
}

void ReportWriter::printAligned(const Event& event, const char* name, const std::string& text) {
    // The widths match the column heading printed by begin. snprintf cuts off a head longer than
    // 160 bytes instead of overrunning it.
    char head[160];
    std::snprintf(head, sizeof(head), "%-5s %-9.3f %-18s %-11u %-7u ", stepText(event.step).c_str(),
                  event.time, name, event.value, event.detail);
    printLine(head + text + '\n');
}

void ReportWriter::printLine(const std::string& lines) {
    // Without a flusher, as in printRunResult, each write goes straight to the stream and is
    // flushed at once.
    if (myFlusher) {
        myFlusher->write(lines);
    } else {
        myOut << lines << std::flush;
    }
}

void ReportWriter::checkWritable() {
    if (myFlusher) {
        myFlusher->check();
    }
}

void ReportWriter::release(std::vector<Event>& held) {
    for (const Event& event : held) {
        printEvent(event);
    }
    held.clear();
}

void ReportWriter::row(const CycleRow& row) {
    // The same CellLine is reused for every row, and clear empties it first.
    CellLine& line = myRowLine;
    line.clear();
    line.cellOf([&row](std::string& out) { appendNumber(out, row.step); });
    line.cellOf([&row](std::string& out) { appendSeconds(out, row.time, 3); });
    line.cell(row.command);
    for (const OutputValue& output : row.outputs) {
        // A parameter that was not found still fills both its value cell and its status cell with
        // "-", so the row keeps two cells per output, matching the header.
        if (!output.found) {
            line.cell("-");
            line.cell("-");
            continue;
        }
        line.cellOf([&output](std::string& out) { appendValue(out, output.value); });
        line.cellOf([this, &output](std::string& out) {
            if (myCsv) {
                appendStatus(out, output.status);
            } else {
                appendStatusDescription(out, output.status);
            }
        });
    }
    if (!myCsv) {
        line.cell(escaped(row.comment));
    }
    myRows->line() << line.end();
}

void ReportWriter::check(const CheckResult& check) {
    // The totals feed the summary line; a failed check does not stop the report.
    ++(check.passed ? myChecksPassed : myChecksFailed);
    myChecks->line() << (check.passed ? "ok     " : "FAILED ")
                     << (check.step == kEndOfRun ? "end of run"
                                                 : "step " + std::to_string(check.step))
                     << ' ' << printable(check.expected) << ", got " << printable(check.actual)
                     << '\n';
}

void ReportWriter::displaySent(const std::string& record) {
    myDisplaySent->line() << record << '\n';
}

void ReportWriter::warning(const std::string& line) {
    myWarnings->line() << "warning: " << printable(line) << '\n';
}

void ReportWriter::displayState(const std::string& dump) {
    myDisplayStates.push_back(dump);
}

void ReportWriter::finish(const RunResult& summary) {
    if (myFlusher) {
        myFlusher->finishing();  // a stop from now on gives up only on a reader taking nothing
    }
    // Folds still open at the end are printed event by event, so no held event is lost.
    release(myStartUp);
    release(myHeld);
    release(myShutdown);
    CellLine header(myCsv);
    for (const char* name : {"step", "time", "command"}) {
        header.cell(name);
    }
    for (const std::string& path : myScenario.outputs) {
        header.cell(path);
        header.cell(path + ".status");
    }
    if (!myCsv) {
        header.cell("comment");  // what the step exercises
    }
    // The table header is printed here, after the whole event log, because rows only come out of
    // their spool at finish.
    printLine('\n' + header.end());
    const auto print = [this](const std::string& lines) { printLine(lines); };
    myRows->copyTo(print);
    if (myDisplaySent->lines > 0) {
        printLine("\ndisplay: item code payload\n");
        myDisplaySent->copyTo(print);
    }
    // A life with an empty dump is skipped, but the lives after it keep their numbers.
    for (size_t life = 0; life < myDisplayStates.size(); ++life) {
        if (!myDisplayStates[life].empty()) {
            printLine("\ndisplay state at the end of life " + std::to_string(life + 1) + ":\n" +
                      myDisplayStates[life]);
        }
    }
    for (Spool* lines : {myChecks.get(), myWarnings.get()}) {
        if (lines->lines > 0) {
            printLine("\n");
            lines->copyTo(print);
        }
    }
    std::ostringstream end;
    if (!summary.failure.empty()) {
        end << "\nrun incomplete: " << echoed(summary.failure) << '\n';
    }
    if (summary.fatalStop) {
        end << "fatal stop of the address space\n";
        for (const std::string& text : myFatalStops) {
            end << "  " << echoed(text) << '\n';
        }
    }
    printSummary(summary, end);
    printLine(end.str());
    // drain waits until the flusher has written everything. reset means any later printLine writes
    // directly to the stream.
    if (myFlusher) {
        myFlusher->drain();
        myFlusher.reset();
    }
}

void ReportWriter::printSummary(const RunResult& summary, std::ostream& out) const {
    const int status = summary.exitCode();
    // The meaning is taken from the exit code first; any other code is read as a fatal stop if one
    // occurred, and otherwise as an incomplete run.
    const char* meaning = status == kExitPassed              ? "passed"
                          : status == kExitExpectationFailed ? "an expectation failed"
                          : summary.fatalStop                ? "a fatal stop"
                                                             : "the run did not complete";
    out << "\nrun: " << counted(summary.lives, "life", "lives") << ", " << summary.steps << " of "
        << counted(myScenario.stepCount, "step", "steps") << ", "
        << counted(myChecksPassed, "check", "checks") << " passed, " << myChecksFailed
        << " failed, " << counted(myFatalStops.size(), "fatal stop", "fatal stops")
        << ", exit status " << status << " (" << meaning << ")\n";
}

void printRunResult(const Scenario& scenario, const RunResult& result, std::ostream& out, bool csv,
                    bool handshake) {
    // There is no stop flag and start is not called: spools stay in memory and lines go straight
    // to `out`.
    ReportWriter writer(scenario, out, csv, handshake);
    writer.begin();
    for (const Event& event : result.events) {
        writer.event(event);
    }
    for (const CycleRow& row : result.rows) {
        writer.row(row);
    }
    for (const std::string& sent : result.displaySent) {
        writer.displaySent(sent);
    }
    for (const std::string& state : result.displayStates) {
        writer.displayState(state);
    }
    for (const CheckResult& check : result.checks) {
        writer.check(check);
    }
    for (const std::string& warning : result.warnings) {
        writer.warning(warning);
    }
    writer.finish(result);
}

}  // namespace sim
