// An unbuffered stream buffer on a file descriptor (the runner's stdout), for LineFlusher: each
// write of the stream is one write(2) to a regular file, or pieces cut at line ends of at most
// PIPE_BUF bytes to a pipe or a terminal, so that a process killed between two writes leaves its
// output at a line's end (the C library's buffer cuts a long batch anywhere). Once a stop is
// noted, a write waits no more than two seconds for a reader that takes nothing.
#pragma once

#include <atomic>
#include <streambuf>

namespace sim {

class DescriptorBuffer : public std::streambuf {
  public:
    // Writes to `descriptor`, which stays open; `stop`, when given: once it holds a signal
    // (non-zero), a write the reader takes nothing of for two seconds gives up (errno EINTR).
    explicit DescriptorBuffer(int descriptor, const std::atomic<int>* stop = nullptr);

  protected:
    // A short count, errno set, when the descriptor refused the bytes (EPIPE, ENOSPC, EBADF).
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int_type overflow(int_type c) override;

  private:
    // Waits until the descriptor takes bytes; false (errno EINTR) when it took none for two
    // seconds once a stop was noted.
    bool writable() const;
    // How much of the `count` bytes at `text` one write(2) gets.
    size_t pieceOf(const char* text, size_t count) const;

    int myDescriptor;
    const std::atomic<int>* myStop;
    bool myWhole;  // a regular file: one write for everything
};

}  // namespace sim
