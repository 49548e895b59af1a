#include "DescriptorBuffer.h"

#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

namespace {

// How long a write waits for a reader that takes nothing before it returns short.
constexpr int kReaderLookMilliseconds = 10;

}  // namespace

DescriptorBuffer::DescriptorBuffer(int descriptor) : myDescriptor(descriptor) {
    struct stat status = {};
    myWhole = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

std::streamsize DescriptorBuffer::xsputn(const char* text, std::streamsize count) {
    std::streamsize done = 0;
    while (done < count) {
        // Once a piece is in, a reader that is behind hands the call back at once.
        if (!writable(done == 0 ? kReaderLookMilliseconds : 0)) {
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

bool DescriptorBuffer::writable(int milliseconds) const {
    if (myWhole) {
        return true;  // a file never waits for a reader
    }
    pollfd output = {myDescriptor, POLLOUT, 0};
    int ready = -1;
    do {
        ready = ::poll(&output, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        errno = EAGAIN;
        return false;
    }
    return true;  // writable, or an error the write reports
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
