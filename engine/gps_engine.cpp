#include "engine/gps_engine.h"

#include <new>

#include "serial/nmea_port.h"

// How the reader thread and the UI thread stay apart.
//
// The reader thread runs onFix and, from it, sends WM_GPS_UPDATE to windows of the UI thread;
// the UI thread meanwhile opens, closes and changes the registry. Three rules keep them apart:
//
// 1. A small critical section (`guard`) covers the registry, the fix-call gate and the walk
//    records. It is never held across a SendMessage or a wait, so a listener's handler can
//    always take it, and it cannot deadlock against the reader.
//
// 2. The registry is walked live, one entry at a time under the guard, never from a snapshot:
//    a snapshot would send to a window after its removal had returned. Each walk records its
//    place and the window it is sending to; removeListener moves the places of walks past the
//    removed entry, so nobody is skipped or sent to twice, and when a walk on another thread
//    is sending to the removed window at that moment, removeListener waits (serving sent
//    messages) until that send is over. So once removeListener returns, the window gets
//    nothing more. If the removal runs inside a message another thread sent to us (a listener
//    that removes itself while handling an update from the reader), ReplyMessage first
//    releases that sender, so the wait cannot hold up the very send it waits for.
//
// 3. close first shuts the fix-call gate and detaches the callback, then waits, serving sent
//    messages, until no onFix is running on another thread. A reader that is inside its send
//    to a UI window gets its message served by that wait, finds the gate shut after the send
//    and leaves. Only then does close write the closed report, notify, and close and delete
//    the port (whose close in turn waits for the reader thread to end while serving sent
//    messages). A reader that fetched the callback before it was detached finds the gate shut
//    on entry and touches neither the fix nor the port. No wait is ever for the current
//    thread.
//
// open notifies ReportOpened before it installs the fix callback, so the opened report is
// always the first a listener receives and the reader never writes the report while open
// does.

GpsEngine::GpsEngine() {
    InitializeCriticalSection(&guard);
    // Manual reset: a waiter resets it under the guard before it looks, so no wake-up is lost.
    progress = CreateEvent(nullptr, TRUE, FALSE, nullptr);
}

GpsEngine::~GpsEngine() {
    releasePort();
    if (progress) CloseHandle(progress);
    DeleteCriticalSection(&guard);
}

std::int32_t GpsEngine::open(const PortNameChar* portName, std::int32_t baudRate,
                             std::uint16_t initialHeading) {
    if (heldPort && heldPort->isOpen) return 0;
    // Reached from a handler that a closing port's wait is serving: that port still holds
    // the device, so no new one could open it anyway.
    if (closing) return -1;
    // A port object whose device has gone away is still held: let it go before a new one,
    // rather than lose it with its thread.
    releasePort();

    report.referenceHeading = initialHeading;
    NmeaPort* fresh = new (std::nothrow) NmeaPort;
    if (!fresh) return -1;
    if (portName && portName[0]) fresh->setPortName(portName);
    fresh->baudRate = baudRate;
    if (fresh->open() != 1) {
        delete fresh;  // its destructor closes whatever the failed open left behind
        return -1;
    }
    heldPort = fresh;

    report.state = ReportOpened;
    notify(false);

    // A listener may have closed the engine while it handled the opened report.
    if (heldPort == fresh) {
        EnterCriticalSection(&guard);
        acceptingFixes = true;
        LeaveCriticalSection(&guard);
        fresh->setFixCallback(&GpsEngine::onFix, this);
    }
    return 1;
}

void GpsEngine::close() {
    if (!heldPort || closing) return;
    closing = true;

    EnterCriticalSection(&guard);
    acceptingFixes = false;
    LeaveCriticalSection(&guard);
    heldPort->setFixCallback(nullptr, nullptr);
    waitServingMessages([this] { return fixCallOnOtherThread(); });

    report.prevEasting = report.easting;
    report.prevNorthing = report.northing;
    report.state = ReportClosed;
    notify(false);

    releasePort();

    EnterCriticalSection(&guard);
    clearListeners(listenerCount, listeners);
    LeaveCriticalSection(&guard);
    closing = false;
}

std::int32_t GpsEngine::isOpen() const { return heldPort ? heldPort->isOpen.load() : 0; }

const GpsFix* GpsEngine::currentFix() const { return heldPort ? &heldPort->fix : nullptr; }

std::int32_t GpsEngine::addListener(HWND window) {
    EnterCriticalSection(&guard);
    const int added = addListenerTo(listenerCount, listeners, window);
    LeaveCriticalSection(&guard);
    return added;
}

std::int32_t GpsEngine::removeListener(HWND window) {
    EnterCriticalSection(&guard);
    const int removedAt = removeListenerFrom(listenerCount, listeners, window);
    if (removedAt >= 0)
        for (Walk* w = walks; w; w = w->outer)
            if (removedAt < w->next) --w->next;
    LeaveCriticalSection(&guard);
    if (removedAt < 0) return 0;
    waitServingMessages([this, window] { return sendingToOnOtherThread(window); });
    return 1;
}

