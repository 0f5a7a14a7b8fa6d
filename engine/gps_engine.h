// The single GPS engine: owns the connection to the receiver, turns each announced fix into a
// position report, keeps the track log and tells the registered windows about every change.
#pragma once

#include <windows.h>

#include <cstdint>

#include "engine/listener_registry.h"
#include "engine/position_report.h"
#include "nmea/gps_fix.h"
#include "serial/port_name.h"
#include "threads/win/coalesced_post.h"
#include "threads/win/scoped_lock.h"

class NmeaPort;

// Sent to each listener, on the user-interface thread, with wParam 0 and lParam the address of
// the engine's PositionReport. The address is valid only while the listener handles the
// message.
inline constexpr UINT WM_GPS_UPDATE = WM_APP + 252;  // 0x80FC

class GpsEngine {
public:
    // On the user-interface thread: the listeners are told on the thread that made the engine.
    GpsEngine();
    // Releases a port that is still held, silently; the frames close the engine first.
    virtual ~GpsEngine();

    GpsEngine(const GpsEngine&) = delete;
    GpsEngine& operator=(const GpsEngine&) = delete;

    // 1 opened, 0 already open, -1 when the port could not be opened (no port is held then).
    std::int32_t open(const PortNameChar* portName, std::int32_t baudRate,
                      std::uint16_t initialHeading);
    void close();
    std::int32_t isOpen() const;
    // The port's fix record, or null without a port. It is gone after close.
    const GpsFix* currentFix() const;
    // Copies `record`, which must be currentFix(), into `copy` while the port's reader cannot
    // write it, so that no sentence is seen half applied. Without a port there is no record,
    // and `copy` is left as it is.
    void copyFix(const GpsFix& record, GpsFix* copy) const;
    NmeaPort* port() const { return heldPort; }
    // A close (or the release of a port) is under way. It serves the messages sent to this
    // thread while it waits for the reader, so a handler can run inside it; such a handler
    // must not delete the engine.
    bool isClosing() const { return closing; }
    // 1 added; 0 when full, null, or already registered.
    std::int32_t addListener(HWND window);
    // 1 removed, 0 not registered. Once it returns, the window receives nothing more.
    std::int32_t removeListener(HWND window);

    // The port's fix callback, on the reader thread; context is the engine. Always 0. It
    // never waits for the user-interface thread: the listeners hear of the fix from there.
    static int onFix(GpsFix* fix, void* context);

    // What the listeners were last told, written on the user-interface thread only, so it holds
    // still while a listener reads it. The reader's newer fixes reach it with their notice, and
    // all of them at close.
    PositionReport report{};
    std::int32_t trackCount = 0;
    TrackPoint track[kTrackCapacity];
    std::uint8_t listenerCount = 0;
    HWND listeners[kMaxListeners] = {};

private:
    // One pass over the registry sending the report. Each pass keeps its place in the
    // registry here, linked into `walks`, so that a removal can move it along and can see
    // whether the window it removes is being sent to right now.
    struct Walk {
        int next;
        HWND sendingTo;
        DWORD thread;
        Walk* outer;
    };

    static LRESULT CALLBACK relayProcedure(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam);
    // Reader thread: updates the live report and the track log, and relays what is to be told.
    void handleFix(const GpsFix& fix);
    // User-interface thread: publishes the report to be told and notifies the listeners.
    void onFixRelayed();
    bool enterFixCall();
    void leaveFixCall();
    // Opens or shuts the fix-call gate; a fix call that has not entered yet finds it so.
    void setAcceptingFixes(bool accepting);
    // Sends the report to every registered window in order. A walk for a relayed fix stops as
    // soon as close has begun.
    void notify(bool stopWhenClosing);
    void unlinkWalk(Walk* walk);
    bool sendingToOnOtherThread(HWND window) const;
    bool fixCallOnOtherThread() const;
    // Waits, serving messages sent to this thread, until the predicate (checked under the
    // guard) turns false.
    template <typename Busy>
    void waitServingMessages(Busy busy);
    // Under the guard, after a change a waiter may be waiting for.
    void signalProgress();
    void releasePort();

    NmeaPort* heldPort = nullptr;

    // The report as the reader keeps it, fix by fix; copied into `report` on the
    // user-interface thread. Under the guard.
    PositionReport liveReport{};
    // The newest report to be told, kept until the relay takes it. Under the guard.
    PositionReport pendingNotice{};
    bool noticeDue = false;  // the listeners are to be told of pendingNotice
    // Hidden window of the user-interface thread that receives the reader's relay messages,
    // one on its way at a time.
    HWND relay = nullptr;
    CoalescedPost relayNotice;

    // Guards the registry, the walks, the fix-call gate, the live report and the notice due.
    // It is held only for a few instructions and never across a send or a wait.
    mutable CriticalSection guard;
    // Set when a send or a fix call ends while someone waits in waitServingMessages, so that
    // the waiter looks again. Nobody else waits on it, and under Wine every SetEvent is a
    // round trip to the wineserver, so the reader's fix calls and the relay's sends signal it
    // only while `progressWaiters` (under the guard) says that a waiter may be asleep on it.
    HANDLE progress = nullptr;
    int progressWaiters = 0;
    Walk* walks = nullptr;
    bool acceptingFixes = false;
    int fixCallsActive = 0;
    DWORD fixCallThread = 0;
    // A close or a release of the port is under way: a nested close does nothing and a nested
    // open fails.
    bool closing = false;
};
