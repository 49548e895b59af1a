// An unbuffered stream buffer on a file descriptor (the runner's stdout), for LineFlusher: each
// write of the stream is one write(2) to a regular file, or pieces cut at line ends of at most
// PIPE_BUF bytes to a pipe or a terminal, so that a process killed between two writes leaves its
// output at a line's end (the C library's buffer cuts a long batch anywhere). A write returns
// short as soon as its reader is behind, so that its caller can look for a stop between tries.
#pragma once

#include <streambuf>

namespace sim {

class DescriptorBuffer : public std::streambuf {
  public:
    // Writes to `descriptor`, which stays open.
    explicit DescriptorBuffer(int descriptor);

  protected:
    // A short count, errno set, when the descriptor refused the bytes (EPIPE, ENOSPC, EBADF), or
    // errno EAGAIN when its reader is behind (it took nothing for 10 ms, or it took a piece but
    // has no room for the next yet): call again for the rest.
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int_type overflow(int_type c) override;

  private:
    // Waits until the descriptor takes bytes; false (errno EAGAIN) when it took none for
    // `milliseconds`.
    bool writable(int milliseconds) const;
    // How much of the `count` bytes at `text` one write(2) gets.
    size_t pieceOf(const char* text, size_t count) const;

    int myDescriptor;
    bool myWhole;  // a regular file: one write for everything
};

}  // namespace sim
