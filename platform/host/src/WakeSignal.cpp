#include "WakeSignal.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

namespace host {
namespace kernel {

// The count is raised before the sleepers are looked at, and a sleeper is counted before it looks
// at the count (both in one total order): either the raise sees the sleeper and wakes it, or the
// sleeper sees the count moved and does not sleep. The system's wait looks at the count again
// itself, so a raise between the two never goes unseen.
void WakeSignal::raise() {
    myCount.fetch_add(1, std::memory_order_seq_cst);
    if (mySleepers.load(std::memory_order_seq_cst) > 0) {
        syscall(SYS_futex, &myCount, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }
}

void WakeSignal::await(uint32_t seen) {
    mySleepers.fetch_add(1, std::memory_order_seq_cst);
    if (myCount.load(std::memory_order_seq_cst) == seen) {
        syscall(SYS_futex, &myCount, FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
    }
    mySleepers.fetch_sub(1, std::memory_order_seq_cst);
}

}  // namespace kernel
}  // namespace host
