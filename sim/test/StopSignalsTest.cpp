// The program binaries stopped by SIGINT, SIGTERM or SIGHUP in the middle of a long scenario:
// each removes its work and scratch folders, says in one line on stderr that it was stopped and
// at which step (or at the end, once its steps are done), and ends by that signal; a second
// signal ends it at once, and a signal ignored when it starts stays ignored. Their event lines
// reach a file or a pipe as they are printed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ChildEnvironment.h"
#include "ChildSignals.h"
#include "StopSignals.h"
#include "TestFolder.h"

namespace {

// How long a run may take to start, or to end once signalled: generous, since the sanitizer
// builds run slowly on a busy machine. Nothing waits for a fixed time.
constexpr std::chrono::seconds kPatience{300};

// A program binary and the top-level keys of a scenario for it.
struct ProgramCase {
    const char* executable;
    std::string keys;
};

const ProgramCase kPrograms[] = {
    {VESK_PROG, R"("program": "Vesk-Prog", "selfInfo": { "asName": "VeskAS", "instance": 1 },
                  "instance": 1, "tree": ")" EXAMPLES_DIR R"(/vesk/tree.json",
                  "dictionary": ")" EXAMPLES_DIR R"(/vesk/texts.json")"},
    {CALORANT_PROG, R"("program": "Calorant-Prog", "selfInfo": { "asName": "CalorantAS" },
                      "taste": "Default",
                      "tree": ")" REPOSITORY_DIR R"(/gascalc/model/CalorantDefault.json")"},
};

// A cycle, then 31 days of virtual time (the longest advance a step may take): the run is in
// step 2 for minutes.
constexpr const char* kLongSteps =
    R"({ "command": "cycle" }, { "advance": 2678400 }, { "command": "cycle" })";
// A cycle, an hour of virtual time, a cycle: a run of a moment.
constexpr const char* kShortSteps =
    R"({ "command": "cycle" }, { "advance": 3600 }, { "command": "cycle" })";
// The line the runner prints once the first life started (after step 1).
constexpr const char* kStartedLine = "StartUp";
// The signal after `signal` in SIGINT, SIGTERM, SIGHUP, the last followed by the first.
int nextStopSignal(int signal) {
    return signal == SIGINT ? SIGTERM : signal == SIGTERM ? SIGHUP : SIGINT;
}

// How a test starts a program binary.
struct Start {
    // Where its stdout goes.
    enum class Output {
        kTerminal,  // a terminal of the test's (each line comes out as it is printed)
        kPipe,      // a pipe of a page, which a run's report soon fills
        kFile,      // a file the test makes, `file`
        kFull,      // a device that takes nothing, being full (/dev/full)
        kClosed,    // none: the program starts with its stdout closed
    };
    Output output = Output::kTerminal;
    std::string file;
    // A stop signal the program starts with ignored (as under nohup, or in a script's
    // background job); 0: none.
    int ignored = 0;
    // Options before the scenario.
    std::vector<std::string> options;
};

// Ignores `signal` in this process while it lives (nothing for 0): a program started meanwhile
// starts with it ignored.
class IgnoredWhileStarting {
  public:
    explicit IgnoredWhileStarting(int signal) : mySignal(signal) {
        if (mySignal != 0) {
            struct sigaction ignore = {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(mySignal, &ignore, &myPrevious);
        }
    }
    ~IgnoredWhileStarting() {
        if (mySignal != 0) {
            ::sigaction(mySignal, &myPrevious, nullptr);
        }
    }
    IgnoredWhileStarting(const IgnoredWhileStarting&) = delete;
    IgnoredWhileStarting& operator=(const IgnoredWhileStarting&) = delete;

  private:
    int mySignal;
    struct sigaction myPrevious = {};
};

// A program binary running a scenario: its stdout where `start` says, its stderr in a pipe.
// Killed and waited for at the end if it still runs.
class RunningProgram {
  public:
    RunningProgram(const char* executable, const std::string& scenario,
                   const std::string& temporaries, const Start& start = {}) {
        if (!openOutput(start) || ::pipe2(myErrors, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no output or pipe: " << std::strerror(errno);
            return;
        }
        const ChildEnvironment environment(temporaries);
        std::vector<std::string> arguments{executable};
        arguments.insert(arguments.end(), start.options.begin(), start.options.end());
        arguments.push_back(scenario);
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        if (myOutputEnd >= 0) {
            posix_spawn_file_actions_adddup2(&actions, myOutputEnd, STDOUT_FILENO);
        } else {
            posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
        }
        posix_spawn_file_actions_adddup2(&actions, myErrors[1], STDERR_FILENO);
        int result = 0;
        {
            const IgnoredWhileStarting ignored(start.ignored);
            const ChildSignals signals(start.ignored);
            result = posix_spawn(&myPid, executable, &actions, signals.attributes(), argv.data(),
                                 environment.envp());
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(myErrors[1]);
        myErrors[1] = -1;
        if (result != 0) {
            myPid = -1;
            ADD_FAILURE() << "cannot start " << executable << ": " << std::strerror(result);
        }
    }
    ~RunningProgram() {
        if (myPid > 0) {
            ::kill(myPid, SIGKILL);
            waitStatus(0);
        }
        for (const int descriptor : {myOutput, myOutputEnd, myErrors[0], myErrors[1]}) {
            if (descriptor >= 0) {
                ::close(descriptor);
            }
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return myPid > 0; }
    pid_t pid() const { return myPid; }

    // Reads the stdout until a line holding `text` has come; false when the program ended first
    // or `patience` passed.
    bool awaitLine(const std::string& text,
                   std::chrono::steady_clock::duration patience = kPatience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!hasLine(text)) {
            if (!readSome(deadline)) {
                return false;
            }
        }
        return true;
    }

    // Reads everything until the program ends and waits for it: its wait status, or -1 when it
    // did not end within kPatience (it is killed then).
    int finish() {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (readSome(deadline)) {
        }
        if (myErrors[0] >= 0) {
            ::kill(myPid, SIGKILL);
            waitStatus(0);
            return -1;
        }
        readFile();
        readLeft();
        return waitStatus(0);
    }

    // Closes the test's end of a pipe stdout, as a reader that quits does.
    void closeOutput() {
        ::close(myOutput);
        myOutput = -1;
    }

    // Reads the stderr alone until the program ends, within `patience`, and waits for it: its
    // wait status, or -1 when it did not end (it is killed then). A pipe stdout stays unread.
    int finishUnread(std::chrono::seconds patience) {
        const int output = myOutput;
        myOutput = -1;  // readSome skips it
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (readSome(deadline)) {
        }
        myOutput = output;
        if (myErrors[0] >= 0) {
            ::kill(myPid, SIGKILL);
            waitStatus(0);
            return -1;
        }
        return waitStatus(0);
    }

    // Reads as a reader slower than the run does: the stdout `bytes` at a time, a read every
    // `every`, the stderr as it comes; until a line holding `text` has come (never for ""), the
    // program ended or `patience` passed. Whether the line came.
    bool readSlowly(size_t bytes, std::chrono::milliseconds every, const std::string& text,
                    std::chrono::steady_clock::duration patience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (text.empty() || !hasLine(text)) {
            if (std::chrono::steady_clock::now() >= deadline || !readSlice(bytes)) {
                return false;
            }
            std::this_thread::sleep_for(every);
        }
        return true;
    }

    // readSlowly to the program's end, which it then waits for: its wait status, or -1 when it
    // did not end within `patience` (it is killed then).
    int finishSlowly(size_t bytes, std::chrono::milliseconds every,
                     std::chrono::steady_clock::duration patience) {
        readSlowly(bytes, every, "", patience);
        if (myErrors[0] >= 0) {
            ::kill(myPid, SIGKILL);
            waitStatus(0);
            return -1;
        }
        readLeft();
        return waitStatus(0);
    }

    // Holds the program still (SIGSTOP), sends it `signals` in this order and lets it go on:
    // none is handled before the last was sent, and each comes while the program runs. False
    // when one could not be sent.
    bool sendHeldStill(std::initializer_list<int> signals) {
        if (::kill(myPid, SIGSTOP) != 0 || !WIFSTOPPED(waitStatus(WUNTRACED))) {
            return false;
        }
        bool sent = true;
        for (const int signal : signals) {
            sent = sent && ::kill(myPid, signal) == 0;
        }
        return ::kill(myPid, SIGCONT) == 0 && sent;
    }

    // What came on stdout so far (the whole file, for Output::kFile).
    const std::string& out() const { return myOut; }
    const std::string& errors() const { return myErrorText; }

  private:
    bool openOutput(const Start& start) {
        switch (start.output) {
            case Start::Output::kTerminal:
                return openTerminal();
            case Start::Output::kPipe: {
                int ends[2] = {-1, -1};
                if (::pipe2(ends, O_CLOEXEC) != 0) {
                    return false;
                }
                myOutput = ends[0];
                myOutputEnd = ends[1];
                return ::fcntl(myOutput, F_SETPIPE_SZ, 4096) >= 0;
            }
            case Start::Output::kFile:
                myFile = start.file;
                myOutputEnd = ::open(myFile.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
                return myOutputEnd >= 0;
            case Start::Output::kFull:
                myOutputEnd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
                return myOutputEnd >= 0;
            case Start::Output::kClosed:
                return true;
        }
        return false;
    }

    bool openTerminal() {
        myOutput = ::posix_openpt(O_RDWR | O_NOCTTY);
        char name[128];
        if (myOutput < 0 || ::fcntl(myOutput, F_SETFD, FD_CLOEXEC) != 0 ||
            ::grantpt(myOutput) != 0 || ::unlockpt(myOutput) != 0 ||
            ::ptsname_r(myOutput, name, sizeof(name)) != 0) {
            return false;
        }
        // Kept open here too, so the terminal never hangs up while the program starts or ends.
        myOutputEnd = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        return myOutputEnd >= 0;
    }

    bool hasLine(const std::string& text) const {
        const size_t found = myOut.find(text);
        return found != std::string::npos && myOut.find('\n', found) != std::string::npos;
    }

    // What a pipe or terminal stdout still holds, once the program ended, into myOut; the
    // test's own copy of the program's end keeps it from ending.
    void readLeft() {
        pollfd output = {myOutput, POLLIN, 0};
        char buffer[4096];
        while (myOutput >= 0 && ::poll(&output, 1, 0) > 0 && (output.revents & POLLIN) != 0) {
            const ssize_t got = ::read(myOutput, buffer, sizeof(buffer));
            if (got <= 0) {
                return;
            }
            myOut.append(buffer, static_cast<size_t>(got));
        }
    }

    // The output file's whole content into myOut (for Output::kFile).
    void readFile() {
        if (!myFile.empty()) {
            std::ifstream file(myFile, std::ios::binary);
            std::ostringstream text;
            text << file.rdbuf();
            myOut = text.str();
        }
    }

    // One read of at most `bytes` of a pipe stdout, and what the stderr pipe holds, waiting for
    // neither; false once the stderr ended (the program ended).
    bool readSlice(size_t bytes) {
        pollfd sources[] = {{myOutput, POLLIN, 0}, {myErrors[0], POLLIN, 0}};
        if (::poll(sources, 2, 0) < 0) {
            return errno == EINTR;
        }
        std::string buffer(std::max<size_t>(bytes, 4096), '\0');
        if ((sources[0].revents & POLLIN) != 0) {
            const ssize_t got = ::read(myOutput, buffer.data(), bytes);
            myOut.append(buffer.data(), static_cast<size_t>(std::max<ssize_t>(got, 0)));
        }
        if ((sources[1].revents & (POLLIN | POLLHUP)) != 0) {
            const ssize_t got = ::read(myErrors[0], buffer.data(), buffer.size());
            if (got <= 0) {
                ::close(myErrors[0]);
                myErrors[0] = -1;
                return false;
            }
            myErrorText.append(buffer.data(), static_cast<size_t>(got));
        }
        return true;
    }

    // Reads what the stdout or the stderr pipe holds, waiting for it until `deadline` (a file
    // is read again every few milliseconds); false once the pipe ended (the program ended) or at
    // the deadline.
    bool readSome(std::chrono::steady_clock::time_point deadline) {
        if (myErrors[0] < 0) {
            return false;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        if (!myFile.empty()) {
            left = std::min(left, std::chrono::milliseconds(10));
        }
        // A file has no stdout end to wait on: poll() skips a negative descriptor.
        pollfd sources[] = {{myFile.empty() ? myOutput : -1, POLLIN, 0}, {myErrors[0], POLLIN, 0}};
        if (::poll(sources, 2, static_cast<int>(left.count())) < 0) {
            return errno == EINTR;
        }
        readFile();
        char buffer[4096];
        if ((sources[0].revents & POLLIN) != 0) {
            const ssize_t got = ::read(myOutput, buffer, sizeof(buffer));
            myOut.append(buffer, static_cast<size_t>(std::max<ssize_t>(got, 0)));
        }
        if ((sources[1].revents & (POLLIN | POLLHUP)) != 0) {
            const ssize_t got = ::read(myErrors[0], buffer, sizeof(buffer));
            if (got <= 0) {
                ::close(myErrors[0]);
                myErrors[0] = -1;
                return false;
            }
            myErrorText.append(buffer, static_cast<size_t>(got));
        }
        return true;
    }

    int waitStatus(int options) {
        int status = 0;
        pid_t waited = -1;
        do {
            waited = ::waitpid(myPid, &status, options);
        } while (waited < 0 && errno == EINTR);
        if (waited == myPid && !WIFSTOPPED(status)) {
            myPid = -1;
        }
        return waited > 0 ? status : -1;
    }

    pid_t myPid = -1;
    int myOutput = -1;     // the test's end of the stdout (-1 for a file)
    int myOutputEnd = -1;  // the program's end (its stdout)
    std::string myFile;    // the stdout's file, for Output::kFile
    int myErrors[2] = {-1, -1};
    std::string myOut;
    std::string myErrorText;
};

// The lines of `text` that hold `part`.
std::vector<std::string> linesWith(const std::string& text, const std::string& part) {
    std::vector<std::string> found;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(part) != std::string::npos) {
            found.push_back(line);
        }
    }
    return found;
}

// `count` state commands: a report of two lines each, quickly done.
std::string stateSteps(int count) {
    std::string steps;
    for (int step = 1; step <= count; ++step) {
        steps += std::string(step > 1 ? ", " : "") + R"({ "command": "state" })";
    }
    return steps;
}

// `count` cycle steps a second apart, each with `comment` (none for ""): a cycle table of
// `count` rows at the report's end.
std::string cycleSteps(int count, const std::string& comment = "") {
    const std::string commented = comment.empty() ? "" : R"(, "comment": ")" + comment + "\"";
    std::string steps;
    for (int step = 1; step <= count; ++step) {
        steps += std::string(step > 1 ? ", " : "") + R"({ "advance": 1, "command": "cycle")" +
                 commented + " }";
    }
    return steps;
}

class StopSignalsTest : public ::testing::Test {
  protected:
    // Writes a scenario of `program` with `steps` (the long one by default) as `name`; its path.
    std::string writeScenario(const ProgramCase& program, const std::string& steps = kLongSteps,
                              const std::string& name = "long.json") {
        const std::string path = scratch.pathOf(name);
        std::ofstream(path) << "{ " << program.keys << R"(, "steps": [ )" << steps << " ] }";
        return path;
    }

