#include "setup/win/setup_panel.h"

#include "base/variant.h"
#include "celayer/win/ce_window.h"
#include "engine/gps_engine.h"
#include "serial/nmea_port.h"
#include "setup/win/scan_dialog.h"
#include "shell/resource_ids.h"
#include "shell/win/app_messages.h"
#include "shell/win/gdi_text.h"
#include "shell/win/module_values.h"

#include <cstring>

namespace {
// Sent by the command writer's thread with a log entry (lParam, 8-bit text): the entry is
// inserted on the panel's own thread, behind the lines that arrived before it.
constexpr UINT kLogEntryFromWriter = WM_APP + 40;
}  // namespace

// The control table writes its styles as numbers, without the platform's headers.
static_assert(setupstyle::kDropList ==
                  (WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_AUTOHSCROLL | CBS_DROPDOWNLIST),
              "a drop-down list");
// BS_PUSHBUTTON is zero, so the style of a push button shows no type bit.
static_assert(setupstyle::kPushButton == (WS_CHILD | WS_VISIBLE | WS_TABSTOP), "a push button");
static_assert(setupstyle::kCheckBox == (WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX),
              "a check box");
// LBS_NOSEL lets the entries be read but not selected, and without LBS_SORT they stay in the order
// they were put in.
static_assert(setupstyle::kLogList ==
                  (WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOSEL),
              "the log list");

// The panel passes itself twice, once for each of its two private interfaces, so the controller's
// calls come back to this object.
SetupPanel::SetupPanel() : controller(*this, *this) {}

// Members are destroyed in reverse order of declaration, so the controller goes before the writer.
// The writer is stopped ahead of both because its completion callback uses the controller.
SetupPanel::~SetupPanel() { writer.stop(); }

// Success is read from `window`, which windowProcedure sets while CreateWindowEx is still handling
// WM_CREATE. The last creation argument, this, is how that procedure finds the panel. When a
// window exists already, nothing changes, not even theInstance.
bool SetupPanel::create(HINSTANCE instance, HWND parent, const RECT& rect) {
    if (window) return true;
    theInstance = instance;
    const WindowText className(kSetupClassName);
    const WindowText windowName(kSetupWindowName);
    registerPanelClass(instance, className.units);
    CreateWindowEx(0, className.units, windowName.units, ceWindowStyle(kSetupPanelStyle, parent),
                   rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                   nullptr, instance, this);
    return window != nullptr;
}

LRESULT SetupPanel::handleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            createControls();
            controller.onCreate();
            writer.completionCallback = &SetupPanel::onCommandDone;
            writer.completionContext = this;
            return 0;
        case WM_DESTROY:
            controller.onDestroy();
            PostQuitMessage(0);
            return 0;
        case WM_PAINT:
            paint();
            return 0;
        case WM_COMMAND:
            onCommand(LOWORD(wParam), reinterpret_cast<HWND>(lParam));
            return 0;
        case kLogEntryFromWriter:
            appendLog(reinterpret_cast<const char*>(lParam));
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void SetupPanel::createControls() {
    for (const SetupControlSpec& spec : kSetupControls) {
        const WindowText className(spec.className);
        const WindowText text(spec.text);
        const PanelRect r = spec.rect();
        // The handle is stored under the role, the index control() reads. For a child window the
        // menu argument carries the control's id, the one WM_COMMAND reports later.
        controls[static_cast<int>(spec.role)] = CreateWindowEx(
            0, className.units, spec.text ? text.units : nullptr, spec.style, r.left, r.top,
            r.width(), r.height(), window,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id())), theInstance, nullptr);
    }
    fillList(SetupControl::PortList, &portListText, kPortListCount, kInitialPortText);
    fillList(SetupControl::BaudList, &baudListText, kBaudRateCount, kInitialBaudText);
}

