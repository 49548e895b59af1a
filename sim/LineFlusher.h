// Lines written to a stream that a reader follows while the run goes on (a terminal, a file
// under `tail -f`, a pipe), by a task of their own: each line reaches the output within
// kLineDelay of being handed over, at once when nothing was written in the kLineDelay before
// it, and lines that come fast go in one write (a call per line costs a fast run a third of its
// time on two processors); while a caller waits for the task, it writes without that delay. The
// caller never waits for a slow reader unless kMaxWaiting bytes (at the report's end
// kBulkWaiting) wait for it, and then, while the run goes on, only until a stop is noted. Once a
// stop is noted, what is left goes out as far as the reader takes it within kStopPatience; at
// the report's end (finishing()), for as long as the reader takes something, until it took
// nothing for kStopPatience. A write that failed or was given up is reported by the next call.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

namespace sim {

class LineFlusher {
  public:
    static constexpr std::chrono::milliseconds kLineDelay{20};
    // Bytes that may wait for the task before write() waits for it.
    static constexpr size_t kMaxWaiting = size_t{1} << 20;
    // The same at the report's end (finishing()): its bulk goes out in writes of about this
    // size, which stay in the processor's cache, while the next is made.
    static constexpr size_t kBulkWaiting = size_t{64} << 10;
    // How long, once a stop is noted, the task writes to a reader slower than the run (and at
    // the report's end, how long the reader may take nothing) before it gives up what is left.
    static constexpr std::chrono::seconds kStopPatience{2};

    // Writes to `out` (which nothing else writes to while this lives) on a task of its own.
    // A write of `out`'s buffer may return short with errno EAGAIN when the reader took nothing
    // for a while (DescriptorBuffer.h): the task then tries again, or gives up on a stop.
    // `stop`, when given: once it holds a signal (non-zero), write() and drain() wait for the
    // task no longer and throw std::runtime_error (but after finishing()), and the task gives up
    // on a slow reader as said above.
    explicit LineFlusher(std::ostream& out, const std::atomic<int>* stop = nullptr);
    // Writes what is left, as far as `out` takes it (see above), and ends the task.
    ~LineFlusher();
    LineFlusher(const LineFlusher&) = delete;
    LineFlusher& operator=(const LineFlusher&) = delete;

    // Hands over `lines` (whole lines, each with its newline); any task. Throws OutputLost
    // ("cannot write the report") once a write of `out` failed or was given up.
    void write(const std::string& lines);
    // Waits until every line handed over is written and flushed; throws as write() does.
    void drain();
    // Throws OutputLost once a write of `out` failed or was given up.
    void check();
    // The report's end follows: from now on a stop makes no caller give up; the task writes on
    // for as long as the reader takes something.
    void finishing();

  private:
    // The task: writes the lines handed over within kLineDelay after the last write together.
    void run();
    // Writes `batch` to `out` as far as it takes it; the errno of a write that failed, EINTR
    // when it was given up on a stop, 0 when all is written and flushed. Without the lock.
    int writeOut(const std::string& batch);
    // Whether the task gives up on a reader that last took something at `lastTaken`.
    bool givesUp(std::chrono::steady_clock::time_point lastTaken);
    // Waits under `lock` until `done`, the task hurried meanwhile; throws as write() does.
    template <typename Done>
    void waitUntil(std::unique_lock<std::mutex>& lock, Done done);

    std::ostream& myOut;
    const std::atomic<int>* myStop;
    std::atomic<bool> myFinishing{false};
    std::mutex myMutex;
    std::condition_variable myWake;     // the task: lines handed over, a caller waits, the end
    std::condition_variable myWritten;  // the callers: a write done
    std::string myWaiting;              // handed over, not yet written
    bool myWriting = false;             // the task writes outside the lock
    bool myEnding = false;
    size_t myCallersWaiting = 0;  // callers waiting for the task: it writes without delay
    int myError = 0;              // errno of the write that failed; nothing is written after it
    std::chrono::steady_clock::time_point myLastWrite;
    // When the task first found a stop while its reader was behind; the task's alone.
    std::optional<std::chrono::steady_clock::time_point> myStopSeen;
    std::thread myTask;
};

}  // namespace sim