    // Waits for `run` to end and checks that it ended by `signal` with one stop line on stderr
    // (given in `stop`), no sanitizer's report, and its work and scratch folders removed.
    void expectStoppedCleanly(RunningProgram& run, int signal, std::string* stop) {
        expectEndedCleanly(run, run.finish(), signal, stop);
    }

    // The same checks on a run that has ended with the wait status `status`.
    void expectEndedCleanly(RunningProgram& run, int status, int signal, std::string* stop) {
        ASSERT_NE(status, -1) << "still running";
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << run.errors();
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_TRUE(linesWith(run.errors(), "Sanitizer").empty()) << run.errors();
        const std::vector<std::string> stops = linesWith(run.errors(), "stopped by");
        ASSERT_EQ(stops.size(), 1u) << run.errors();
        *stop = stops[0];
        EXPECT_EQ(scratch.temporariesLeft(), 0u) << "the work and scratch folders are gone";
    }

    // Runs a long scenario of `program` into a pipe (with `ignored` ignored from the start, 0:
    // none), closes the pipe's reading end once the header is read, as a reader that quits does,
    // and waits for the run to end; its wait status (-1: it did not start or print its header).
    int runUntilTheReaderQuits(const ProgramCase& program, int ignored, std::string* errors) {
        Start start;
        start.output = Start::Output::kPipe;
        start.ignored = ignored;
        RunningProgram run(program.executable,
                           writeScenario(program, stateSteps(200) + ", " + kLongSteps),
                           scratch.temporaries(), start);
        const bool printing = run.started() && run.awaitLine("step  time");
        EXPECT_TRUE(printing) << run.out() << run.errors();
        if (!printing) {
            return -1;
        }
        run.closeOutput();
        const int status = run.finishUnread(std::chrono::seconds(60));
        *errors = run.errors();
        return status;
    }

