/*
 * Takes each line through lineEntry to onLine, which decodes it into the fix, logs it to the list
 * box if one is set, and then calls the fix callback when an announcement is due. A line that does
 * not decode goes no further. The critical section covers just the decode and the copy in
 * copyFixLocked, so window messages and the callback run with it released.
 */
#include "serial/nmea_port.h"

#include <cstring>

#include "base/variant.h"
#include "engine/tm2_projector.h"
#include "serial/announce_rule.h"
#include "serial/log_rules.h"

NmeaPort::NmeaPort() { InitializeCriticalSection(&fixGuard); }

NmeaPort::~NmeaPort() {
    // onLine enters fixGuard, so the reader has to be finished before the guard is deleted.
    close();
    DeleteCriticalSection(&fixGuard);
}

void NmeaPort::copyFixLocked(void* port, const GpsFix& source, GpsFix* copy) {
    auto* self = static_cast<NmeaPort*>(port);
    EnterCriticalSection(&self->fixGuard);
    *copy = source;
    LeaveCriticalSection(&self->fixGuard);
}

int NmeaPort::open() {
    lineCallback = &NmeaPort::lineEntry;
    return SerialPort::open();
}

int NmeaPort::close() { return SerialPort::close(); }

int NmeaPort::lineEntry(const char* text, int length, SerialPort* port) {
    return static_cast<NmeaPort*>(port)->onLine(text, length);
}

void NmeaPort::setFixCallback(FixCallback callback, void* context) {
    fixHook.publish(callback, context);
}

NmeaPort::FixCallback NmeaPort::fixCallback() const {
    FixCallback callback;
    void* context;
    fixHook.read(callback, context);
    return callback;
}

void* NmeaPort::fixCallbackContext() const {
    FixCallback callback;
    void* context;
    fixHook.read(callback, context);
    return context;
}

int NmeaPort::onLine(const char* text, int length) {
    EnterCriticalSection(&fixGuard);
    const int decoded = decode(text, length, &fix);
    LeaveCriticalSection(&fixGuard);
    if (decoded == 0) return 0;

    // Loaded once into a local, so the null test and the logging use the same window even if
    // logWindow changes in between.
    if (HWND list = logWindow.load()) log(list, text, length);

    FixCallback callback;
    void* context;
    fixHook.read(callback, context);
    // The callback gets the port's own fix, not a copy, and runs on the thread that called onLine,
    // which decodes its next line only after the callback returns.
    if (takeAnnouncement(*this, callback != nullptr)) callback(&fix, context);
    return 1;
}

void NmeaPort::log(HWND list, const char* text, int length) {
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    // Read before the trim and used again for the top index: at 101 entries one is deleted, the
    // insert restores 101, and the top becomes 96.
    const long count = static_cast<long>(SendMessage(list, LB_GETCOUNT, 0, 0));
    if (logNeedsTrim(count)) SendMessage(list, LB_DELETESTRING, 0, 0);

    const int textLength = logTextLength(text, length);
    if constexpr (kPocketPc) {
        wchar_t wide[kWideLogCapacity];
        // With an explicit source length the conversion adds no NUL, so one unit is held back for
        // the terminator written below.
        int units = MultiByteToWideChar(CP_ACP, 0, text, wideLogSourceLength(textLength), wide,
                                        kWideLogCapacity - 1);
        if (units < 0) units = 0;
        wide[units] = 0;
        SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(wide));
    } else {
        // A line is at most 513 bytes (LineAssembler::kMaxLine), so this always holds it.
        char narrow[LineAssembler::kMaxLine + 1];
        int n = textLength < LineAssembler::kMaxLine ? textLength : LineAssembler::kMaxLine;
        std::memcpy(narrow, text, static_cast<std::size_t>(n));
        narrow[n] = 0;
        SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(narrow));
    }

    SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(logTopIndex(count)), 0);
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    // Turning redraw back on paints nothing by itself: what changed meanwhile (the scroll to
    // the new top, the new line) is painted only once the list is invalidated.
    InvalidateRect(list, nullptr, TRUE);
}

void NmeaPort::gridPosition(double& easting, double& northing) const {
    Tm2Projector projector;
    projector.lonDeg = fix.lonDeg;
    projector.lonMin = fix.lonMin;
    projector.lonSec = fix.lonSec;
    projector.latDeg = fix.latDeg;
    projector.latMin = fix.latMin;
    projector.latSec = fix.latSec;
    projector.toGrid();
    easting = projector.easting;
    northing = projector.northing;
}
