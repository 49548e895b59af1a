// Lines reach the output within 20 ms of being handed over, at once after a quiet spell, in one
// write of whole lines when they come fast; nothing handed over is left unwritten at the end; a
// failed write is reported by the next call, and a caller waiting for a reader that takes
// nothing gives up once a stop is noted.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "LineFlusher.h"
#include "OutputLost.h"

namespace {

using sim::LineFlusher;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The delay the documentation promises; a literal, so that a changed kLineDelay shows.
constexpr milliseconds kPromisedDelay{20};
// How often a timing is measured: the shortest of the tries counts, so that a busy machine
// delaying a try now and then fails nothing.
constexpr int kTries = 7;

// A stream buffer that keeps each write it gets and when it got it.
class WriteRecorder : public std::streambuf {
  public:
    // The text written so far.
    std::string written() const {
        const std::lock_guard<std::mutex> lock(myMutex);
        std::string text;
        for (const std::string& write : myWrites) {
            text += write;
        }
        return text;
    }
    std::vector<std::string> writes() const {
        const std::lock_guard<std::mutex> lock(myMutex);
        return myWrites;
    }
    // When the text holding `part` was written; steady_clock::time_point::max() while not.
    steady_clock::time_point whenWritten(const std::string& part) const {
        const std::lock_guard<std::mutex> lock(myMutex);
        for (size_t i = 0; i < myWrites.size(); ++i) {
            if (myWrites[i].find(part) != std::string::npos) {
                return myTimes[i];
            }
        }
        return steady_clock::time_point::max();
    }

  protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        const std::lock_guard<std::mutex> lock(myMutex);
        myWrites.emplace_back(text, static_cast<size_t>(count));
        myTimes.push_back(steady_clock::now());
        return count;
    }
    int_type overflow(int_type c) override {
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }

  private:
    mutable std::mutex myMutex;
    std::vector<std::string> myWrites;
    std::vector<steady_clock::time_point> myTimes;
};

// Waits up to five seconds for `part` to be written; how long after `since` it was.
steady_clock::duration writtenAfter(const WriteRecorder& buffer, const std::string& part,
                                    steady_clock::time_point since) {
    const steady_clock::time_point deadline = steady_clock::now() + std::chrono::seconds(5);
    while (buffer.whenWritten(part) == steady_clock::time_point::max() &&
           steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(1));
    }
    return std::min(buffer.whenWritten(part), deadline) - since;
}

TEST(LineFlusherTest, ALineAfterAQuietSpellIsWrittenAtOnce) {
    WriteRecorder buffer;
    std::ostream out(&buffer);
    LineFlusher flusher(out);
    steady_clock::duration shortest = steady_clock::duration::max();
    for (int i = 0; i < kTries; ++i) {
        std::this_thread::sleep_for(kPromisedDelay + milliseconds(5));
        const std::string line = "quiet " + std::to_string(i) + "\n";
        const steady_clock::time_point handed = steady_clock::now();
        flusher.write(line);
        shortest = std::min(shortest, writtenAfter(buffer, line, handed));
    }
    // Waiting for the delay would take 20 ms in every try.
    EXPECT_LT(shortest, kPromisedDelay / 4) << "the first line after a quiet spell waits";
}

TEST(LineFlusherTest, ALineThatFollowsAnotherIsWrittenWithinTheDelay) {
    WriteRecorder buffer;
    std::ostream out(&buffer);
    LineFlusher flusher(out);
    steady_clock::duration shortest = steady_clock::duration::max();
    for (int i = 0; i < kTries; ++i) {
        std::this_thread::sleep_for(kPromisedDelay + milliseconds(5));
        const std::string first = "first " + std::to_string(i) + "\n";
        const std::string second = "second " + std::to_string(i) + "\n";
        flusher.write(first);
        writtenAfter(buffer, first, steady_clock::now());  // so the second waits for the delay
        const steady_clock::time_point handed = steady_clock::now();
        flusher.write(second);
        shortest = std::min(shortest, writtenAfter(buffer, second, handed));
    }
    // With no task writing it, the second would wait for the next line, here five seconds.
    EXPECT_LE(shortest, kPromisedDelay + milliseconds(15)) << "the delay is longer than promised";
}

