// The signal handling a test gives a program it starts: every signal the runner catches or
// ignores (SIGINT, SIGTERM, SIGHUP, SIGPIPE) at its default and none blocked, whatever the test
// itself inherited (under nohup, or as a background job of a script, it starts with some
// ignored, which a program keeps); `ignored` (0: none) is left ignored, for the tests of an
// ignored signal.
#pragma once

#include <signal.h>
#include <spawn.h>

class ChildSignals {
  public:
    explicit ChildSignals(int ignored = 0) {
        posix_spawnattr_init(&myAttributes);
        sigset_t byDefault;
        sigemptyset(&byDefault);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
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
