/*
 * Keeps report lines in a queue and writes them out on a task of its own. Callers append to
 * myWaiting under myMutex. The task in run() swaps the queue into a batch and writes it with the
 * lock released, and myError keeps the first errno that a write reports. Every caller that must
 * block does so in waitUntil, which raises myCallersWaiting so that the task writes without its
 * delay. The destructor sets myEnding and joins the task, which returns once the queue is empty.
 */
#include "LineFlusher.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <streambuf>

#include "OutputLost.h"

namespace sim {

namespace {

// How often a caller waiting for the task looks for a stop.
constexpr std::chrono::milliseconds kStopLook{10};

}  // namespace

LineFlusher::LineFlusher(std::ostream& out, const std::atomic<int>* stop)
    : myOut(out), myStop(stop), myLastWrite(std::chrono::steady_clock::now() - kLineDelay) {
    // All members are built before the task starts reading them. myLastWrite set kLineDelay back
    // makes the task's first timed wait end at once.
    myTask = std::thread([this] { run(); });
}

LineFlusher::~LineFlusher() {
    {
        const std::lock_guard<std::mutex> lock(myMutex);
        myEnding = true;
    }
    myWake.notify_one();
    myTask.join();
}

void LineFlusher::write(const std::string& lines) {
    std::unique_lock<std::mutex> lock(myMutex);
    // After finishing() a caller waits once 64 KiB are queued instead of 1 MiB.
    const size_t room = myFinishing.load() ? kBulkWaiting : kMaxWaiting;
    waitUntil(lock, [this, room] { return myWaiting.size() < room; });
    const bool first = myWaiting.empty();
    myWaiting += lines;
    if (first) {
        myWake.notify_one();  // the task waits for the first line only, then for the time
    }
}

void LineFlusher::drain() {
    std::unique_lock<std::mutex> lock(myMutex);
    waitUntil(lock, [this] { return myWaiting.empty() && !myWriting; });
}

void LineFlusher::check() {
    std::unique_lock<std::mutex> lock(myMutex);
    // The condition always holds and is tested before the stop, so this throws only OutputLost.
    waitUntil(lock, [] { return true; });
}

void LineFlusher::finishing() {
    myFinishing.store(true);
}

template <typename Done>
void LineFlusher::waitUntil(std::unique_lock<std::mutex>& lock, Done done) {
    for (;;) {
        // This test comes before done(), so even a wait whose condition already holds throws once
        // a write failed.
        if (myError != 0) {
            throw OutputLost("cannot write the report", myError);
        }
        if (done()) {
            return;
        }
        if (myStop != nullptr && myStop->load() != 0 && !myFinishing.load()) {
            throw std::runtime_error("the report waits for its reader no longer: a stop came");
        }
        ++myCallersWaiting;
        myWake.notify_one();  // the task writes now, without waiting for the delay
        // A timed wait, because a stop stored in myStop notifies nobody; it is seen within 10 ms.
        myWritten.wait_for(lock, kStopLook);
        --myCallersWaiting;
    }
}

void LineFlusher::run() {
    std::unique_lock<std::mutex> lock(myMutex);
    std::string batch;
    for (;;) {
        myWake.wait(lock, [this] { return !myWaiting.empty() || myEnding; });
        // Collects lines until kLineDelay after the last write: a line that arrives 5 ms after a
        // write waits about 15 ms more.
        myWake.wait_until(lock, myLastWrite + kLineDelay,
                          [this] { return myEnding || myCallersWaiting > 0; });
        if (!myWaiting.empty()) {
            batch.swap(myWaiting);  // the queue takes the last batch's room
            myLastWrite = std::chrono::steady_clock::now();
            myWriting = true;
            myWritten.notify_all();  // room for a caller while this is written
            lock.unlock();
            const int error = writeOut(batch);
            batch.clear();
            lock.lock();
            myWriting = false;
            // Only the first error is kept.
            myError = myError != 0 ? myError : error;
            if (myError != 0) {
                myWaiting.clear();  // nothing more gets out
            }
            myWritten.notify_all();
        }
        // A failed write clears the queue, so the task still ends.
        if (myEnding && myWaiting.empty()) {
            return;
        }
    }
}

int LineFlusher::writeOut(const std::string& batch) {
    std::streambuf& buffer = *myOut.rdbuf();
    size_t done = 0;
    std::chrono::steady_clock::time_point lastTaken = std::chrono::steady_clock::now();
    while (done < batch.size()) {
        // errno is cleared so that a short write which sets no errno ends as EIO.
        errno = 0;
        const std::streamsize written =
            buffer.sputn(batch.data() + done, static_cast<std::streamsize>(batch.size() - done));
        const int error = errno;
        if (written > 0) {
            done += static_cast<size_t>(written);
            lastTaken = std::chrono::steady_clock::now();
        }
        // On EAGAIN the loop tries again until the reader takes the rest or givesUp says so.
        if (done < batch.size() && error != EAGAIN) {
            return error != 0 ? error : EIO;
        }
        if (done < batch.size() && givesUp(lastTaken)) {
            return EINTR;
        }
    }
    return buffer.pubsync() == 0 ? 0 : EIO;
}

bool LineFlusher::givesUp(std::chrono::steady_clock::time_point lastTaken) {
    if (myStop == nullptr || myStop->load() == 0) {
        return false;
    }
    const std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now();
    // Keeps the time the stop was first seen.
    myStopSeen = myStopSeen.value_or(now);
    // At the report's end only a reader that takes nothing is given up on.
    const std::chrono::steady_clock::time_point since =
        myFinishing.load() ? std::max(lastTaken, *myStopSeen) : *myStopSeen;
    return now - since >= kStopPatience;
}

}  // namespace sim
