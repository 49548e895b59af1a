// The events of a life's system manager on their way to the run's recorder: each is handed over
// as soon as it is final, by whatever task recorded it (the runner's, or a task of the
// simulation while the runner waits for the program's reply), in the order they were recorded;
// those recorded since the last step's check are kept for the next check.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "SimEvents.h"

namespace sim {

class RunRecorder;
class SystemManager;

class EventRelay {
  public:
    // Hands the events to `recorder`, one call at a time.
    explicit EventRelay(RunRecorder& recorder);
    EventRelay(const EventRelay&) = delete;
    EventRelay& operator=(const EventRelay&) = delete;

    // For SystemManagerOptions::recorded, on the task that recorded an event: passes what is
    // final now. An error of the recorder (a report that can no longer be written, a stop) is
    // left to the runner's next pass, which meets it again; nothing is thrown here.
    void recorded() noexcept;
    // Follows `manager`, a new life's, from its first event on; until stopFollowing.
    void follow(SystemManager& manager);
    // Passes every event left, a last arming too, and follows the manager no longer (also when
    // the recorder throws, which is thrown on): what it records later is not passed.
    void stopFollowing();
    // Hands the recorder the events that are final, then lets the manager forget them: every
    // one but a last arming, which the next arming can still merge into (`all`: that one too).
    // Throws what the recorder throws.
    void pass(bool all);
    // The events recorded since the last call (the step just done, and the life cycle before
    // it), a last arming not yet passed included (as it stands); the final ones are passed
    // first. Throws what the recorder throws.
    std::vector<Event> takeStepEvents();
    // Whether a fatal stop or a task fault was passed.
    bool fatalStopPassed() const;

  private:
    // pass() with myMutex held.
    void passHeld(bool all);

    RunRecorder& myRecorder;
    mutable std::mutex myMutex;          // guards what follows: the tasks that record share it
    SystemManager* myManager = nullptr;  // followed, or none
    size_t myPassed = 0;                 // of the life's events, handed to the recorder
    size_t myStepMark = 0;               // the events before it were taken for a step's check
    std::vector<Event> myStepEvents;     // passed since the last takeStepEvents
    bool myHolding = false;              // the event at myPassed is an arming held back
    bool myFatalStop = false;
};

}  // namespace sim