    TestFolder scratch;
};

TEST_F(StopSignalsTest, ASignalStopsTheRunWhichRemovesItsFoldersAndEndsByThatSignal) {
    for (const ProgramCase& program : kPrograms) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            const std::string name = sim::StopSignals::nameOf(signal);
            SCOPED_TRACE(std::string(program.executable) + " " + name);
            Start start;
            start.options = {"--csv"};  // every event of step 1 on its line
            RunningProgram run(program.executable, writeScenario(program), scratch.temporaries(),
                               start);
            ASSERT_TRUE(run.started());
            ASSERT_TRUE(run.awaitLine("\n1,")) << run.out() << run.errors();
            ASSERT_EQ(::kill(run.pid(), signal), 0);
            std::string stop;
            ASSERT_NO_FATAL_FAILURE(expectStoppedCleanly(run, signal, &stop));
            // The first event of step 1 comes out while step 1 runs, which looks for no stop (it
            // moves no time): the stop comes before step 2 or in it.
            const std::string stepOne = "long.json: stopped by " + name + " after step 1";
            const std::string stepTwo = "long.json: stopped by " + name + " in step 2";
            EXPECT_TRUE(stop.find(stepOne) != std::string::npos ||
                        stop.find(stepTwo) != std::string::npos)
                << stop;
        }
    }
}

// The same signal sent twice at once (to the process and then to its process group, as
// `timeout` does): one stop, which removes the folders.
TEST_F(StopSignalsTest, TheSameSignalSentTwiceAtOnceIsOneStop) {
    for (const ProgramCase& program : kPrograms) {
        SCOPED_TRACE(program.executable);
        RunningProgram run(program.executable, writeScenario(program), scratch.temporaries());
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.awaitLine(kStartedLine)) << run.out() << run.errors();
        ASSERT_EQ(::kill(run.pid(), SIGINT), 0);
        // Apart by a few milliseconds, so that the two are not merged into one while pending.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(::kill(run.pid(), SIGINT), 0);
        std::string stop;
        ASSERT_NO_FATAL_FAILURE(expectStoppedCleanly(run, SIGINT, &stop));
        EXPECT_NE(stop.find("stopped by SIGINT"), std::string::npos) << stop;
    }
}

