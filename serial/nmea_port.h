// A serial port that understands NMEA: every line the reader thread delivers is decoded into
// the port's own fix, logged into a list box when one is attached, and at the right moments
// announced through the fix callback. Also converts the fix's position to TM2 grid metres.
#pragma once

#include <windows.h>

#include <atomic>

#include "nmea/gps_fix.h"
#include "nmea/nmea_decoder.h"
#include "serial/callback_pair.h"
#include "serial/serial_port.h"

class NmeaPort : public SerialPort, public NmeaDecoder {
public:
    using FixCallback = int (*)(GpsFix* fix, void* context);

    NmeaPort();
    // Closes the port first: the reader thread runs this object's line handler.
    ~NmeaPort() override;

    // Installs the line handler, then opens the serial port; 1 on success.
    int open();
    // The serial port's close: returns once the reader thread has ended (see SerialPort).
    int close();
    // 1 when the line was decoded (and so logged and perhaps announced), else 0.
    int onLine(const char* text, int length);
    // TM2 grid position of the fix, in metres. Hemispheres and status are not consulted.
    void gridPosition(double& easting, double& northing) const;

    // Installs the callback together with its context; the reader thread always sees the two
    // as a pair. May be called while the port runs.
    void setFixCallback(FixCallback callback, void* context);
    FixCallback fixCallback() const;
    void* fixCallbackContext() const;

    // Copies `source`, which must be this port's `fix`, into `copy` while the decoder cannot
    // write it, so a reader on another thread never sees one sentence half applied. The
    // signature is that of a context-carrying copy hook; `port` is the NmeaPort.
    static void copyFixLocked(void* port, const GpsFix& source, GpsFix* copy);

    // The list box that receives one entry per decoded line; null means no logging. May be
    // set by plain assignment while the port runs.
    std::atomic<HWND> logWindow{nullptr};
    GpsFix fix{};

private:
    static int lineEntry(const char* text, int length, SerialPort* port);
    void log(HWND list, const char* text, int length);

    CallbackPair<FixCallback> fixHook;
    // Held by the reader thread while a line is decoded into `fix`, and by copyFixLocked;
    // never across a window message, so neither side waits for more than one copy.
    CRITICAL_SECTION fixGuard;
};
