// A serial port that understands NMEA: every line the reader thread delivers is decoded into
// the port's own fix, logged into a list box when one is attached, and at the right moments
// announced through the fix callback. Also converts the fix's position to TM2 grid metres.
//
// The reader never waits for the list box. It hands each decoded line to a ring (LogRing) and,
// when none is on its way, posts one "lines arrived" message to a hidden window of the thread
// that made the port (the user-interface thread, which owns the list box). That thread applies
// all that has arrived in one batch, with redraw off, and repaints the list once: as soon as
// the line has fallen quiet (LogApplyPacer), otherwise once lines have waited
// kLogApplyIntervalMs, and at once when the ring is nearly full.
#pragma once

#include <windows.h>

#include <atomic>

#include "nmea/gps_fix.h"
#include "nmea/nmea_decoder.h"
#include "serial/callback_pair.h"
#include "serial/log_rules.h"
#include "serial/serial_port.h"
#include "threads/win/coalesced_post.h"
#include "threads/win/scoped_lock.h"

class NmeaPort : public SerialPort, public NmeaDecoder {
public:
    using FixCallback = int (*)(GpsFix* fix, void* context);

    // Must run on the thread that owns the list boxes the port will log into: the lines are
    // applied on it.
    NmeaPort();
    // Closes the port first: the reader thread runs this object's line handler. Runs on the
    // thread that made the port.
    ~NmeaPort() override;

    // Installs the line handler, then opens the serial port; 1 on success.
    int open();
    // The serial port's close: returns once the reader thread has ended (see SerialPort). On
    // the thread that made the port it then applies the lines still waiting, so the log holds
    // every line decoded before the close, ahead of whatever the caller logs next.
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

    // On the thread that made the port: applies the lines handed over so far to `logWindow`
    // now. Owners that add entries of their own call it first, to keep the order of arrival.
    void applyPendingLog();
    // Lines handed to the log since construction (applied or still on their way).
    long linesLogged() const { return loggedCount.load(); }
    // Whether lines handed over wait for the user-interface thread to apply them.
    bool logPending();
    // Trims `list` back to 100 entries, oldest first, to make room for one more; on the
    // list's own thread.
    static void makeRoomInLog(HWND list);

    // The list box that receives one entry per decoded line; null means no logging. May be
    // set by plain assignment while the port runs.
    std::atomic<HWND> logWindow{nullptr};
    GpsFix fix{};

private:
    static int lineEntry(const char* text, int length, SerialPort* port);
    static LRESULT CALLBACK logSinkProcedure(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam);
    // Reader thread: queues the line for the list box.
    void handToLog(const char* text, int length);
    // User-interface thread.
    // `ringNearlyFull`: the lines are applied now, before the ring has to push any out.
    void onLinesArrived(bool ringNearlyFull);
    // A tick of the timer that watches the line while lines wait.
    void onApplyWatch();
    // (Re)arms that timer to tick every `periodMs`; false when the window system refused.
    bool watchEvery(std::uint32_t periodMs);
    // Grows whenever the line carries something; its changes are all the pacer looks at.
    std::uint32_t lineActivity() const;
    void applyBatch(HWND list, const LogRing& batch);
    static void insertLogText(HWND list, const char* text, int length);
    bool onSinkThread() const { return GetCurrentThreadId() == sinkThread; }

    CallbackPair<FixCallback> fixHook;
    // Held by the reader thread while a line is decoded into `fix`, and by copyFixLocked;
    // never across a window message, so neither side waits for more than one copy.
    CriticalSection fixGuard;

    // The hand-over. The reader fills rings[filling]; the user-interface thread swaps the two
    // under the guard and applies the other one outside it, so each side holds the guard for
    // a copy of one line or a swap, never across a window message.
    CriticalSection logGuard;
    LogRing rings[2];
    int filling = 0;
    // A "lines arrived" message is queued or its apply is due; and the one that says the
    // filling ring is nearly full. Both go down at the apply.
    CoalescedPost arrivalNotice;
    CoalescedPost nearlyFullNotice;
    std::atomic<long> loggedCount{0};
    // The hidden window that receives "lines arrived" on the thread that made the port.
    HWND logSink = nullptr;
    DWORD sinkThread = 0;
    // User-interface thread: when the lines waiting are applied, and the period of the timer
    // that watches the line for it (0 while none runs).
    LogApplyPacer applyPacer;
    std::uint32_t applyTimerPeriodMs = 0;
};