// Two signals before the run could react to the first: the second ends it at once, without the
// line and without removing its folders.
TEST_F(StopSignalsTest, ASecondSignalEndsTheRunAtOnce) {
    for (const ProgramCase& program : kPrograms) {
        SCOPED_TRACE(program.executable);
        RunningProgram run(program.executable, writeScenario(program), scratch.temporaries());
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.awaitLine(kStartedLine)) << run.out() << run.errors();
        ASSERT_TRUE(run.sendHeldStill({SIGINT, SIGTERM}));
        const int status = run.finish();
        ASSERT_NE(status, -1) << "still running";
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << run.errors();
        // Either may come first: the one that does is noted, the other ends the process.
        EXPECT_TRUE(WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGTERM) << WTERMSIG(status);
        EXPECT_TRUE(linesWith(run.errors(), "stopped by").empty()) << run.errors();
        EXPECT_TRUE(linesWith(run.errors(), "Sanitizer").empty()) << run.errors();
        EXPECT_EQ(scratch.temporariesLeft(), 2u) << "ended before it could remove its folders";
        std::filesystem::remove_all(scratch.temporaries());
    }
}

// A signal ignored when the program starts (nohup, a script's background job) stays ignored:
// the run goes on to its normal end.
TEST_F(StopSignalsTest, ASignalIgnoredAtTheStartStaysIgnoredAndTheRunEndsNormally) {
    for (const ProgramCase& program : kPrograms) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(program.executable) + " " + sim::StopSignals::nameOf(signal));
            Start start;
            start.ignored = signal;
            RunningProgram run(program.executable, writeScenario(program, kShortSteps),
                               scratch.temporaries(), start);
            ASSERT_TRUE(run.started());
            ASSERT_TRUE(run.awaitLine(kStartedLine)) << run.out() << run.errors();
            ASSERT_TRUE(run.sendHeldStill({signal}));
            const int status = run.finish();
            ASSERT_NE(status, -1) << "still running";
            ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << run.errors();
            EXPECT_EQ(WEXITSTATUS(status), 0) << run.errors();
            EXPECT_TRUE(linesWith(run.errors(), "stopped by").empty()) << run.errors();
            EXPECT_EQ(linesWith(run.out(), "exit status 0 (passed)").size(), 1u) << run.out();
            EXPECT_EQ(scratch.temporariesLeft(), 0u);
        }
    }
}

