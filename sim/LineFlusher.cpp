#include "LineFlusher.h"

#include <cerrno>
#include <stdexcept>

#include "OutputLost.h"

namespace sim {

namespace {

// How often a caller waiting for the task looks for a stop.
constexpr std::chrono::milliseconds kStopLook{10};

}  // namespace

LineFlusher::LineFlusher(std::ostream& out, const std::atomic<int>* stop)
    : myOut(out), myStop(stop), myLastWrite(std::chrono::steady_clock::now() - kLineDelay) {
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
    waitUntil(lock, [this] { return myWaiting.size() < kMaxWaiting; });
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
    waitUntil(lock, [] { return true; });
}

template <typename Done>
void LineFlusher::waitUntil(std::unique_lock<std::mutex>& lock, Done done) {
    for (;;) {
        if (myError != 0) {
            throw OutputLost("cannot write the report", myError);
        }
        if (done()) {
            return;
        }
        if (myStop != nullptr && myStop->load() != 0) {
            throw std::runtime_error("the report waits for its reader no longer: a stop came");
        }
        myWritten.wait_for(lock, kStopLook);
    }
}

void LineFlusher::run() {
    std::unique_lock<std::mutex> lock(myMutex);
    for (;;) {
        myWake.wait(lock, [this] { return !myWaiting.empty() || myEnding; });
        myWake.wait_until(lock, myLastWrite + kLineDelay, [this] { return myEnding; });
        if (!myWaiting.empty()) {
            std::string batch;
            batch.swap(myWaiting);
            myLastWrite = std::chrono::steady_clock::now();
            myWriting = true;
            lock.unlock();
            errno = 0;
            const bool written = static_cast<bool>(
                myOut.write(batch.data(), static_cast<std::streamsize>(batch.size())));
            const int error = errno != 0 ? errno : EIO;
            const bool flushed = written && static_cast<bool>(myOut.flush());
            lock.lock();
            myWriting = false;
            if (!flushed && myError == 0) {
                myError = written ? EIO : error;
            }
            if (myError != 0) {
                myWaiting.clear();  // nothing more gets out
            }
            myWritten.notify_all();
        }
        if (myEnding && myWaiting.empty()) {
            return;
        }
    }
}

}  // namespace sim
