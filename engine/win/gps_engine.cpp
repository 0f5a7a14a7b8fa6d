#include "engine/gps_engine.h"

#include <new>

#include "serial/nmea_port.h"
#include "threads/win/message_window.h"
#include "threads/win/thread_wait.h"

// How the reader thread and the UI thread stay apart.
//
// The reader thread runs onFix; the UI thread opens, closes, changes the registry and talks to
// the listener windows. The reader never waits for the UI thread, so a busy window cannot hold
// up decoding. Four rules keep them apart:
//
// 1. A small critical section (`guard`) covers the registry, the fix-call gate, the walk
//    records, the live report and the notice due. It is never held across a SendMessage or a
//    wait, so neither thread waits on it for more than a few instructions.
//
// 2. The reader works on `liveReport` under the guard (report arithmetic and track point) and
//    then, for a fix or no-fix report that is to be told, keeps a copy of it and posts one relay
//    message to the engine's hidden window on the UI thread, unless one is already on its way:
//    reports that come faster than the UI thread takes them are folded into the newest. On the
//    UI thread the relay copies that report into `report`, the one the listeners read, and
//    walks the registry sending WM_GPS_UPDATE, a plain call on that thread. Every
//    announcement is told, also a fix that the speed gate leaves out of the report or one
//    outside the grid that adds no track point: the listeners take the notice as a trigger
//    to look at the receiver's fix, which moves on whatever the gates decide.
//    So `report` is only ever written on the UI thread and holds still while a listener reads
//    it, and every listener that hears of a change sees the newest report.
//
// 3. The registry is walked live, one entry at a time under the guard, never from a snapshot:
//    a snapshot would send to a window after its removal had returned. Each walk records its
//    place and the window it is sending to; removeListener moves the places of walks past the
//    removed entry, so nobody is skipped or sent to twice. Walks run on the UI thread, as do
//    removals, so once removeListener returns the window gets nothing more; should a removal
//    come from another thread while a walk is sending to that window, it waits, serving sent
//    messages, until that send is over.
//
// 4. close first shuts the fix-call gate and detaches the callback, then waits, serving sent
//    messages, until no onFix is running on another thread (which takes no longer than one
//    report update, since onFix waits for nobody). It then drops any notice still due, writes
//    the closed report and notifies: the closed report is the last a listener hears, and a
//    relay message that arrives later finds nothing to tell. Only then does close close and
//    delete the port (whose close in turn waits for the reader thread to end). No wait is
//    ever for the current thread.
//
// open notifies ReportOpened before it installs the fix callback, so the opened report is
// always the first a listener receives and the reader never writes the live report while open
// does.

namespace {
// Private to the relay window's own class.
constexpr UINT kFixRelayed = WM_APP + 1;
const TCHAR kRelayClass[] = TEXT("OrbiskEngineRelayWndClass");
}  // namespace

GpsEngine::GpsEngine() : relayNotice(kFixRelayed) {
    // Manual reset: a waiter resets it under the guard before it looks again, so no wake-up is
    // lost (see signalProgress).
    progress = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    static const MessageWindowClass relayClass(kRelayClass, &GpsEngine::relayProcedure);
    relay = relayClass.create(this);
}

// A relay message still queued must not reach an engine that is gone: the window forgets the
// engine, then goes with it.
GpsEngine::~GpsEngine() {
    releasePort();
    releaseMessageWindow(relay);
    if (progress) CloseHandle(progress);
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

    {
        ScopedLock hold(guard);
        report.state = ReportOpened;
        // The report carries over from the last connection (and from whatever its owner set).
        liveReport = report;
        noticeDue = false;
    }
    notify(false);

    // A listener may have closed the engine while it handled the opened report.
    if (heldPort == fresh) {
        setAcceptingFixes(true);
        fresh->setFixCallback(&GpsEngine::onFix, this);
    }
    return 1;
}

void GpsEngine::close() {
    if (!heldPort || closing) return;
    closing = true;

    setAcceptingFixes(false);
    heldPort->setFixCallback(nullptr, nullptr);
    waitServingMessages([this] { return fixCallOnOtherThread(); });

    {
        ScopedLock hold(guard);
        liveReport.prevEasting = liveReport.easting;
        liveReport.prevNorthing = liveReport.northing;
        liveReport.state = ReportClosed;
        report = liveReport;
        noticeDue = false;
    }
    notify(false);

    releasePort();

    {
        ScopedLock hold(guard);
        clearListeners(listenerCount, listeners);
    }
    closing = false;
}

std::int32_t GpsEngine::isOpen() const { return heldPort ? heldPort->isOpen.load() : 0; }

const GpsFix* GpsEngine::currentFix() const { return heldPort ? &heldPort->fix : nullptr; }

void GpsEngine::copyFix(const GpsFix& record, GpsFix* copy) const {
    if (heldPort) NmeaPort::copyFixLocked(heldPort, record, copy);
}

