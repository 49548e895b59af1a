// The signal handling a test gives a program it starts, or a child process it forks: every
// signal the runner catches or ignores (SIGINT, SIGTERM, SIGHUP, SIGPIPE) at its default and
// none blocked, whatever the test itself inherited (under nohup, or as a background job of a
// script, it starts with some ignored, which a program keeps); `ignored` (0: none) is left
// ignored, for the tests of an ignored signal.
#pragma once

#include <signal.h>
#include <spawn.h>

// The signals the runner catches or ignores.
constexpr int kRunnerSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// In a forked child: gives kRunnerSignals their default handling, unblocked.
inline void defaultRunnerSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : kRunnerSignals) {
        ::signal(signal, SIG_DFL);
        sigaddset(&signals, signal);
    }
    sigprocmask(SIG_UNBLOCK, &signals, nullptr);
}

// For posix_spawn.
class ChildSignals {
  public:
    explicit ChildSignals(int ignored = 0) {
        posix_spawnattr_init(&myAttributes);
        sigset_t byDefault;
        sigemptyset(&byDefault);
        for (const int signal : kRunnerSignals) {
            if (signal != ignored) {
                sigaddset(&byDefault, signal);
            }
        }
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigdefault(&myAttributes, &byDefault);
        posix_spawnattr_setsigmask(&myAttributes, &none);
        posix_spawnattr_setflags(&myAttributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }
    ~ChildSignals() { posix_spawnattr_destroy(&myAttributes); }
    ChildSignals(const ChildSignals&) = delete;
    ChildSignals& operator=(const ChildSignals&) = delete;

    // The attributes for posix_spawn; valid while this object lives.
    const posix_spawnattr_t* attributes() const { return &myAttributes; }

  private:
    posix_spawnattr_t myAttributes;
};
