#include "serial/nmea_port.h"

#include <cstring>

#include "base/variant.h"
#include "celayer/win/window_text.h"
#include "engine/tm2_projector.h"
#include "serial/announce_rule.h"
#include "threads/win/message_window.h"

namespace {
// Private to the sink's own class.
constexpr UINT kLinesArrived = WM_APP + 1;
constexpr UINT_PTR kApplyTimer = 1;
const TCHAR kLogSinkClass[] = TEXT("OrbiskLogSinkWndClass");
}  // namespace

NmeaPort::NmeaPort() : arrivalNotice(kLinesArrived, 0), nearlyFullNotice(kLinesArrived, 1) {
    sinkThread = GetCurrentThreadId();
    static const MessageWindowClass sinkClass(kLogSinkClass, &NmeaPort::logSinkProcedure);
    logSink = sinkClass.create(this);
}

// A "lines arrived" message or timer still queued for the sink must not reach a port that is
// gone: the sink forgets the port first, then goes with it. Destroying a window is left to its
// own thread, should another one delete the port.
NmeaPort::~NmeaPort() {
    close();
    releaseMessageWindow(logSink);
    logSink = nullptr;
}

void NmeaPort::copyFixLocked(void* port, const GpsFix& source, GpsFix* copy) {
    auto* self = static_cast<NmeaPort*>(port);
    ScopedLock hold(self->fixGuard);
    *copy = source;
}

int NmeaPort::open() {
    lineCallback = &NmeaPort::lineEntry;
    return SerialPort::open();
}

// Lines still waiting when the port closes were decoded before the close, so they are applied
// rather than dropped; the caller's own entry ("GPS Close..") then follows them. A close on
// the reader thread (from the fix callback) leaves them to the sink or to the destructor.
int NmeaPort::close() {
    const int closed = SerialPort::close();
    if (onSinkThread()) applyPendingLog();
    return closed;
}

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
    int decoded;
    {
        ScopedLock hold(fixGuard);
        decoded = decode(text, length, &fix);
    }
    if (decoded == 0) return 0;

    // Handed over before the announcement, as the line is logged before the fix is told.
    if (logWindow.load()) handToLog(text, length);

    FixCallback callback;
    void* context;
    fixHook.read(callback, context);
    if (takeAnnouncement(*this, callback != nullptr)) callback(&fix, context);
    return 1;
}

// Overrun: beyond its room the ring pushes out its oldest lines but always keeps the newest
// 101, so a user-interface thread that falls behind costs repaints, never a wrong log (see
// LogRing). One message at a time is on its way, and one more once the filling ring is nearly
// full (which alone applies them, so it also stands for the first). When the queue refuses a
// message, the next line tries again.
void NmeaPort::handToLog(const char* text, int length) {
    bool nearlyFull;
    {
        ScopedLock hold(logGuard);
        LogRing& ring = rings[filling];
        ring.push(text, length);
        nearlyFull = ring.nearlyFull();
    }
    loggedCount.fetch_add(1);
    // Once the line is in the ring: an apply that the message on its way brings then takes it.
    if (nearlyFull)
        nearlyFullNotice.post(logSink);
    else
        arrivalNotice.post(logSink);
}

