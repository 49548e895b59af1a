// Event lines reach the output within the line delay, at once when they come seldom, and with
// fewer flushes than lines when they come fast; nothing written is left unflushed at the end.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <thread>

#include "LineFlusher.h"

namespace {

using sim::LineFlusher;
using std::chrono::steady_clock;

// A stream buffer that keeps what was written and what had reached the output at each flush.
class FlushRecorder : public std::streambuf {
  public:
    // The text flushed so far.
    std::string flushed() const {
        const std::lock_guard<std::mutex> lock(myMutex);
        return myFlushed;
    }
    size_t flushes() const {
        const std::lock_guard<std::mutex> lock(myMutex);
        return myFlushes;
    }

  protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            const std::lock_guard<std::mutex> lock(myMutex);
            myWritten += traits_type::to_char_type(c);
        }
        return c;
    }
    int sync() override {
        const std::lock_guard<std::mutex> lock(myMutex);
        myFlushed = myWritten;
        ++myFlushes;
        return 0;
    }

  private:
    mutable std::mutex myMutex;
    std::string myWritten;
    std::string myFlushed;
    size_t myFlushes = 0;
};

// Waits up to `limit` for `line` to be flushed; how long it took.
steady_clock::duration untilFlushed(const FlushRecorder& buffer, const std::string& line,
                                    steady_clock::duration limit) {
    const steady_clock::time_point start = steady_clock::now();
    while (buffer.flushed().find(line) == std::string::npos &&
           steady_clock::now() - start < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return steady_clock::now() - start;
}

TEST(LineFlusherTest, ALineAfterAQuietSpellIsFlushedAtOnce) {
    FlushRecorder buffer;
    std::ostream out(&buffer);
    LineFlusher flusher(out);
    for (const char* line : {"first\n", "second\n"}) {
        std::this_thread::sleep_for(2 * LineFlusher::kLineDelay);
        flusher.write(line);
        EXPECT_NE(buffer.flushed().find(line), std::string::npos) << line << " waits";
    }
}

TEST(LineFlusherTest, LinesThatComeFastAreFlushedTogetherWithinTheDelay) {
    FlushRecorder buffer;
    std::ostream out(&buffer);
    LineFlusher flusher(out);
    const size_t lines = 2000;
    const steady_clock::time_point start = steady_clock::now();
    for (size_t i = 0; i < lines; ++i) {
        flusher.write("line " + std::to_string(i) + "\n");
    }
    const steady_clock::duration writing = steady_clock::now() - start;
    // The last line: out within the delay (and a margin for a loaded machine), without a call.
    EXPECT_LT(untilFlushed(buffer, "line 1999\n", std::chrono::seconds(5)),
              LineFlusher::kLineDelay + std::chrono::milliseconds(500));
    EXPECT_LT(buffer.flushes(), lines / 10 + writing / LineFlusher::kLineDelay + 2)
        << "a flush a line";
}

TEST(LineFlusherTest, WhatIsLeftIsFlushedAtTheEnd) {
    FlushRecorder buffer;
    std::ostream out(&buffer);
    {
        LineFlusher flusher(out);
        flusher.write("a\n");  // flushed at once: nothing came before
        flusher.write("b\n");  // within the delay: left to the flusher's task
    }
    EXPECT_EQ(buffer.flushed(), "a\nb\n");
}

}  // namespace
