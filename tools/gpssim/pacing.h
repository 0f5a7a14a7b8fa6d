// When a port's cycles are due, and which: one at the top of every second as a receiver sends
// them, a replay's at its recorded pace, or back to back for the fast and flood streams.
#pragma once

#include "tools/gpssim/pty_port.h"

namespace gpssim {

// Queues what is due on the port at the wall-clock time now; nothing while nobody listens at
// the receiver's rate.
void queueDueCycles(Port& p, double now);

}  // namespace gpssim
