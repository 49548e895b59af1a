#include "DescriptorBuffer.h"

#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

namespace sim {

namespace {

// How often a write waiting for its reader looks for a stop.
constexpr int kStopLookMilliseconds = 10;
// How long a write waits for a reader that takes nothing once a stop is noted.
constexpr std::chrono::seconds kStopPatience{2};

}  // namespace

DescriptorBuffer::DescriptorBuffer(int descriptor, const std::atomic<int>* stop)
    : myDescriptor(descriptor), myStop(stop) {
    struct stat status = {};
    myWhole = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

std::streamsize DescriptorBuffer::xsputn(const char* text, std::streamsize count) {
    std::streamsize done = 0;
    while (done < count) {
        if (!writable()) {
            return done;
        }
        const ssize_t written = ::write(myDescriptor, text + done,
                                        pieceOf(text + done, static_cast<size_t>(count - done)));
        if (written < 0 && errno != EINTR && errno != EAGAIN) {
            return done;
        }
        done += written > 0 ? written : 0;
    }
    return done;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

bool DescriptorBuffer::writable() const {
    if (myWhole) {
        return true;  // a file never waits for a reader
    }
    std::optional<std::chrono::steady_clock::time_point> stopSeen;
    for (;;) {
        pollfd output = {myDescriptor, POLLOUT, 0};
        const int ready = ::poll(&output, 1, kStopLookMilliseconds);
        if (ready > 0 || (ready < 0 && errno != EINTR)) {
            return true;  // writable, or an error the write reports
        }
        if (myStop == nullptr || myStop->load() == 0) {
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        stopSeen = stopSeen.value_or(now);
        if (now - *stopSeen >= kStopPatience) {
            errno = EINTR;
            return false;
        }
    }
}

size_t DescriptorBuffer::pieceOf(const char* text, size_t count) const {
    if (myWhole || count <= PIPE_BUF) {
        return count;
    }
    // Once the reader makes room, a piece of PIPE_BUF bytes goes in without waiting.
    const void* lineEnd = ::memrchr(text, '\n', PIPE_BUF);
    return lineEnd != nullptr ? static_cast<const char*>(lineEnd) - text + 1 : PIPE_BUF;
}

}  // namespace sim
