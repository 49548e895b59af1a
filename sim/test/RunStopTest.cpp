// A run stopped by a signal (RunSettings::stopSignal) in this process: it stops before its next
// step or within a step's advance of virtual time, names the signal and the step, and leaves
// none of its folders behind. A stopped run, like a life's other ends, prints its last arming.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "ChildSignals.h"
#include "HostKernel.h"
#include "Kernel.h"
#include "ProgramRegistry.h"
#include "RunnerCommandLine.h"
#include "ScenarioFields.h"
#include "ScenarioRunner.h"
#include "TestAddressSpace.h"
#include "TestFolder.h"

namespace {

const std::string kExampleFolder = std::string(EXAMPLES_DIR) + "/test-address-space";

// The flag a run is given; set by the test, a recorder or a task of the program.
std::atomic<int> gStop{0};

// The test program, with a task that asks for a stop after 500 s of virtual time.
int programStoppingAt500s() {
    host::spawnTask("Stopper", [] {
        basiclib::sleep(500);
        gStop.store(SIGHUP);
    });
    return sim::testProgramMain();
}

// The test program on a task of its own, while the program's first task ends after 500 s of
// virtual time: the next command finds the program ended, and the life does not complete.
int programEndingAt500s() {
    host::spawnTask("Client", [] { sim::testProgramMain(); });
    basiclib::sleep(500);
    return 0;
}

// Counts the rows; sets gStop to SIGTERM at the row of step `stopAtRow` (0: never), or as the
// run starts (`stopAtStart`).
class StoppingRecorder : public sim::RunRecorder {
  public:
    explicit StoppingRecorder(size_t stopAtRow, bool stopAtStart = false)
        : myStopAtRow(stopAtRow), myStopAtStart(stopAtStart) {}
    void start(const sim::WorkFolder& /*folder*/) override {
        if (myStopAtStart) {
            gStop.store(SIGTERM);
        }
    }
    void event(const sim::Event& /*event*/) override {}
    void row(const sim::CycleRow& row) override {
        ++rows;
        if (row.step == myStopAtRow) {
            gStop.store(SIGTERM);
        }
    }
    void check(const sim::CheckResult& /*check*/) override {}
    void displaySent(const std::string& /*record*/) override {}
    void displayState(const std::string& /*dump*/) override {}
    void warning(const std::string& /*line*/) override {}
    void finish(const sim::RunResult& /*summary*/) override { finished = true; }

    size_t rows = 0;
    bool finished = false;

  private:
    size_t myStopAtRow;
    bool myStopAtStart;
};

// Runs `scenario` with gStop as its stop flag and `recorder`; the text of the RunStopped it
// ends with, or a failure of the test when it ends otherwise.
std::string stopOf(const sim::Scenario& scenario, sim::RunRecorder& recorder) {
    sim::RunSettings settings;
    settings.stopSignal = &gStop;
    try {
        sim::runScenario(scenario, settings, recorder);
        ADD_FAILURE() << "not stopped";
    } catch (const sim::RunStopped& stopped) {
        EXPECT_EQ(stopped.signal(), gStop.load());
        return stopped.what();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "not stopped but: " << error.what();
    }
    return "";
}

class RunStopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch.holdTemporaries();
        gStop.store(0);
    }
    void TearDown() override { gStop.store(0); }

    TestFolder scratch;
};

// Where the flag is set, and what the stop then says.
TEST_F(RunStopTest, AStopNamesTheSignalAndTheStepAndRemovesTheFolders) {
    struct Case {
        const char* what;
        int setBefore;       // gStop before the run
        size_t stopAtRow;    // StoppingRecorder's step
        const char* stepAt;  // "after step 2", ...
        size_t rows;         // recorded before the stop
        const char* steps;
    };
    const char* const threeCycles =
        R"({ "command": "cycle" }, { "command": "cycle" }, { "command": "cycle" })";
    const Case cases[] = {
        {"asked before the run", SIGINT, 0, "stopped by SIGINT before the first step", 0,
         threeCycles},
        {"asked in the cycle of step 2", 0, 2, "stopped by SIGTERM after step 2", 2, threeCycles},
        {"asked in the cycle of the last step", 0, 3, "stopped by SIGTERM after step 3", 3,
         threeCycles},
        {"asked in step 2's advance", 0, 0, "stopped by SIGHUP in step 2", 1,
         R"({ "command": "cycle" }, { "advance": 100000, "command": "cycle" },
            { "command": "cycle" })"},
    };
    sim::RunSettings settings;
    settings.programs = {{"stopping", programStoppingAt500s}};
    settings.stopSignal = &gStop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gStop.store(c.setBefore);
        const sim::Scenario scenario = sim::parseScenario(
            std::string(R"({ "tree": "tree.json", "testProgram": { "useTree": true },
                             "outputs": ["Demo.Out"], "steps": [ )") +
                c.steps + " ] }",
            kExampleFolder, "stop.json");
        StoppingRecorder recorder(c.stopAtRow);
        try {
            sim::runScenario(scenario, settings, recorder);
            ADD_FAILURE() << "not stopped";
        } catch (const sim::RunStopped& stopped) {
            EXPECT_EQ(std::string(stopped.what()), std::string("stop.json: ") + c.stepAt);
            EXPECT_EQ(stopped.signal(), gStop.load());
        }
        EXPECT_EQ(recorder.rows, c.rows);
        EXPECT_FALSE(recorder.finished) << "a stopped run prints no summary";
        EXPECT_EQ(scratch.temporariesLeft(), 0u) << "the work and scratch folders are gone";
    }
}