// One stop signal ignored at the start leaves the others their stop.
TEST_F(StopSignalsTest, ASignalNotIgnoredStopsARunThatIgnoresAnother) {
    for (const ProgramCase& program : kPrograms) {
        for (const int ignored : {SIGINT, SIGTERM, SIGHUP}) {
            const int signal = nextStopSignal(ignored);
            SCOPED_TRACE(std::string(program.executable) + " " + sim::StopSignals::nameOf(ignored) +
                         " ignored");
            Start start;
            start.ignored = ignored;
            RunningProgram run(program.executable, writeScenario(program), scratch.temporaries(),
                               start);
            ASSERT_TRUE(run.started());
            ASSERT_TRUE(run.awaitLine(kStartedLine)) << run.out() << run.errors();
            ASSERT_EQ(::kill(run.pid(), signal), 0);
            std::string stop;
            ASSERT_NO_FATAL_FAILURE(expectStoppedCleanly(run, signal, &stop));
            EXPECT_NE(stop.find("stopped by " + sim::StopSignals::nameOf(signal)),
                      std::string::npos)
                << stop;
        }
    }
}

// The report's event lines on a file or a pipe: each is there as soon as it is printed, while
// the run goes on, and a kill loses none of them.
TEST_F(StopSignalsTest, EachEventLineReachesAFileOrAPipeAsItIsPrinted) {
    struct Case {
        const char* what;
        Start::Output output;
        std::vector<std::string> options;
        const char* head;  // the first line
        const char* line;  // an event line of step 1
    };
    const Case cases[] = {
        {"a file", Start::Output::kFile, {}, "step  time", kStartedLine},
        {"a file, CSV", Start::Output::kFile, {"--csv"}, "event_step,", ",Registered,"},
        {"a pipe", Start::Output::kPipe, {}, "step  time", kStartedLine},
        {"a pipe, CSV", Start::Output::kPipe, {"--csv"}, "event_step,", ",Registered,"},
    };
    for (const ProgramCase& program : kPrograms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(program.executable) + " to " + c.what);
            Start start;
            start.output = c.output;
            start.file = scratch.pathOf("out.txt");
            start.options = c.options;
            RunningProgram run(program.executable, writeScenario(program), scratch.temporaries(),
                               start);
            ASSERT_TRUE(run.started());
            ASSERT_TRUE(run.awaitLine(c.line)) << run.out() << run.errors();
            ASSERT_EQ(::kill(run.pid(), SIGKILL), 0);
            const int status = run.finish();
            ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the line came: " << status;
            EXPECT_EQ(WTERMSIG(status), SIGKILL);
            EXPECT_EQ(run.out().rfind(c.head, 0), 0u) << run.out();
            EXPECT_EQ(linesWith(run.out(), c.line).size(), 1u) << run.out();
            EXPECT_EQ(run.out().back(), '\n') << "a line cut: " << run.out();
            std::filesystem::remove_all(scratch.temporaries());
            std::filesystem::remove(start.file);
        }
    }
}

