// Event lines written to a stream that a reader follows while the run goes on (a terminal, a
// file under `tail -f`, a pipe): each line reaches the output within kLineDelay of being written,
// at once when no line came in the kLineDelay before it, without a write call per line when lines
// come fast (a call per line costs a fast run a third of its time on two processors).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace sim {

class LineFlusher {
  public:
    static constexpr std::chrono::milliseconds kLineDelay{20};

    // Flushes `out`, which only write() writes to while this lives, on a task of its own.
    explicit LineFlusher(std::ostream& out);
    // Flushes what is left and ends the task.
    ~LineFlusher();
    LineFlusher(const LineFlusher&) = delete;
    LineFlusher& operator=(const LineFlusher&) = delete;

    // Writes `line` (its newline included); any task.
    void write(const std::string& line);

  private:
    // The task: flushes the lines written within kLineDelay after the first of them.
    void run();
    // Flushes under the lock.
    void flushLocked();

    std::ostream& myOut;
    std::mutex myMutex;
    std::condition_variable myWake;
    bool myPending = false;  // lines written since the last flush
    bool myEnding = false;
    std::chrono::steady_clock::time_point myLastFlush;
    std::thread myTask;
};

}  // namespace sim
