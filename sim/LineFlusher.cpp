#include "LineFlusher.h"

namespace sim {

LineFlusher::LineFlusher(std::ostream& out)
    : myOut(out), myLastFlush(std::chrono::steady_clock::now() - kLineDelay) {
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

void LineFlusher::write(const std::string& line) {
    const std::lock_guard<std::mutex> lock(myMutex);
    myOut << line;
    if (std::chrono::steady_clock::now() - myLastFlush >= kLineDelay) {
        flushLocked();
        return;
    }
    if (!myPending) {
        myPending = true;
        myWake.notify_one();
    }
}

void LineFlusher::run() {
    std::unique_lock<std::mutex> lock(myMutex);
    for (;;) {
        myWake.wait(lock, [this] { return myPending || myEnding; });
        myWake.wait_until(lock, myLastFlush + kLineDelay, [this] { return myEnding; });
        if (myPending) {
            flushLocked();
        }
        if (myEnding) {
            return;
        }
    }
}

void LineFlusher::flushLocked() {
    myOut.flush();
    myPending = false;
    myLastFlush = std::chrono::steady_clock::now();
}

}  // namespace sim