// A signal after the last step, while the report's tables are printed: the report is printed
// whole, then the stop line "at the end", and the process ends by the signal.
TEST_F(StopSignalsTest, ASignalAfterTheLastStepStopsTheRunAtTheEnd) {
    const std::string cycles = cycleSteps(3000);
    for (const ProgramCase& program : kPrograms) {
        SCOPED_TRACE(program.executable);
        Start start;
        start.output = Start::Output::kPipe;
        RunningProgram run(program.executable, writeScenario(program, cycles, "cycles.json"),
                           scratch.temporaries(), start);
        ASSERT_TRUE(run.started());
        // The cycle table's head comes once the run's steps are done; its 3000 rows fill the
        // pipe, which the test reads no further for now: the run is held in its report.
        ASSERT_TRUE(run.awaitLine("comment")) << run.out() << run.errors();
        ASSERT_EQ(::kill(run.pid(), SIGINT), 0);
        std::string stop;
        ASSERT_NO_FATAL_FAILURE(expectStoppedCleanly(run, SIGINT, &stop));
        EXPECT_NE(stop.find("cycles.json: stopped by SIGINT at the end"), std::string::npos)
            << stop;
        EXPECT_EQ(linesWith(run.out(), "run: 1 life, 3000 of 3000 steps").size(), 1u)
            << run.out().substr(run.out().size() - std::min<size_t>(run.out().size(), 2000));
    }
}

// A signal after the last step while a reader slower than the run takes the cycle table (4 MB,
// far more than may wait for the reader): the reader, which keeps taking, gets the whole report,
// though that takes longer than the 2 s a stop gives a reader during the run; then the stop line
// "at the end", and the end by the signal.
TEST_F(StopSignalsTest, ASlowReaderStoppedAfterTheLastStepGetsTheWholeReport) {
    const ProgramCase& program = kPrograms[0];
    const std::string comment(500, 'c');
    const int steps = 8000;
    const std::string cycles = cycleSteps(steps, comment);
    Start start;
    start.output = Start::Output::kPipe;
    RunningProgram run(program.executable, writeScenario(program, cycles, "cycles.json"),
                       scratch.temporaries(), start);
    ASSERT_TRUE(run.started());
    // A page every 3 ms: at most 1.4 MB/s, slower than the run prints its table.
    const std::chrono::milliseconds every(3);
    ASSERT_TRUE(run.readSlowly(4096, every, "comment", kPatience)) << run.out() << run.errors();
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(run.pid(), SIGINT), 0);
    const int status = run.finishSlowly(4096, every, kPatience);
    const auto reading = std::chrono::steady_clock::now() - signalled;
    std::string stop;
    ASSERT_NO_FATAL_FAILURE(expectEndedCleanly(run, status, SIGINT, &stop));
    EXPECT_NE(stop.find("cycles.json: stopped by SIGINT at the end"), std::string::npos) << stop;
    EXPECT_EQ(linesWith(run.out(), comment).size(), static_cast<size_t>(steps));
    EXPECT_EQ(linesWith(run.out(), "run: 1 life, 8000 of 8000 steps").size(), 1u)
        << run.out().substr(run.out().size() - std::min<size_t>(run.out().size(), 2000));
    EXPECT_GT(reading, std::chrono::seconds(2)) << "the reader was not slow enough to show it";
}

// A signal after the last step while the reader takes nothing (a pager left at a page): the rest
// of the report is given up once the reader took nothing for 2 s, and the run stops "at the end".
TEST_F(StopSignalsTest, AReaderThatTakesNothingAfterTheLastStepIsGivenUpAfterTwoSeconds) {
    const ProgramCase& program = kPrograms[0];
    const std::string cycles = cycleSteps(3000);
    Start start;
    start.output = Start::Output::kPipe;
    RunningProgram run(program.executable, writeScenario(program, cycles, "cycles.json"),
                       scratch.temporaries(), start);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.awaitLine("comment")) << run.out() << run.errors();
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(run.pid(), SIGINT), 0);
    const int status = run.finishUnread(std::chrono::seconds(60));
    const auto ending = std::chrono::steady_clock::now() - signalled;
    std::string stop;
    ASSERT_NO_FATAL_FAILURE(expectEndedCleanly(run, status, SIGINT, &stop));
    EXPECT_NE(stop.find("cycles.json: stopped by SIGINT at the end"), std::string::npos) << stop;
    EXPECT_GE(ending, std::chrono::milliseconds(1900)) << "gave up before 2 s";
    EXPECT_LT(ending, std::chrono::seconds(30));
}

