// The bit rates a serial port is actually set to.
#pragma once

// The rate the line runs at for a requested one: the usual rates as they are, 12800 and 25600
// as the driver's 128000 and 256000, and everything else, 4800 included, as 4800.
int appliedBaudRate(int requested);