std::int32_t GpsEngine::addListener(HWND window) {
    ScopedLock hold(guard);
    return addListenerTo(listenerCount, listeners, window);
}

std::int32_t GpsEngine::removeListener(HWND window) {
    int removedAt;
    {
        ScopedLock hold(guard);
        removedAt = removeListenerFrom(listenerCount, listeners, window);
        if (removedAt >= 0)
            for (Walk* w = walks; w; w = w->outer)
                if (removedAt < w->next) --w->next;
    }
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
    {
        ScopedLock hold(guard);
        const FixOutcome outcome = updateReport(liveReport, fix, easting, northing);
        if (outcome == FixOutcome::Accepted && heldPort->isOpen)
            appendTrackPoint(liveReport, track, trackCount);
        // The gates keep the report and the track log, not the picture: a fix outside the
        // grid or above the speed gate is still what the receiver reports, and the status
        // view shows the receiver's fix, so every announcement is told (the report as the
        // gates left it).
        pendingNotice = liveReport;
        noticeDue = true;
    }
    // Once the notice is in place: a relay already on its way then finds it.
    relayNotice.post(relay);
}

LRESULT CALLBACK GpsEngine::relayProcedure(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
    if (message == kFixRelayed) {
        if (auto* engine = reinterpret_cast<GpsEngine*>(GetWindowLongPtr(window, GWLP_USERDATA)))
            engine->onFixRelayed();
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// A relay that arrives after close (or between connections) finds no notice due.
void GpsEngine::onFixRelayed() {
    // Before the notice is read: a fix told after this posts a relay of its own.
    relayNotice.clear();
    bool tell;
    {
        ScopedLock hold(guard);
        tell = noticeDue && acceptingFixes;
        if (tell) report = pendingNotice;
        noticeDue = false;
    }
    if (tell) notify(true);
}

bool GpsEngine::enterFixCall() {
    ScopedLock hold(guard);
    if (!acceptingFixes) return false;
    ++fixCallsActive;
    fixCallThread = GetCurrentThreadId();
    return true;
}

void GpsEngine::leaveFixCall() {
    ScopedLock hold(guard);
    if (--fixCallsActive == 0) fixCallThread = 0;
    signalProgress();
}

// A waiter counts itself in the same hold of the guard in which it finds that it must wait,
// stays counted until it returns, and looks again under the guard after every wake-up; a
// change made under the guard therefore either comes before its look or sees its count, so
// no wake-up is lost.
void GpsEngine::signalProgress() {
    if (progressWaiters > 0 && progress) SetEvent(progress);
}

void GpsEngine::setAcceptingFixes(bool accepting) {
    ScopedLock hold(guard);
    acceptingFixes = accepting;
}

void GpsEngine::notify(bool stopWhenClosing) {
    Walk walk{0, nullptr, GetCurrentThreadId(), nullptr};
    {
        ScopedLock hold(guard);
        walk.outer = walks;
        walks = &walk;
    }

    for (;;) {
        HWND target = nullptr;
        {
            ScopedLock hold(guard);
            if (!(stopWhenClosing && !acceptingFixes) && walk.next < listenerCount) {
                target = listeners[walk.next];
                ++walk.next;
            }
            walk.sendingTo = target;
        }
        if (!target) break;

        SendMessage(target, WM_GPS_UPDATE, 0, reinterpret_cast<LPARAM>(&report));

        ScopedLock hold(guard);
        walk.sendingTo = nullptr;
        signalProgress();
    }

    ScopedLock hold(guard);
    unlinkWalk(&walk);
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

// The waiter counts itself and resets the event under the guard, in the same hold in which
// it finds that it must wait (see signalProgress).
template <typename Busy>
void GpsEngine::waitServingMessages(Busy busy) {
    // The time-out only bounds a wait that a wake-up should have ended anyway.
    constexpr DWORD kRecheckMs = 50;
    bool counted = false;
    waitServingMessagesWhile(
        [&] {
            ScopedLock hold(guard);
            if (!busy()) {
                if (counted) --progressWaiters;
                return false;
            }
            if (!counted) ++progressWaiters;
            counted = true;
            if (progress) ResetEvent(progress);
            return true;
        },
        progress, kRecheckMs);
}

// Detach, wait for the reader to leave onFix, close (which waits for the reader thread to end)
// and delete. Sends nothing. The engine stops holding the port before its close serves sent
// messages, so a handler run meanwhile sees no port and cannot close it a second time.
void GpsEngine::releasePort() {
    NmeaPort* leaving = heldPort;
    if (!leaving) return;
    const bool wasClosing = closing;
    closing = true;
    setAcceptingFixes(false);
    leaving->setFixCallback(nullptr, nullptr);
    waitServingMessages([this] { return fixCallOnOtherThread(); });
    heldPort = nullptr;
    leaving->close();
    delete leaving;
    closing = wasClosing;
}