int GpsEngine::onFix(GpsFix* fix, void* context) {
    GpsEngine* engine = static_cast<GpsEngine*>(context);
    if (!engine || !fix) return 0;
    if (!engine->enterFixCall()) return 0;
    engine->handleFix(*fix);
    engine->leaveFixCall();
    return 0;
}

void GpsEngine::handleFix(const GpsFix& fix) {
    double easting = 0;
    double northing = 0;
    if (needsGridPosition(fix)) heldPort->gridPosition(easting, northing);
    switch (updateReport(report, fix, easting, northing)) {
        case FixOutcome::Accepted:
            if (heldPort->isOpen) appendTrackPoint(report, track, trackCount);
            notify(true);
            break;
        case FixOutcome::NoFix:
            notify(true);
            break;
        case FixOutcome::Ignored:
        case FixOutcome::OutsideGrid:
            break;
    }
}

bool GpsEngine::enterFixCall() {
    EnterCriticalSection(&guard);
    const bool admitted = acceptingFixes;
    if (admitted) {
        ++fixCallsActive;
        fixCallThread = GetCurrentThreadId();
    }
    LeaveCriticalSection(&guard);
    return admitted;
}

void GpsEngine::leaveFixCall() {
    EnterCriticalSection(&guard);
    if (--fixCallsActive == 0) fixCallThread = 0;
    if (progress) SetEvent(progress);
    LeaveCriticalSection(&guard);
}

void GpsEngine::notify(bool stopWhenClosing) {
    Walk walk{0, nullptr, GetCurrentThreadId(), nullptr};
    EnterCriticalSection(&guard);
    walk.outer = walks;
    walks = &walk;
    LeaveCriticalSection(&guard);

    for (;;) {
        EnterCriticalSection(&guard);
        HWND target = nullptr;
        if (!(stopWhenClosing && !acceptingFixes) && walk.next < listenerCount) {
            target = listeners[walk.next];
            ++walk.next;
        }
        walk.sendingTo = target;
        LeaveCriticalSection(&guard);
        if (!target) break;

        SendMessage(target, WM_GPS_UPDATE, 0, reinterpret_cast<LPARAM>(&report));

        EnterCriticalSection(&guard);
        walk.sendingTo = nullptr;
        if (progress) SetEvent(progress);
        LeaveCriticalSection(&guard);
    }

    EnterCriticalSection(&guard);
    unlinkWalk(&walk);
    LeaveCriticalSection(&guard);
}

void GpsEngine::unlinkWalk(Walk* walk) {
    for (Walk** link = &walks; *link; link = &(*link)->outer) {
        if (*link == walk) {
            *link = walk->outer;
            return;
        }
    }
}

bool GpsEngine::sendingToOnOtherThread(HWND window) const {
    const DWORD self = GetCurrentThreadId();
    for (const Walk* w = walks; w; w = w->outer)
        if (w->sendingTo == window && w->thread != self) return true;
    return false;
}

bool GpsEngine::fixCallOnOtherThread() const {
    return fixCallsActive > 0 && fixCallThread != GetCurrentThreadId();
}

template <typename Busy>
void GpsEngine::waitServingMessages(Busy busy) {
    bool replied = false;
    for (;;) {
        EnterCriticalSection(&guard);
        const bool stillBusy = busy();
        if (stillBusy && progress) ResetEvent(progress);
        LeaveCriticalSection(&guard);
        if (!stillBusy) return;

        // Inside a message another thread sent us, that thread waits for our reply; it may be
        // the very thread we are about to wait for.
        if (!replied && InSendMessage()) {
            ReplyMessage(0);
            replied = true;
        }
        // Messages sent to this thread's windows are delivered here; posted ones stay queued.
        MSG message;
        PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
        // The time-out only bounds a wait that a wake-up should have ended anyway.
        if (progress)
            MsgWaitForMultipleObjects(1, &progress, FALSE, 50, QS_SENDMESSAGE);
        else
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
    }
}

// Detach, wait for the reader to leave onFix, close (which waits for the reader thread to end)
// and delete. Sends nothing. The engine stops holding the port before its close serves sent
// messages, so a handler run meanwhile sees no port and cannot close it a second time.
void GpsEngine::releasePort() {
    NmeaPort* leaving = heldPort;
    if (!leaving) return;
    const bool wasClosing = closing;
    closing = true;
    EnterCriticalSection(&guard);
    acceptingFixes = false;
    LeaveCriticalSection(&guard);
    leaving->setFixCallback(nullptr, nullptr);
    waitServingMessages([this] { return fixCallOnOtherThread(); });
    heldPort = nullptr;
    leaving->close();
    delete leaving;
    closing = wasClosing;
}