// Without a signal the flag changes nothing: the run completes.
TEST_F(RunStopTest, AFlagNeverSetLetsTheRunComplete) {
    sim::RunSettings settings;
    settings.stopSignal = &gStop;
    const sim::Scenario scenario = sim::parseScenario(
        R"({ "tree": "tree.json", "testProgram": { "useTree": true },
             "steps": [ { "advance": 200, "command": "cycle" } ] })",
        kExampleFolder, "go.json");
    EXPECT_EQ(sim::runScenario(scenario, settings).exitCode(), sim::kExitPassed);
}

// A signal noted before the run's files could be laid out (its base folder holds a folder where
// a file goes): a stop, not the error.
TEST_F(RunStopTest, AnErrorAfterTheSignalBeforeTheFirstStepIsAStop) {
    ASSERT_TRUE(std::filesystem::create_directories(scratch.pathOf("base/c-folder")));
    const sim::Scenario scenario = sim::parseScenario(
        R"({ "tree": ")" + kExampleFolder + R"(/tree.json", "testProgram": { "useTree": true },
             "selfInfo": { "basePath": "base/" },
             "files": { "c-folder": { "text": "not a folder" } },
             "steps": [ { "command": "cycle" } ] })",
        scratch.path(), "stop.json");
    StoppingRecorder recorder(0, true);
    EXPECT_EQ(stopOf(scenario, recorder), "stop.json: stopped by SIGTERM before the first step");
    EXPECT_FALSE(recorder.finished);
    EXPECT_EQ(scratch.temporariesLeft(), 0u) << "the work and scratch folders are gone";
}

