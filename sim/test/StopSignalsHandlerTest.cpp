// The handler of StopSignals in the process itself, signals raised one after another at known
// intervals: the first is only noted; the same signal again within 0.5 s is that stop delivered
// twice; the same one later, or another one, ends the process by that signal. A signal ignored
// when the handling begins stays ignored. Each runs in a child of its own (a death test), which
// the signal may end.
#include "ChildSignals.h"
#include "StopSignals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using std::chrono::milliseconds;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Raises `first`, waits `gap`, raises `second`; then ends the process with status 0 when `first`
// was noted and still is, 1 otherwise. The second signal may end the process before that.
[[noreturn]] void raiseTwice(int first, milliseconds gap, int second) {
    defaultRunnerSignals();
    const sim::StopSignals signals;
    raise(first);
    const bool notedFirst = signals.noted().load() == first;
    std::this_thread::sleep_for(gap);
    raise(second);
    _exit(notedFirst && signals.noted().load() == first ? 0 : 1);
}

// Exit status of raiseTwice when the gap it waited came out longer than `tooLong` (a busy
// machine): the case is tried again.
constexpr int kGapTooLong = 2;

// raiseTwice in a child process, tried again while a busy machine made the gap longer than
// `tooLong`: the child's wait status.
int statusOfTwice(int first, milliseconds gap, int second, milliseconds tooLong) {
    int status = -1;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const pid_t child = fork();
        if (child == 0) {
            defaultRunnerSignals();
            const sim::StopSignals signals;
            const auto start = std::chrono::steady_clock::now();
            raise(first);
            std::this_thread::sleep_for(gap);
            if (std::chrono::steady_clock::now() - start > tooLong) {
                _exit(kGapTooLong);
            }
            raise(second);
            _exit(signals.noted().load() == first ? 0 : 1);
        }
        if (child < 0 || waitpid(child, &status, 0) != child) {
            return -1;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != kGapTooLong) {
            return status;
        }
    }
    return status;
}

// The handler `signal` has in this process.
void (*handlerOf(int signal))(int) {
    struct sigaction current = {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

// With `ignored` ignored beforehand: whether it stays ignored while the signals are handled and
// after, is never noted, and the other two are caught meanwhile. Ends the process with status 0
// when all hold, 1 otherwise.
[[noreturn]] void handleWithIgnored(int ignored) {
    defaultRunnerSignals();
    signal(ignored, SIG_IGN);
    bool held = true;
    {
        const sim::StopSignals signals;
        for (const int other : kStopSignals) {
            const auto handler = handlerOf(other);
            held = held && (other == ignored ? handler == SIG_IGN
                                             : handler != SIG_IGN && handler != SIG_DFL);
        }
        raise(ignored);
        held = held && signals.noted().load() == 0;
    }
    held = held && handlerOf(ignored) == SIG_IGN;
    _exit(held ? 0 : 1);
}

class StopSignalsHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StopSignalsHandlerTest, ARepeatWithinHalfASecondIsOneStopAndAnyOtherSecondSignalEnds) {
    struct Case {
        const char* what;
        int first;
        milliseconds gap;
        int second;
        int endsBy;  // the signal that ends the process; 0: it goes on, the first noted
    };
    const Case cases[] = {
        {"SIGINT again after 50 ms: one stop", SIGINT, milliseconds(50), SIGINT, 0},
        {"SIGHUP again after 200 ms: one stop", SIGHUP, milliseconds(200), SIGHUP, 0},
        {"SIGTERM again after 700 ms: a second stop", SIGTERM, milliseconds(700), SIGTERM, SIGTERM},
        {"SIGINT again after 700 ms: a second stop", SIGINT, milliseconds(700), SIGINT, SIGINT},
        {"SIGTERM, then SIGINT at once", SIGTERM, milliseconds(0), SIGINT, SIGINT},
        {"SIGINT, then SIGHUP after 50 ms", SIGINT, milliseconds(50), SIGHUP, SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.endsBy == 0) {
            EXPECT_EXIT(raiseTwice(c.first, c.gap, c.second), ::testing::ExitedWithCode(0), "");
        } else {
            EXPECT_EXIT(raiseTwice(c.first, c.gap, c.second), ::testing::KilledBySignal(c.endsBy),
                        "");
        }
    }
}

// Either side of the end of the repeat window: the same signal 0.4 s after the first is still
// that stop, 0.6 s after it is a second one.
TEST_F(StopSignalsHandlerTest, TheRepeatWindowEndsAtHalfASecond) {
    for (const int signal : kStopSignals) {
        SCOPED_TRACE(sim::StopSignals::nameOf(signal));
        const int within = statusOfTwice(signal, milliseconds(400), signal, milliseconds(480));
        EXPECT_TRUE(WIFEXITED(within) && WEXITSTATUS(within) == 0)
            << "0.4 s later: status " << within;
        const int after = statusOfTwice(signal, milliseconds(600), signal, milliseconds(10'000));
        EXPECT_TRUE(WIFSIGNALED(after) && WTERMSIG(after) == signal)
            << "0.6 s later: status " << after;
    }
}

// A handler of this process's own before the handling begins.
extern "C" void handlerOfOurOwn(int /*signal*/) {}

// Installs handlerOfOurOwn for SIGINT, leaves SIGTERM at its default and ignores SIGPIPE, lets
// StopSignals handle them for a while, then ends the process with status 0 when each has the
// handling it had before again (SIGHUP: whatever it had), 1 otherwise.
[[noreturn]] void handleAndRestore() {
    defaultRunnerSignals();
    signal(SIGINT, handlerOfOurOwn);
    signal(SIGTERM, SIG_DFL);
    signal(SIGPIPE, SIG_IGN);
    const auto hangUp = handlerOf(SIGHUP);
    bool caught = true;
    {
        const sim::StopSignals signals;
        caught = handlerOf(SIGINT) != handlerOfOurOwn && handlerOf(SIGTERM) != SIG_DFL;
    }
    const bool restored = handlerOf(SIGINT) == handlerOfOurOwn && handlerOf(SIGTERM) == SIG_DFL &&
                          handlerOf(SIGPIPE) == SIG_IGN && handlerOf(SIGHUP) == hangUp;
    _exit(caught && restored ? 0 : 1);
}

TEST_F(StopSignalsHandlerTest, TheHandlingEndsWithEachSignalHandledAsBefore) {
    EXPECT_EXIT(handleAndRestore(), ::testing::ExitedWithCode(0), "");
}

// SIGPIPE, at its default before, is ignored while the signals are handled (a write to a reader
// that quit fails instead of ending the process) and at its default again after.
[[noreturn]] void pipeIgnoredMeanwhile() {
    signal(SIGPIPE, SIG_DFL);
    bool ignored = false;
    {
        const sim::StopSignals signals;
        ignored = handlerOf(SIGPIPE) == SIG_IGN;
        raise(SIGPIPE);
    }
    _exit(ignored && handlerOf(SIGPIPE) == SIG_DFL ? 0 : 1);
}

TEST_F(StopSignalsHandlerTest, SigpipeIsIgnoredWhileTheSignalsAreHandled) {
    EXPECT_EXIT(pipeIgnoredMeanwhile(), ::testing::ExitedWithCode(0), "");
}

TEST_F(StopSignalsHandlerTest, ASignalIgnoredWhenTheHandlingBeginsStaysIgnored) {
    for (const int ignored : kStopSignals) {
        SCOPED_TRACE(sim::StopSignals::nameOf(ignored));
        EXPECT_EXIT(handleWithIgnored(ignored), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
