// The handler of StopSignals in the process itself, signals raised one after another at known
// intervals: the first is only noted; the same signal again within 0.5 s is that stop delivered
// twice; the same one later, or another one, ends the process by that signal. A signal ignored
// when the handling begins stays ignored. Each runs in a child of its own (a death test), which
// the signal may end.
#include "StopSignals.h"

#include <gtest/gtest.h>
#include <signal.h>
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
    const sim::StopSignals signals;
    raise(first);
    const bool notedFirst = signals.noted().load() == first;
    std::this_thread::sleep_for(gap);
    raise(second);
    _exit(notedFirst && signals.noted().load() == first ? 0 : 1);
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

TEST_F(StopSignalsHandlerTest, ASignalIgnoredWhenTheHandlingBeginsStaysIgnored) {
    for (const int ignored : kStopSignals) {
        SCOPED_TRACE(sim::StopSignals::nameOf(ignored));
        EXPECT_EXIT(handleWithIgnored(ignored), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
