// Lines written to a stream that a reader follows while the run goes on (a terminal, a file
// under `tail -f`, a pipe), by a task of their own: each line reaches the output within
// kLineDelay of being handed over, at once when nothing was written in the kLineDelay before
// it, and lines that come fast go in one write (a call per line costs a fast run a third of its
// time on two processors). The caller never waits for a slow reader unless kMaxWaiting bytes
// wait for it, and then only until a stop is noted; a write that failed is reported by the next
// call.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace sim {

class LineFlusher {
  public:
    static constexpr std::chrono::milliseconds kLineDelay{20};
    // Bytes that may wait for the task before write() waits for it.
    static constexpr size_t kMaxWaiting = size_t{1} << 20;

    // Writes to `out` (which nothing else writes to while this lives) on a task of its own.
    // `stop`, when given: once it holds a signal (non-zero), write() and drain() wait for the
    // task no longer and throw std::runtime_error.
    explicit LineFlusher(std::ostream& out, const std::atomic<int>* stop = nullptr);
    // Writes what is left, as far as `out` takes it, and ends the task.
    ~LineFlusher();
    LineFlusher(const LineFlusher&) = delete;
    LineFlusher& operator=(const LineFlusher&) = delete;

    // Hands over `lines` (whole lines, each with its newline); any task. Throws OutputLost
    // ("cannot write the report") once a write of `out` failed.
    void write(const std::string& lines);
    // Waits until every line handed over is written and flushed; throws as write() does.
    void drain();
    // Throws OutputLost once a write of `out` failed.
    void check();

  private:
    // The task: writes the lines handed over within kLineDelay after the last write together.
    void run();
    // Waits under `lock` until `done`; throws as write() does.
    template <typename Done>
    void waitUntil(std::unique_lock<std::mutex>& lock, Done done);

    std::ostream& myOut;
    const std::atomic<int>* myStop;
    std::mutex myMutex;
    std::condition_variable myWake;     // the task: lines handed over, or the end
    std::condition_variable myWritten;  // the callers: a write done
    std::string myWaiting;              // handed over, not yet written
    bool myWriting = false;             // the task writes outside the lock
    bool myEnding = false;
    int myError = 0;  // errno of the write that failed; nothing is written after it
    std::chrono::steady_clock::time_point myLastWrite;
    std::thread myTask;
};

}  // namespace sim
