// An output of a run that can no longer be written (the report, the trace log): a reader that
// quit (EPIPE), a full disk or device (ENOSPC), a closed descriptor (EBADF).
#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

namespace sim {

class OutputLost : public std::runtime_error {
  public:
    // `what` names the output ("cannot write the report"); `error` the errno of the write.
    OutputLost(const std::string& what, int error)
        : std::runtime_error(what + ": " + std::strerror(error)), myError(error) {}
    // The errno of the failed write.
    int error() const { return myError; }

  private:
    int myError;
};

}  // namespace sim
