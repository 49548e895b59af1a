// The start-up phase of a measurement part: the first `PowerOn_Delay` cycles after
// construction, during which failures are not reported.
#pragma once

#include <cstdint>

#include "Parameter.h"

class StartUpPhase {
  public:
    explicit StartUpPhase(const UnsignedParameter& delay) : myDelay(delay) {}

    // Called first in every cycle: the phase lasts while the cycles counted before this one are
    // fewer than the delay's current value, so a delay raised at run time opens the phase again
    // until the count reaches the new value, and a lowered one ends it at once when passed.
    void advance() {
        myPending = myCounter < myDelay.value;
        if (myCounter != UINT32_MAX) {
            ++myCounter;
        }
    }

    bool isPending() const { return myPending; }

  private:
    UnsignedParameter myDelay;
    uint32_t myCounter = 0;
    bool myPending = true;
};