// A signal in the middle of a run whose reader falls behind it (the reader pauses, then takes a
// page every half second): what waits for the reader goes out as far as it takes it in 2 s, then
// the rest is given up and the run stops, rather than after minutes at the reader's pace. The
// output read ends at a line's end.
TEST_F(StopSignalsTest, AStopDuringTheRunGivesASlowReaderTwoSeconds) {
    const ProgramCase& program = kPrograms[0];
    Start start;
    start.output = Start::Output::kPipe;
    start.options = {"--csv"};
    RunningProgram run(program.executable,
                       writeScenario(program, stateSteps(20000) + ", " + kLongSteps, "slow.json"),
                       scratch.temporaries(), start);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.awaitLine("\n1000,")) << run.out() << run.errors();
    // Two seconds unread: the run goes on and queues what the pipe cannot hold.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(run.pid(), SIGINT), 0);
    const int status =
        run.finishSlowly(4096, std::chrono::milliseconds(500), std::chrono::seconds(60));
    const auto ending = std::chrono::steady_clock::now() - signalled;
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << run.errors();
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(linesWith(run.errors(), "stopped by SIGINT").size(), 1u) << run.errors();
    // At the reader's pace what waits would take minutes.
    EXPECT_LT(ending, std::chrono::seconds(12)) << "the stop waited for the reader's pace";
    EXPECT_EQ(run.out().back(), '\n');
    EXPECT_EQ(scratch.temporariesLeft(), 0u) << "the work and scratch folders are gone";
}

// A reader that quits (`| head -1`, `less` left with q): the run ends by SIGPIPE as though it
// had never caught it, and leaves no folder behind.
TEST_F(StopSignalsTest, AReaderThatQuitsEndsTheRunBySigpipeLeavingNoFolders) {
    for (const ProgramCase& program : kPrograms) {
        SCOPED_TRACE(program.executable);
        std::string errors;
        const int status = runUntilTheReaderQuits(program, 0, &errors);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << errors;
        EXPECT_EQ(WTERMSIG(status), SIGPIPE);
        EXPECT_EQ(errors, "");
        EXPECT_EQ(scratch.temporariesLeft(), 0u) << "the work and scratch folders are gone";
    }
}

// Started with SIGPIPE ignored (the user's choice, kept), a reader that quits ends the run as any
// other failed write does: one line on stderr, exit status 2, no folders left.
TEST_F(StopSignalsTest, AReaderThatQuitsWithSigpipeIgnoredEndsTheRunWithOneLine) {
    std::string errors;
    const int status = runUntilTheReaderQuits(kPrograms[0], SIGPIPE, &errors);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << errors;
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(errors.find("cannot write the report: Broken pipe"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(scratch.temporariesLeft(), 0u) << "the work and scratch folders are gone";
}

// A report or a trace log that cannot be written (a full device, a closed stdout) ends the run
// with one line on stderr and exit status 2, its folders removed.
TEST_F(StopSignalsTest, AnOutputThatCannotBeWrittenEndsTheRunWithOneLine) {
    struct Case {
        const char* what;
        Start::Output output;
        std::vector<std::string> options;
        const char* line;
    };
    const Case cases[] = {
        {"stdout on a full device", Start::Output::kFull, {}, "cannot write the report: No space"},
        {"stdout closed", Start::Output::kClosed, {}, "cannot write the report: Bad file"},
        {"the trace log on a full device",
         Start::Output::kFile,
         {"--trace", "/dev/full"},
         R"(--trace: cannot write "/dev/full": No space)"},
    };
    const ProgramCase& program = kPrograms[0];
    int runs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start start;
        start.output = c.output;
        start.file = scratch.pathOf("out" + std::to_string(++runs));
        start.options = c.options;
        RunningProgram run(program.executable, writeScenario(program, kShortSteps),
                           scratch.temporaries(), start);
        ASSERT_TRUE(run.started());
        const int status = run.finish();
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << run.errors();
        EXPECT_EQ(WEXITSTATUS(status), 2);
        ASSERT_EQ(linesWith(run.errors(), "").size(), 1u) << run.errors();
        EXPECT_NE(run.errors().find(c.line), std::string::npos) << run.errors();
        EXPECT_EQ(scratch.temporariesLeft(), 0u) << "the work and scratch folders are gone";
    }
}

// A SIGINT while the report waits for a reader that takes nothing (a full pipe) stops the run:
// the process ends by it, with its stop line, its folders removed, the pipe never read.
TEST_F(StopSignalsTest, ASignalIsActedOnWhileTheReportWaitsForItsReader) {
    const ProgramCase& program = kPrograms[0];
    Start start;
    start.output = Start::Output::kPipe;
    RunningProgram run(program.executable, writeScenario(program, stateSteps(400)),
                       scratch.temporaries(), start);
    ASSERT_TRUE(run.started());
    // 400 steps print far more than the pipe's page: the run waits for its reader.
    ASSERT_TRUE(run.awaitLine("step  time")) << run.errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::kill(run.pid(), SIGINT), 0);
    const int status = run.finishUnread(std::chrono::seconds(60));
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << run.errors();
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(linesWith(run.errors(), "stopped by SIGINT").size(), 1u) << run.errors();
    EXPECT_EQ(scratch.temporariesLeft(), 0u) << "the work and scratch folders are gone";
}