TEST(LineFlusherTest, LinesThatComeFastGoInFewWritesOfWholeLines) {
    WriteRecorder buffer;
    std::ostream out(&buffer);
    const size_t lines = 20000;
    steady_clock::duration writing{};
    {
        LineFlusher flusher(out);
        const steady_clock::time_point start = steady_clock::now();
        for (size_t i = 0; i < lines; ++i) {
            flusher.write("line " + std::to_string(i) + "\n");
        }
        writing = steady_clock::now() - start;
    }
    const std::vector<std::string> writes = buffer.writes();
    EXPECT_LT(writes.size(), lines / 10 + writing / kPromisedDelay + 2) << "a write a line";
    for (const std::string& write : writes) {
        ASSERT_FALSE(write.empty());
        EXPECT_EQ(write.back(), '\n') << "a write ends within a line";
    }
    std::string expected;
    for (size_t i = 0; i < lines; ++i) {
        expected += "line " + std::to_string(i) + "\n";
    }
    EXPECT_EQ(buffer.written(), expected);
}

TEST(LineFlusherTest, WhatIsLeftIsWrittenAtTheEndAndDrainWaitsForIt) {
    WriteRecorder buffer;
    std::ostream out(&buffer);
    {
        LineFlusher flusher(out);
        flusher.write("a\n");
        flusher.write("b\n");  // within the delay: left to the task
    }
    EXPECT_EQ(buffer.written(), "a\nb\n");
    LineFlusher flusher(out);
    flusher.write("c\n");
    flusher.write("d\n");
    flusher.drain();
    EXPECT_EQ(buffer.written(), "a\nb\nc\nd\n");
}

// A stream buffer whose writes fail as a full disk's do.
class FullDevice : public std::streambuf {
  protected:
    std::streamsize xsputn(const char* /*text*/, std::streamsize /*count*/) override {
        errno = ENOSPC;
        return 0;
    }
    int_type overflow(int_type /*c*/) override {
        errno = ENOSPC;
        return traits_type::eof();
    }
};

TEST(LineFlusherTest, AFailedWriteIsReportedByTheNextCall) {
    FullDevice device;
    std::ostream out(&device);
    LineFlusher flusher(out);
    flusher.write("lost\n");
    try {
        flusher.drain();
        FAIL() << "the failed write went unnoticed";
    } catch (const sim::OutputLost& lost) {
        EXPECT_EQ(lost.error(), ENOSPC);
        EXPECT_EQ(std::string(lost.what()), "cannot write the report: No space left on device");
    }
    EXPECT_THROW(flusher.write("more\n"), sim::OutputLost);
    EXPECT_THROW(flusher.check(), sim::OutputLost);
}

// A stream buffer that takes nothing until released, as a pipe whose reader stopped reading.
class StuckReader : public std::streambuf {
  public:
    void release() {
        {
            const std::lock_guard<std::mutex> lock(myMutex);
            myReleased = true;
        }
        myRelease.notify_all();
    }

  protected:
    std::streamsize xsputn(const char* /*text*/, std::streamsize count) override {
        std::unique_lock<std::mutex> lock(myMutex);
        myRelease.wait(lock, [this] { return myReleased; });
        return count;
    }
    int_type overflow(int_type c) override { return c; }

  private:
    std::mutex myMutex;
    std::condition_variable myRelease;
    bool myReleased = false;
};

TEST(LineFlusherTest, ACallerWaitingForAStuckReaderGivesUpOnceAStopIsNoted) {
    StuckReader reader;
    std::ostream out(&reader);
    std::atomic<int> stop{0};
    // The stop after 100 ms; the reader takes everything after three seconds, so that a caller
    // that never gives up writes its lines to the end instead of waiting for ever. The time is
    // taken before the stop's 100 ms begin.
    const steady_clock::time_point start = steady_clock::now();
    std::thread signal([&stop, &reader] {
        std::this_thread::sleep_for(milliseconds(100));
        stop.store(SIGINT);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        reader.release();
    });
    {
        LineFlusher flusher(out, &stop);
        const std::string block(LineFlusher::kMaxWaiting / 4 - 1, 'x');
        EXPECT_THROW(
            {
                for (int i = 0; i < 100; ++i) {  // far more than may wait
                    flusher.write(block + "\n");
                }
            },
            std::runtime_error);
        const steady_clock::duration waited = steady_clock::now() - start;
        EXPECT_GE(waited, milliseconds(100)) << "it did not wait";
        EXPECT_LT(waited, std::chrono::seconds(3)) << "it waited for the reader";
    }
    signal.join();
}

}  // namespace
