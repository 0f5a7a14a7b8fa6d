// Where the status view takes the record it shows from: its owner, whose reader thread
// decodes the receiver's sentences into it while the view is drawn on the user-interface
// thread. The view never reaches past the owner to the serial link that feeds it; the owner
// keeps the lock that makes a copy whole.
#pragma once

#include <cstdint>

#include "nmea/gps_fix.h"

class FixSource {
public:
    virtual ~FixSource() = default;

    // Nonzero while the receiver's port is open; only then is there a record to show.
    virtual std::int32_t isOpen() const = 0;
    // The record, or null while the source holds none. Another thread writes it, so the view
    // reads it only through copyFix; the address is good until the owner lets its port go.
    virtual const GpsFix* currentFix() const = 0;
    // Copies `record`, the one currentFix gave, into `copy` under the lock its writer holds
    // while it applies a sentence, so that a copy never holds one half applied.
    virtual void copyFix(const GpsFix& record, GpsFix* copy) const = 0;
};