LRESULT CALLBACK NmeaPort::logSinkProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
    auto* port = reinterpret_cast<NmeaPort*>(GetWindowLongPtr(window, GWLP_USERDATA));
    switch (message) {
        case kLinesArrived:
            if (port) port->onLinesArrived(wParam != 0);
            return 0;
        case WM_TIMER:
            if (wParam != kApplyTimer) break;
            if (port) {
                port->onApplyWatch();
            } else {
                KillTimer(window, kApplyTimer);
            }
            return 0;
        default:
            break;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

// The lines are applied from a timer: its message comes only after every posted message and
// every repaint, so the status view's repaint of a fix never waits behind the log's. The timer
// looks at the line while lines wait, every kLogQuietWatchMs from the first look that can
// find it quiet, and the pacer says when to apply (see LogApplyPacer). A nearly full ring is
// applied at once.
void NmeaPort::onLinesArrived(bool ringNearlyFull) {
    if (ringNearlyFull) {
        bool stillNearlyFull;
        {
            ScopedLock hold(logGuard);
            stillNearlyFull = rings[filling].nearlyFull();
        }
        // Else an apply took those lines meanwhile, and the next line posted its own message.
        if (stillNearlyFull) applyPendingLog();
        return;
    }
    if (applyTimerPeriodMs) return;
    const std::uint32_t now = GetTickCount();
    applyPacer.startWatching(lineActivity(), now);
    if (!watchEvery(applyPacer.nextLookInMs(now))) applyPendingLog();
}

// A repeating timer: once the looks come a watch period apart it ticks on until the next
// apply, which is cheaper than setting it afresh at every tick.
bool NmeaPort::watchEvery(std::uint32_t periodMs) {
    if (SetTimer(logSink, kApplyTimer, periodMs, nullptr)) {
        applyTimerPeriodMs = periodMs;
        return true;
    }
    // A refused change must not leave the old period ticking behind the caller's apply.
    KillTimer(logSink, kApplyTimer);
    applyTimerPeriodMs = 0;
    return false;
}

// Bytes received and lines handed over: on a serial line a line comes with its bytes, but a
// line handed to onLine by other means (a test's feed) keeps the line busy just the same.
std::uint32_t NmeaPort::lineActivity() const {
    return bytesReceived() + static_cast<std::uint32_t>(loggedCount.load());
}

void NmeaPort::onApplyWatch() {
    const std::uint32_t now = GetTickCount();
    if (applyPacer.applyNow(lineActivity(), now)) {
        applyPendingLog();
        return;
    }
    const std::uint32_t next = applyPacer.nextLookInMs(now);
    if (next != applyTimerPeriodMs && !watchEvery(next)) applyPendingLog();
}

void NmeaPort::applyPendingLog() {
    if (!onSinkThread()) return;
    // Whatever set it, the next line arms it afresh, counting from this apply.
    if (applyTimerPeriodMs) {
        KillTimer(logSink, kApplyTimer);
        applyTimerPeriodMs = 0;
    }
    // Only this thread moves `filling`, so the ring it names now is the one the swap hands over.
    const LogRing& batch = rings[filling];
    // Before the swap that takes the lines: a line handed over after it posts anew.
    arrivalNotice.clear();
    nearlyFullNotice.clear();
    {
        ScopedLock hold(logGuard);
        filling ^= 1;
        rings[filling].clear();
    }
    if (batch.arrived() == 0) return;
    applyPacer.applied(GetTickCount());
    if (HWND list = logWindow.load()) applyBatch(list, batch);
}

bool NmeaPort::logPending() {
    if (arrivalNotice.pending() || nearlyFullNotice.pending()) return true;
    ScopedLock hold(logGuard);
    return rings[filling].arrived() > 0;
}

void NmeaPort::makeRoomInLog(HWND list) {
    const long count = static_cast<long>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (long n = logTrimCount(count); n > 0; --n) SendMessage(list, LB_DELETESTRING, 0, 0);
}

namespace {

// What the list's scroll bars show: which of them are there, and the vertical one's range,
// page and position (a log has no horizontal extent, so its horizontal bar stays hidden).
struct ScrollBars {
    LONG shown;
    SCROLLINFO vertical;

    explicit ScrollBars(HWND list)
        : shown(GetWindowLong(list, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL)), vertical() {
        vertical.cbSize = sizeof vertical;
        vertical.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        if (!GetScrollInfo(list, SB_VERT, &vertical)) vertical.nMin = vertical.nMax = -1;
    }
    bool sameAs(const ScrollBars& o) const {
        return shown == o.shown && vertical.nMin == o.vertical.nMin &&
               vertical.nMax == o.vertical.nMax && vertical.nPage == o.vertical.nPage &&
               vertical.nPos == o.vertical.nPos;
    }
};

// Turning redraw back on makes the list box set its scroll bars afresh and repaint them, even
// when nothing in them changed, as for a full log kept at its newest line it is batch after
// batch; where the bars are drawn from a theme's pictures (Wine's default theme draws them so)
// that repaint costs several times the rest of the batch. Nothing draws in a window whose
// parent is hidden, so for that one step the list's parent, a child window itself (the setup
// panel), is hidden by its style alone, which moves nothing and invalidates nothing (Wine at
// most repaints the frame of a window whose style changed, and a panel has none). The list's
// own style is left alone for that reason. Its frame is repainted afterwards only when the bars
// are not what `painted` says the screen shows.
void redrawOnSparingUnchangedBars(HWND list, const ScrollBars& painted) {
    HWND parent = GetParent(list);
    const LONG parentStyle = parent ? GetWindowLong(parent, GWL_STYLE) : 0;
    const bool hide = (parentStyle & (WS_CHILD | WS_VISIBLE)) == (WS_CHILD | WS_VISIBLE);
    if (hide) SetWindowLong(parent, GWL_STYLE, parentStyle & ~WS_VISIBLE);
    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    if (hide) SetWindowLong(parent, GWL_STYLE, GetWindowLong(parent, GWL_STYLE) | WS_VISIBLE);
    if (!ScrollBars(list).sameAs(painted))
        RedrawWindow(list, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

}  // namespace

void NmeaPort::applyBatch(HWND list, const LogRing& batch) {
    // With redraw off the list box leaves its bars alone: as they are now they stay on screen.
    const ScrollBars painted(list);
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    const long count = static_cast<long>(SendMessage(list, LB_GETCOUNT, 0, 0));
    const LogBatchPlan plan = planLogBatch(count, batch.held());
    for (long n = plan.removeOldest; n > 0; --n) SendMessage(list, LB_DELETESTRING, 0, 0);
    for (int i = 0; i < batch.held(); ++i) {
        if (i >= plan.insertGrowing) SendMessage(list, LB_DELETESTRING, 0, 0);
        insertLogText(list, batch.text(i), batch.length(i));
    }
    SendMessage(list, LB_SETTOPINDEX, static_cast<WPARAM>(plan.topIndex), 0);
    redrawOnSparingUnchangedBars(list, painted);
    // Turning redraw back on paints nothing by itself: what changed meanwhile (the scroll to
    // the new top, the new lines) is painted only once the list is invalidated.
    InvalidateRect(list, nullptr, TRUE);
}

void NmeaPort::insertLogText(HWND list, const char* text, int length) {
    if constexpr (kPocketPc) {
        wchar_t wide[kWideLogCapacity];
        toWindowText(text, wideLogSourceLength(length), wide, kWideLogCapacity);
        SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(wide));
    } else {
        SendMessageA(list, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(text));
    }
}

void NmeaPort::gridPosition(double& easting, double& northing) const {
    Tm2Projector projector = projectorFor(fix);
    projector.toGrid();
    easting = projector.easting;
    northing = projector.northing;
}
