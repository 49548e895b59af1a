// The printed report of a run, written as the run records it: the events at once, each beside
// the step that caused it, the cycle table, the display records and the checks kept in spools
// (scratch files of the work folder, or memory) until the end, where they follow in that order,
// and one line that sums the run up. Unless asked for the hand-shakes in full, the aligned report
// prints a normal start-up of a life (registration, the states in order, each answered as
// done, the component walk, RUN, ready) as one line, a normal shutdown (the command, the
// shutdown code, state 13 answered as done, the supervision cleared) as one line, and nothing
// of a trigger command whose
// TriggerProcessed and TriggerDone replies came as expected (in the running state 14); a
// hand-shake in another state is summed up in one line, and anything unusual prints each event
// as it is. CSV keeps every event.
#pragma once

#include <atomic>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "CellLine.h"
#include "ScenarioRunner.h"

namespace sim {

class LineFlusher;

class ReportWriter : public RunRecorder {
  public:
    // A report on `out` of a run of `scenario` (its outputs name the table's columns, its
    // start-up the states a normal start-up answers), aligned or CSV; `handshake`: the aligned
    // report prints every start-up, shutdown and trigger hand-shake in full. The
    // spools stay in memory unless start() gives a work folder. From start() on, `out` is
    // written by a LineFlusher: while the run goes on, a caller waits for a slow reader only
    // until `stop` (when given) holds a signal, and what is queued then goes out as far as the
    // reader takes it within LineFlusher::kStopPatience; finish() prints the whole report as
    // long as the reader takes something. A failed write makes the next call throw OutputLost.
    ReportWriter(const Scenario& scenario, std::ostream& out, bool csv, bool handshake = false,
                 const std::atomic<int>* stop = nullptr);
    ~ReportWriter() override;
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // Spools in scratch files of `folder`, then begin().
    void start(const WorkFolder& folder) override;
    // Prints the head of the events table.
    void begin();
    void event(const Event& event) override;
    void row(const CycleRow& row) override;
    void check(const CheckResult& check) override;
    void displaySent(const std::string& record) override;
    void displayState(const std::string& dump) override;
    void warning(const std::string& line) override;
    // Throws OutputLost once a write of the report failed.
    void checkWritable() override;
    // Prints the rest: the cycle table, the display records and states, the checks, the
    // warnings, why the run did not complete and the fatal stops, then the line that sums the
    // run up. A stop noted meanwhile gives it up only once the reader took nothing for
    // LineFlusher::kStopPatience (OutputLost then).
    void finish(const RunResult& summary) override;

  private:
    struct Spool;

    void printEvent(const Event& event);
    // One aligned line: the step, time, value and detail of `event` under `name`, then `text`.
    void printAligned(const Event& event, const char* name, const std::string& text);
    // Whole lines of the report: while a run goes on they reach a file or a pipe within
    // LineFlusher::kLineDelay, for a reader following the run and for a run that a signal or a
    // kill ends; else at once.
    void printLine(const std::string& lines);
    // Prints the events `held` (of a hand-shake, a start-up or a shutdown being summed up), each
    // on its line, and empties it.
    void release(std::vector<Event>& held);
    // Takes `event` into the start-up of a life being summed up; false when it is not part of
    // a normal start-up (the start-up held so far is then printed in full).
    bool heldInStartUp(const Event& event);
    // Whether `event` is the next of a normal start-up after those held.
    bool continuesStartUp(const Event& event) const;
    // Takes `event` into a shutdown being summed up (from its command on); false when it is not
    // part of a normal shutdown (the shutdown held so far is then printed in full). Prints the
    // one line of the shutdown once its supervision is cleared.
    bool heldInShutdown(const Event& event);
    // Whether `event` is the next of a normal shutdown after those held.
    bool continuesShutdown(const Event& event) const;
    // Prints the one line of a normal start-up.
    void printStartUp();
    // The line that sums the run up, after an empty line, on `out`.
    void printSummary(const RunResult& summary, std::ostream& out) const;

    const Scenario& myScenario;
    std::ostream& myOut;
    const std::atomic<int>* myStop;
    bool myCsv;
    bool myFullHandshake;
    CellLine myRowLine;         // the row being printed, its room kept for the next
    std::vector<Event> myHeld;  // a trigger command and its TriggerProcessed, until TriggerDone
    // The states a normal start-up answers in order: 0, 1, the scenario's start-up, 12.
    std::vector<uint32_t> myStartUpStates;
    std::vector<Event> myStartUp;   // the start-up of the life so far, until the state 12
    std::vector<Event> myShutdown;  // a shutdown from its command on, until the supervision clears
    size_t myStatesAnswered = 0;    // of myStartUpStates, by the start-up held
    size_t myLives = 0;             // lives whose start the report saw
    size_t myChecksPassed = 0;
    size_t myChecksFailed = 0;
    std::unique_ptr<Spool> myRows;
    std::unique_ptr<Spool> myDisplaySent;
    std::unique_ptr<Spool> myChecks;
    std::unique_ptr<Spool> myWarnings;
    std::unique_ptr<LineFlusher> myFlusher;  // from start() to finish()
    std::vector<std::string> myDisplayStates;
    std::vector<std::string> myFatalStops;  // texts of the fatal stops and task faults
};

}  // namespace sim
