// A count that threads wait on to move on and that others raise, on a word of the system's fast
// user-space locking (futex): a raise that finds no thread asleep costs no call of the system.
// A thread that the kernel's mutex guards waits here with the mutex let go and takes it again
// afresh once woken. (A condition variable would hand it back marked as contended, which makes
// its next release a call of the system that wakes nobody: one more such call at every hand-off
// between the kernel's tasks.)
#pragma once

#include <atomic>
#include <cstdint>

namespace host {
namespace kernel {

class WakeSignal {
  public:
    WakeSignal() = default;
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // The count now; a waiter reads it before it lets go of what guards the state it waits on.
    uint32_t count() const { return myCount.load(std::memory_order_acquire); }
    // The count itself, for a waiter that looks at it without sleeping.
    const std::atomic<uint32_t>& counter() const { return myCount; }
    // Moves the count on and wakes every thread asleep in await(). Any thread.
    void raise();
    // Sleeps until the count is no longer `seen`; returns at once when it moved already, and may
    // (rarely) return for nothing.
    void await(uint32_t seen);

  private:
    std::atomic<uint32_t> myCount{0};
    std::atomic<uint32_t> mySleepers{0};  // threads in await()
};

}  // namespace kernel
}  // namespace host