// Asks `text` for each index in turn and leaves out those it refuses, so a position in the list
// can be lower than the index it came from: if 2 is refused, 3 lands at position 2.
void SetupPanel::fillList(SetupControl list, bool (*text)(int, char (&)[kListTextCapacity]),
                          int count, const char* initial) {
    HWND box = control(list);
    for (int i = 0; i < count; ++i) {
        char entry[kListTextCapacity];
        if (!text(i, entry)) continue;
        const WindowText units(entry);
        SendMessage(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(units.units));
    }
    const WindowText search(initial);
    // Starting from -1 searches the whole list. The match is by prefix and ignores case, so the
    // first entry that begins with `initial` is chosen.
    LRESULT found = SendMessage(box, CB_FINDSTRING, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(search.units));
    if (found == CB_ERR) found = kFallbackIndex;
    SendMessage(box, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
}

void SetupPanel::paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    // The Pocket PC page stays the white its class erases it with.
    if constexpr (kDesktop) {
        HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
        FillRect(dc, &client, face);
        DeleteObject(face);
    }
    // An opaque background would put a box of the context's background colour behind each label,
    // over the desktop's grey fill.
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    for (const PanelLabel& label : kSetupLabels) {
        const WindowText text(label.text);
        RECT r = {label.rect.left, label.rect.top, label.rect.right, label.rect.bottom};
        DrawText(dc, text.units, -1, &r, DT_SINGLELINE | DT_RIGHT);
    }
    SetBkMode(dc, previousMode);
    // Worked out from the current client width at each paint. The class has CS_HREDRAW, so a
    // change of width repaints the whole panel and the rule with it.
    const PanelRect rule = separatorRect(client.right - client.left);
    RECT r = {rule.left, rule.top, rule.right, rule.bottom};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    EndPaint(window, &ps);
}

void SetupPanel::onCommand(int id, HWND source) {
    SetupControl role;
    if (!setupControlForId(id, role)) return;
    // Opening or closing the receiver waits for the reader while it serves the messages sent
    // to this thread, so a click another program sends can arrive in the middle of it. A
    // command then would run on a port that is going (or start a scan, an open, inside the
    // close): an Open/Close click waits its turn, anything else is dropped, as a command the
    // writer is too busy for is.
    if (togglingReceiver) {
        if (role == SetupControl::OpenClose) ++deferredToggles;
        return;
    }
    // An automatic check box has already changed its state when it notifies.
    const bool checked =
        isCheckBox(role) && source && SendMessage(source, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (role == SetupControl::OpenClose) {
        toggleReceiver(source);
        return;
    }
    controller.onCommand(role, checked);
}

void SetupPanel::toggleReceiver(HWND source) {
    if (togglingReceiver) {
        ++deferredToggles;
        return;
    }
    togglingReceiver = true;
    captionControl = source ? source : control(SetupControl::OpenClose);
    controller.toggleReceiver();
    captionControl = nullptr;
    togglingReceiver = false;
    // One click that came meanwhile at a time, each from the queue like a click of its own,
    // in the order they came.
    if (deferredToggles > 0) {
        --deferredToggles;
        HWND button = control(SetupControl::OpenClose);
        PostMessage(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                    reinterpret_cast<LPARAM>(button));
    }
}

int SetupPanel::onCommandDone(const char*, std::uint32_t, void* context) {
    if (SetupPanel* panel = static_cast<SetupPanel*>(context)) panel->controller.onCommandDone();
    return 0;
}

// ---- the controls ----

void SetupPanel::setOpenCloseCaption(const char* text) {
    HWND target = captionControl ? captionControl : control(SetupControl::OpenClose);
    const WindowText units(text);
    SetWindowText(target, units.units);
}

// On this thread the port's lines that arrived before the entry go in first, so the list keeps
// the order of events, and the list is trimmed back to 100 first, as for a logged line, so
// that it stays bounded even while no line arrives. The writer thread's "...Done" is handed
// to this thread the same way: the ring of lines waiting can only be applied here.
void SetupPanel::appendLog(const char* text) {
    HWND list = control(SetupControl::Log);
    if (GetWindowThreadProcessId(list, nullptr) != GetCurrentThreadId()) {
        SendMessage(window, kLogEntryFromWriter, 0, reinterpret_cast<LPARAM>(text));
        return;
    }
    if (NmeaPort* port = theEngine ? theEngine->port() : nullptr) port->applyPendingLog();
    NmeaPort::makeRoomInLog(list);
    const WindowText units(text);
    SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                reinterpret_cast<LPARAM>(units.units));
}