// A signal noted while a step writes its files, one of which then cannot be written: the step
// fails with a scenario error, and the run stops by the signal all the same. The step is held
// in the middle of its files by a FIFO, which it writes once the signal was noted.
TEST_F(RunStopTest, AStepThatFailsAfterTheSignalIsAStop) {
    const std::string base = scratch.pathOf("base");
    ASSERT_TRUE(std::filesystem::create_directories(base + "/c-folder"));
    ASSERT_EQ(::mkfifo((base + "/b-fifo").c_str(), 0600), 0) << std::strerror(errno);
    const sim::Scenario scenario = sim::parseScenario(
        R"({ "tree": ")" + kExampleFolder + R"(/tree.json", "testProgram": { "useTree": true },
             "selfInfo": { "basePath": "base/" }, "keepFiles": true,
             "steps": [ { "command": "cycle" },
                        { "write": { "a-mark": { "text": "" }, "b-fifo": { "text": "x" },
                                     "c-folder": { "text": "not a folder" } },
                          "command": "cycle" } ] })",
        scratch.path(), "stop.json");
    // Waits until step 2 wrote its first file, then notes the signal and lets the step go on
    // (its FIFO opened for reading); also when the run ended without getting there.
    std::atomic<bool> runEnded{false};
    int reader = -1;
    std::thread signaller([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (!std::filesystem::exists(base + "/a-mark") && !runEnded.load() &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        gStop.store(SIGINT);
        reader = ::open((base + "/b-fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    });
    StoppingRecorder recorder(0);
    const std::string stop = stopOf(scenario, recorder);
    runEnded.store(true);
    signaller.join();
    if (reader >= 0) {
        ::close(reader);
    }
    EXPECT_EQ(stop, "stop.json: stopped by SIGINT in step 2");
    EXPECT_EQ(recorder.rows, 1u);
    EXPECT_FALSE(recorder.finished);
    EXPECT_EQ(scratch.temporariesLeft(), 0u) << "the scratch folder is gone";
}

// The last line of `report` before its first empty line (the last event line), or its last
// line when it has none.
std::string lastEventLine(const std::string& report) {
    const size_t end = report.find("\n\n");
    const std::string events = report.substr(0, end == std::string::npos ? report.size() : end + 1);
    const size_t start = events.rfind('\n', events.size() - 2);
    return events.substr(start == std::string::npos ? 0 : start + 1);
}

// A SupervisionArmed still taking armings waits for the next event or the end of its life: at
// each end of a life (a run without a shutdown, a life that did not complete, a stopped run) the
// report's last event line is that arming, with its count.
TEST_F(RunStopTest, TheLastArmingOfALifeIsPrintedAtEachEnd) {
    struct Case {
        const char* what;
        const char* program;
        const char* extra;  // top-level keys
        const char* steps;
        const char* ending;  // the report's last line, or the stop
    };
    const Case cases[] = {
        {"a run without a shutdown", "test", R"("shutdown": false,)",
         R"({ "command": "cycle" }, { "advance": 1000 })", "exit status 0 (passed)"},
        {"a life that did not complete", "ending", "",
         R"({ "command": "cycle" }, { "advance": 1000 }, { "command": "cycle" })",
         "exit status 2 (the run did not complete)"},
        {"a stopped run", "stopping", "",
         R"({ "command": "cycle" }, { "advance": 1000 }, { "command": "cycle" })",
         "t.json: stopped by SIGHUP in step 2"},
    };
    sim::RunSettings settings;
    settings.programs = {{"test", sim::testProgramMain},
                         {"ending", programEndingAt500s},
                         {"stopping", programStoppingAt500s}};
    settings.stopSignal = &gStop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gStop.store(0);
        const sim::Scenario scenario = sim::parseScenario(
            std::string(R"({ "tree": "tree.json", "testProgram": { "useTree": true },
                             "program": ")") +
                c.program + "\", " + c.extra + R"( "steps": [ )" + c.steps + " ] }",
            kExampleFolder, "t.json");
        std::ostringstream out;
        std::string ending;
        try {
            sim::runAndPrint(scenario, settings, out, false, false);
            const std::string report = out.str();
            ending = report.substr(report.rfind('\n', report.size() - 2) + 1);
        } catch (const sim::RunStopped& stopped) {
            ending = stopped.what();
        }
        EXPECT_NE(ending.find(c.ending), std::string::npos) << ending;
        const std::string line = lastEventLine(out.str());
        EXPECT_NE(line.find("SupervisionArmed"), std::string::npos) << out.str();
        EXPECT_NE(line.find(" armings, the last at "), std::string::npos) << line;
        EXPECT_EQ(scratch.temporariesLeft(), 0u);
    }
}

// Runs the runner's command line on a scenario in `folder` whose tree is a FIFO: once the
// runner opened it to read the tree, SIGINT comes, then a tree the runner refuses. Ends the
// process with the runner's exit status, or by the signal.
[[noreturn]] void runRefusedAfterASignal(const std::string& folder) {
    defaultRunnerSignals();
    const std::string tree = folder + "/tree.fifo";
    const std::string scenario = folder + "/stop.json";
    std::ofstream(scenario) << R"({ "tree": "tree.fifo", "testProgram": { "useTree": true },
                                    "steps": [ { "command": "cycle" } ] })";
    if (::mkfifo(tree.c_str(), 0600) != 0) {
        _exit(100);
    }
    std::thread([tree] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        int writer = -1;
        while ((writer = ::open(tree.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 &&
               errno == ENXIO && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // no reader yet
        }
        raise(SIGINT);
        if (writer >= 0) {
            const ssize_t written = ::write(writer, "{ not a tree", 12);
            static_cast<void>(written);
            ::close(writer);
        }
    }).detach();
    std::string program = "runner";
    std::string argument = scenario;
    char* argv[] = {program.data(), argument.data(), nullptr};
    _exit(sim::runnerMain(2, argv, sim::defaultPrograms()));
}

// A signal while the runner checks a scenario it then refuses (exit status 3 without it): the
// stop, its line, and the end by the signal.
TEST_F(RunStopTest, ARefusalAfterTheSignalIsAStop) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runRefusedAfterASignal(scratch.path()), ::testing::KilledBySignal(SIGINT),
                "stop\\.json: stopped by SIGINT before the first step");
}

}  // namespace