// The reply of step 1 reaches the output while step 2 advances virtual time for minutes, not
// when that step ends: within seconds of the start-up's line; a kill then leaves it there, the
// output ending at a line's end.
TEST_F(StopSignalsTest, AnEventReachesTheOutputWhileALongAdvanceRuns) {
    for (const ProgramCase& program : kPrograms) {
        SCOPED_TRACE(program.executable);
        Start start;
        start.output = Start::Output::kFile;
        start.file = scratch.pathOf(std::string("advance-") + (&program == kPrograms ? "1" : "2"));
        RunningProgram run(
            program.executable,
            writeScenario(program, R"({ "command": "state" }, { "advance": 2678400 })",
                          "advance.json"),
            scratch.temporaries(), start);
        ASSERT_TRUE(run.started());
        ASSERT_TRUE(run.awaitLine(kStartedLine)) << run.out() << run.errors();
        ASSERT_TRUE(run.awaitLine("StateReply", std::chrono::seconds(10)))
            << "not while the advance runs:\n"
            << run.out() << run.errors();
        ASSERT_EQ(::kill(run.pid(), SIGKILL), 0);
        const int status = run.finish();
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), SIGKILL) << "the run ended before the kill";
        ASSERT_FALSE(run.out().empty());
        EXPECT_EQ(run.out().back(), '\n');
        EXPECT_EQ(linesWith(run.out(), "StateReply").size(), 1u) << run.out();
    }
}

// Killed while its lines come fast, in batches larger than a page, a run's output ends at a
// line's end: a file's, and the bytes a pipe's reader got, which the run writes a page at a
// time while the reader takes them.
TEST_F(StopSignalsTest, AKilledRunLeavesWholeLines) {
    const ProgramCase& program = kPrograms[0];
    const std::string scenario =
        writeScenario(program, stateSteps(20000) + ", " + kLongSteps, "fast.json");
    for (const Start::Output output : {Start::Output::kFile, Start::Output::kPipe}) {
        for (int kill = 1; kill <= 6; ++kill) {
            SCOPED_TRACE(std::string(output == Start::Output::kFile ? "a file" : "a pipe") +
                         ", kill " + std::to_string(kill));
            Start start;
            start.output = output;
            start.file = scratch.pathOf("fast-" + std::to_string(kill));
            start.options = {"--csv"};
            RunningProgram run(program.executable, scenario, scratch.temporaries(), start);
            ASSERT_TRUE(run.started());
            // Killed at some point of the 20000 steps, later each time.
            ASSERT_TRUE(run.awaitLine("\n" + std::to_string(kill * 2000) + ",")) << run.errors();
            ASSERT_EQ(::kill(run.pid(), SIGKILL), 0);
            ASSERT_TRUE(WIFSIGNALED(run.finish()));
            ASSERT_FALSE(run.out().empty());
            EXPECT_EQ(run.out().back(), '\n')
                << "cut: ..."
                << run.out().substr(run.out().size() - std::min<size_t>(run.out().size(), 80));
            std::filesystem::remove(start.file);
        }
    }
}

// How much a process has read so far (/proc/PID/io "rchar"); -1 when it cannot be read.
long long bytesRead(pid_t pid) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return -1;
}

// A SIGINT while a scenario of 60,000 steps is still being read and checked stops the run
// cleanly: one stop line, "before the first step", nothing on stdout.
TEST_F(StopSignalsTest, ASignalWhileTheScenarioIsCheckedStopsTheRun) {
    const ProgramCase& program = kPrograms[0];
    const std::string scenario = writeScenario(program, stateSteps(60000), "big.json");
    const long long size = static_cast<long long>(std::filesystem::file_size(scenario));
    bool sentInTheCheck = false;
    for (int attempt = 0; attempt < 5 && !sentInTheCheck; ++attempt) {
        RunningProgram run(program.executable, scenario, scratch.temporaries());
        ASSERT_TRUE(run.started());
        // Sent once a third of the scenario's file is read, before the whole of it is: the
        // program is reading it for its check then.
        long long read = bytesRead(run.pid());
        while (read >= 0 && read < size / 3) {
            read = bytesRead(run.pid());
        }
        sentInTheCheck = read >= 0 && read < size && ::kill(run.pid(), SIGINT) == 0;
        if (!sentInTheCheck) {
            continue;  // too late this time (a busy machine): again
        }
        std::string stop;
        ASSERT_NO_FATAL_FAILURE(expectStoppedCleanly(run, SIGINT, &stop));
        EXPECT_NE(stop.find("big.json: stopped by SIGINT before the first step"), std::string::npos)
            << stop;
        EXPECT_EQ(run.out(), "");
    }
    EXPECT_TRUE(sentInTheCheck) << "never caught while reading the scenario";
}

}  // namespace
