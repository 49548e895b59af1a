// The signal the kernel's waits sleep on: a waiter whose count moved already does not sleep, a
// sleeper is woken by a raise from another thread, and threads that take turns through two
// signals never lose a raise.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "WakeSignal.h"

namespace {

using host::kernel::WakeSignal;
using namespace std::chrono_literals;

// Waits up to `most` for `done`; whether it came.
bool within(const std::atomic<bool>& done, std::chrono::milliseconds most) {
    const auto giveUp = std::chrono::steady_clock::now() + most;
    while (!done.load() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(1ms);
    }
    return done.load();
}

TEST(WakeSignalTest, AWaiterWhoseCountMovedAlreadyReturnsAtOnce) {
    WakeSignal signal;
    const uint32_t seen = signal.count();
    signal.raise();
    EXPECT_EQ(signal.count(), seen + 1);
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        signal.await(seen);
        returned = true;
    });
    const bool came = within(returned, 5000ms);
    if (!came) {
        signal.raise();  // lets the thread end
    }
    waiter.join();
    EXPECT_TRUE(came);
}

// Threads that wait on `signal` until `done`: joined when they end within the test's time,
// else left behind with what they use (a lost wake-up leaves them asleep for good).
struct Sleepers {
    WakeSignal signal;
    std::atomic<int> returned{0};
    std::vector<std::thread> threads;

    // Whether every thread ended within `most`; joins them then.
    bool endWithin(std::chrono::milliseconds most) {
        const auto giveUp = std::chrono::steady_clock::now() + most;
        while (returned.load() < static_cast<int>(threads.size()) &&
               std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::sleep_for(1ms);
        }
        if (returned.load() < static_cast<int>(threads.size())) {
            for (std::thread& thread : threads) {
                thread.detach();
            }
            return false;
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        return true;
    }
};

TEST(WakeSignalTest, ARaiseFromAnotherThreadWakesEverySleeper) {
    for (const int count : {1, 3}) {
        SCOPED_TRACE(count);
        auto* sleepers = new Sleepers;  // left behind when a sleeper is never woken
        const uint32_t seen = sleepers->signal.count();
        for (int i = 0; i < count; ++i) {
            sleepers->threads.emplace_back([sleepers, seen] {
                while (sleepers->signal.count() == seen) {
                    sleepers->signal.await(seen);  // may return for nothing: looked at again
                }
                ++sleepers->returned;
            });
        }
        std::this_thread::sleep_for(50ms);  // the sleepers are asleep by now
        EXPECT_EQ(sleepers->returned.load(), 0);
        sleepers->signal.raise();
        const bool ended = sleepers->endWithin(5000ms);
        EXPECT_TRUE(ended);
        if (ended) {
            delete sleepers;
        }
    }
}

// Two threads take turns: each raises the other's signal and sleeps on its own, as the kernel's
// tasks hand over; a lost raise would leave both asleep.
TEST(WakeSignalTest, ThreadsTakingTurnsNeverLoseARaise) {
    constexpr int kTurns = 20000;
    struct Turns {
        WakeSignal signals[2];
        std::atomic<int> turn{0};  // even: the first thread's, odd: the second's
        Sleepers players;
    };
    auto* turns = new Turns;  // left behind when the players stop
    for (int parity = 0; parity < 2; ++parity) {
        turns->players.threads.emplace_back([turns, parity] {
            WakeSignal& own = turns->signals[parity];
            WakeSignal& other = turns->signals[1 - parity];
            for (;;) {
                const uint32_t seen = own.count();
                const int now = turns->turn.load();
                if (now >= kTurns) {
                    break;
                }
                if (now % 2 == parity) {
                    turns->turn.store(now + 1);
                    other.raise();
                    continue;
                }
                own.await(seen);
            }
            ++turns->players.returned;
        });
    }
    const bool ended = turns->players.endWithin(20000ms);
    EXPECT_TRUE(ended) << "stuck at turn " << turns->turn.load();
    if (ended) {
        delete turns;
    }
}

}  // namespace
