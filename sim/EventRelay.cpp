#include "EventRelay.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "ScenarioRunner.h"
#include "SimSystemManager.h"

namespace sim {

EventRelay::EventRelay(RunRecorder& recorder) : myRecorder(recorder) {}

void EventRelay::recorded() noexcept {
    try {
        pass(false);
    } catch (const std::exception&) {
        // the runner's next pass meets it again, on its own task
    }
}

void EventRelay::follow(SystemManager& manager) {
    const std::lock_guard<std::mutex> lock(myMutex);
    myManager = &manager;
    myPassed = 0;
    myStepMark = 0;
    myHolding = false;
}

void EventRelay::stopFollowing() {
    const std::lock_guard<std::mutex> lock(myMutex);
    std::exception_ptr error;
    try {
        passHeld(true);
    } catch (const std::exception&) {
        error = std::current_exception();
    }
    myManager = nullptr;
    if (error) {
        std::rethrow_exception(error);
    }
}

void EventRelay::pass(bool all) {
    const std::lock_guard<std::mutex> lock(myMutex);
    passHeld(all);
}

void EventRelay::passHeld(bool all) {
    if (myManager == nullptr) {
        return;
    }
    if (!all && myHolding && myManager->eventCount() == myPassed + 1) {
        return;  // the arming held back is still the last event: nothing to copy again
    }
    std::vector<Event> unpassed = myManager->eventsFrom(myPassed);
    myHolding = !all && !unpassed.empty() && unpassed.back().kind == EventKind::SupervisionArmed;
    const size_t final = unpassed.size() - (myHolding ? 1 : 0);
    for (size_t i = 0; i < final; ++i) {
        Event& event = unpassed[i];
        myFatalStop = myFatalStop || isFatal(event.kind);
        myRecorder.event(event);
        if (myPassed >= myStepMark) {
            myStepEvents.push_back(std::move(event));
        }
        ++myPassed;
    }
    if (final > 0) {
        myManager->forgetEventsBefore(myPassed);
    }
}

std::vector<Event> EventRelay::takeStepEvents() {
    const std::lock_guard<std::mutex> lock(myMutex);
    if (myManager != nullptr) {
        passHeld(false);
        // An arming the next can still merge into is not passed yet: the step has it as it
        // stands, and the next step does not have it again once it is passed.
        const size_t first = std::max(myStepMark, myPassed);
        const std::vector<Event> open = myManager->eventsFrom(first);
        myStepEvents.insert(myStepEvents.end(), open.begin(), open.end());
        myStepMark = first + open.size();
    }
    return std::exchange(myStepEvents, {});
}

bool EventRelay::fatalStopPassed() const {
    const std::lock_guard<std::mutex> lock(myMutex);
    return myFatalStop;
}

}  // namespace sim
