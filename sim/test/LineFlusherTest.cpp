// Lines reach the output within 20 ms of being handed over, at once after a quiet spell, in one
// write of whole lines when they come fast, and at once while a caller waits for room or for the
// end; nothing handed over is left unwritten at the end; a failed write is reported by the next
// call, and a caller waiting for a reader that takes nothing gives up once a stop is noted. Once
// a stop is noted, a slow reader gets what is queued for 2 s, but at the report's end all of it.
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

// A stream buffer that takes at most `chunk` bytes a call, one call every `every`, and returns
// short with errno EAGAIN, as DescriptorBuffer does for a reader slower than the run.
class SlowReader : public std::streambuf {
  public:
    SlowReader(size_t chunk, milliseconds every) : myChunk(chunk), myEvery(every) {}
    std::string taken() const {
        const std::lock_guard<std::mutex> lock(myMutex);
        return myTaken;
    }

  protected:
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        std::this_thread::sleep_for(myEvery);
        const size_t taken = std::min(myChunk, static_cast<size_t>(count));
        {
            const std::lock_guard<std::mutex> lock(myMutex);
            myTaken.append(text, taken);
        }
        errno = taken < static_cast<size_t>(count) ? EAGAIN : 0;
        return static_cast<std::streamsize>(taken);
    }
    int_type overflow(int_type c) override {
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }

  private:
    mutable std::mutex myMutex;
    std::string myTaken;
    size_t myChunk;
    milliseconds myEvery;
};

// `count` lines of about 1 KiB, numbered.
std::string numberedLines(size_t count) {
    std::string lines;
    for (size_t i = 0; i < count; ++i) {
        lines += std::to_string(i) + std::string(1000, '.') + "\n";
    }
    return lines;
}

// The report's end after a stop: the slow reader, which keeps taking, gets all of it, though
// that takes longer than the 2 s a stop gives it during the run (and more than may wait).
TEST(LineFlusherTest, AtTheReportsEndAStopGivesUpNothingWhileTheReaderTakes) {
    SlowReader reader(8 * 1024, milliseconds(5));  // 1.6 MB/s at most
    std::ostream out(&reader);
    std::atomic<int> stop{SIGINT};
    const std::string lines = numberedLines(4000);  // 4 MB: over 2.5 s
    const steady_clock::time_point start = steady_clock::now();
    {
        LineFlusher flusher(out, &stop);
        flusher.finishing();
        constexpr size_t kBlock = 64 * 1024;
        for (size_t at = 0; at < lines.size(); at += kBlock) {
            flusher.write(lines.substr(at, kBlock));
        }
        flusher.drain();
    }
    EXPECT_GT(steady_clock::now() - start, LineFlusher::kStopPatience) << "too fast a reader";
    EXPECT_TRUE(reader.taken() == lines) << reader.taken().size() << " of " << lines.size();
}

// The report's end after a stop, to a reader that takes nothing: given up once it took nothing
// for 2 s, the next call reporting it.
TEST(LineFlusherTest, AtTheReportsEndAReaderThatTakesNothingIsGivenUpAfterTwoSeconds) {
    SlowReader reader(0, milliseconds(10));
    std::ostream out(&reader);
    std::atomic<int> stop{SIGINT};
    LineFlusher flusher(out, &stop);
    flusher.finishing();
    flusher.write("never taken\n");
    const steady_clock::time_point start = steady_clock::now();
    try {
        flusher.drain();
        FAIL() << "the reader that takes nothing was not given up on";
    } catch (const sim::OutputLost& lost) {
        EXPECT_EQ(lost.error(), EINTR);
    }
    const steady_clock::duration waited = steady_clock::now() - start;
    EXPECT_GE(waited, LineFlusher::kStopPatience - milliseconds(50)) << "gave up early";
    EXPECT_LT(waited, LineFlusher::kStopPatience + std::chrono::seconds(5)) << "waited on";
    EXPECT_EQ(reader.taken(), "");
}