void SetupPanel::enableControl(SetupControl role, bool enabled) {
    EnableWindow(control(role), enabled ? TRUE : FALSE);
}

void SetupPanel::showOpenFailure() {
    const WindowText text(kOpenFailedText);
    const WindowText title(kMessageTitle);
    MessageBox(window, text.units, title.units, MB_ICONINFORMATION | MB_OK);
}

// The message is posted, not sent, so the caller goes on at once and the frame handles it later
// from the message loop.
void SetupPanel::notifyFrame(FrameNotice notice) {
    PostMessage(GetParent(window), notice == FrameNotice::Opened ? WM_GPS_OPENED : WM_GPS_CLOSED,
                0, 0);
}

// Gives CB_ERR, -1, when nothing is selected; portListEntry refuses that index.
long SetupPanel::selectedIndex(SetupControl list) {
    return static_cast<long>(SendMessage(control(list), CB_GETCURSEL, 0, 0));
}

// CB_GETLBTEXT copies without a bound, so the entry's length is checked against the buffer
// first; an entry that would not fit is not read at all.
bool SetupPanel::portListEntry(long index, PortNameChar (&name)[kListTextCapacity]) {
    HWND list = control(SetupControl::PortList);
    const LRESULT length = SendMessage(list, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    // The length leaves out the terminator, so the longest entry accepted is one character shorter
    // than the buffer. On this return `name` has not been touched.
    if (length == CB_ERR || length < 0 || length >= kListTextCapacity) return false;
    std::memset(name, 0, sizeof name);
    return SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(name)) != CB_ERR;
}

// An index of -1 clears the selection.
void SetupPanel::selectPort(long index) {
    SendMessage(control(SetupControl::PortList), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void SetupPanel::runScan(std::int32_t* result, std::int32_t baudRate) {
    // The dialog is modal: run returns only after it has ended, so a local object lives long
    // enough to serve its messages.
    ScanDialog dialog;
    // Owned by the Pocket PC page itself, by the desktop panel's frame.
    dialog.run(kScanDialogTemplate, kPocketPc ? window : GetParent(window), result, baudRate);
}

// ---- the engine and the writer ----

bool SetupPanel::engineAvailable() { return theEngine != nullptr; }

bool SetupPanel::engineOpen() { return theEngine && theEngine->isOpen() != 0; }

std::int32_t SetupPanel::openEngine(const PortNameChar* portName, std::int32_t baudRate) {
    return theEngine ? theEngine->open(portName, baudRate, 0) : -1;
}

void SetupPanel::closeEngine() {
    if (theEngine) theEngine->close();
}

// Only the port object present at the time of the call is given the list; without an engine or a
// port nothing happens.
void SetupPanel::attachLogToPort() {
    if (!theEngine) return;
    if (NmeaPort* port = theEngine->port()) port->logWindow = control(SetupControl::Log);
}

bool SetupPanel::writerBusy() { return writer.busy.load() != 0; }

void SetupPanel::startWriter() {
    // The handle is looked up at each start and not kept, so a start after a reopen uses the
    // port's current one. Without an engine or a port the writer is given null.
    NmeaPort* port = theEngine ? theEngine->port() : nullptr;
    writer.start(port ? port->handle : nullptr);
}

void SetupPanel::stopWriter() { writer.stop(); }