// A stop while the run goes on: what is queued for a reader slower than the run goes out as
// far as the reader takes it in 2 s, then the rest is given up, rather than at the reader's
// pace (here 15 s).
TEST(LineFlusherTest, DuringTheRunAStopGivesASlowReaderTwoSeconds) {
    SlowReader reader(4 * 1024, milliseconds(50));  // 80 KB/s
    std::ostream out(&reader);
    std::atomic<int> stop{0};
    const std::string lines = numberedLines(1200);
    steady_clock::time_point stopped;
    {
        LineFlusher flusher(out, &stop);
        flusher.write(lines);  // below kMaxWaiting: not held up
        stop.store(SIGTERM);
        stopped = steady_clock::now();
        EXPECT_THROW(flusher.drain(), std::runtime_error) << "waited for the reader";
    }
    const steady_clock::duration ending = steady_clock::now() - stopped;
    EXPECT_GE(ending, LineFlusher::kStopPatience - milliseconds(100)) << "gave up early";
    EXPECT_LT(ending, LineFlusher::kStopPatience + std::chrono::seconds(5)) << "not bounded";
    const std::string taken = reader.taken();
    EXPECT_LT(taken.size(), lines.size());
    EXPECT_GT(taken.size(), 4u * 1024) << "the reader got nothing after the stop";
    EXPECT_EQ(lines.compare(0, taken.size(), taken), 0) << "not a prefix";
}

// At the report's end its bulk goes out in writes of about 64 KiB, which stay in the processor's
// cache while the next is made, rather than in writes of a megabyte.
TEST(LineFlusherTest, AtTheReportsEndTheBulkGoesInWritesOfAboutSixtyFourKib) {
    WriteRecorder buffer;
    std::ostream out(&buffer);
    const std::string block(16 * 1024 - 1, 'x');
    const size_t blocks = 256;  // 4 MiB
    {
        LineFlusher flusher(out);
        flusher.finishing();
        for (size_t b = 0; b < blocks; ++b) {
            flusher.write(block + "\n");
        }
        flusher.drain();
    }
    const std::vector<std::string> writes = buffer.writes();
    size_t largest = 0;
    size_t total = 0;
    for (const std::string& write : writes) {
        largest = std::max(largest, write.size());
        total += write.size();
    }
    EXPECT_EQ(total, blocks * (block.size() + 1));
    EXPECT_LE(largest, LineFlusher::kBulkWaiting + block.size() + 1);
}

// A stream buffer that takes everything at once and keeps when each write began and ended.
class WriteTimes : public std::streambuf {
  public:
    // The times between the end of each write and the start of the next.
    std::vector<steady_clock::duration> idleGaps() const {
        const std::lock_guard<std::mutex> lock(myMutex);
        std::vector<steady_clock::duration> gaps;
        for (size_t i = 1; i < myStarts.size(); ++i) {
            gaps.push_back(myStarts[i] - myEnds[i - 1]);
        }
        return gaps;
    }
    size_t bytes() const {
        const std::lock_guard<std::mutex> lock(myMutex);
        return myBytes;
    }

  protected:
    std::streamsize xsputn(const char* /*text*/, std::streamsize count) override {
        const std::lock_guard<std::mutex> lock(myMutex);
        myStarts.push_back(steady_clock::now());
        myBytes += static_cast<size_t>(count);
        myEnds.push_back(steady_clock::now());
        return count;
    }
    int_type overflow(int_type c) override {
        return xsputn(nullptr, 1) == 1 ? c : traits_type::eof();
    }

  private:
    mutable std::mutex myMutex;
    std::vector<steady_clock::time_point> myStarts;
    std::vector<steady_clock::time_point> myEnds;
    size_t myBytes = 0;
};

// A caller waiting for room, or for the end in drain(), has the task write at once: bulk output
// does not wait the line delay after each write (else each write but the first follows the one
// before by the delay, here almost all of it spent idle).
TEST(LineFlusherTest, ACallerWaitingForTheTaskHasItWriteWithoutTheDelay) {
    const std::string line = std::string(64 * 1024 - 1, 'x') + "\n";
    const size_t lines = 32 * 16;  // 32 MiB, at least 31 writes of 1 MiB
    WriteTimes buffer;
    std::ostream out(&buffer);
    {
        LineFlusher flusher(out);
        for (size_t i = 0; i < lines; ++i) {
            flusher.write(line);
        }
        flusher.drain();
    }
    ASSERT_EQ(buffer.bytes(), lines * line.size());
    std::vector<steady_clock::duration> gaps = buffer.idleGaps();
    ASSERT_GE(gaps.size(), 30u);
    std::sort(gaps.begin(), gaps.end());
    EXPECT_LT(gaps[gaps.size() / 2], kPromisedDelay / 2)
        << "the task waits the delay between writes";
}

}  // namespace
