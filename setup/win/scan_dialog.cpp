#include "setup/win/scan_dialog.h"

#include "base/variant.h"
#include "celayer/win/platform.h"
#include "shell/win/gdi_text.h"
#include "shell/win/module_values.h"
#include "threads/win/thread_wait.h"

namespace {

constexpr DWORD kScanListStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP |
                                 LBS_DISABLENOSCROLL | LBS_NOTIFY;
// Done button, full-screen size, input panel lowered.
constexpr DWORD kScanShellFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLGFULLSCREEN | SHIDIF_SIPDOWN;
static_assert(kScanShellFlags == 13, "the shell flags the scan dialog asks for");

// Pocket PC's section header above the list.
constexpr const char* kSectionTitle = "GPS scanning";

}  // namespace

ScanDialog::~ScanDialog() {
    port.close();
    if (HANDLE event = detectEvent.exchange(nullptr)) CloseHandle(event);
}

INT_PTR ScanDialog::run(int templateId, HWND parent, std::int32_t* result, std::int32_t baudRate) {
    sequence.begin(result, baudRate);
    return runModal(templateId, parent);
}

INT_PTR ScanDialog::handleMessage(HWND, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            onInitDialog();
            return TRUE;
        case WM_TIMER:
            // Steps that are not posted back to back wait on the timer.
            if (wParam == kScanTimerId) {
                KillTimer(window, kScanTimerId);
                postStep();
            }
            return FALSE;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    EndDialog(window, IDOK);
                    break;
                case IDCANCEL:
                    // The Pocket PC dialog has no Cancel: Esc does not end it.
                    if constexpr (kDesktop) {
                        sequence.discardFind();
                        EndDialog(window, IDCANCEL);
                    }
                    break;
                case kScanStepCommand:
                    sequence.step(*this, *this);
                    break;
                default:
                    break;
            }
            return FALSE;
        case WM_PAINT:
            paint();
            return FALSE;
        default:
            // Everything else is left to the dialog manager's own handling, on Pocket PC too:
            // a dialog procedure that answered with DefWindowProc would have its results
            // taken as "handled" and lose them (hit tests would say nowhere, and the dialog
            // would take no clicks).
            return FALSE;
    }
}

void ScanDialog::onInitDialog() {
    platform::initShellDialog(window, kScanShellFlags);
    platform::showEmptyMenuBar(window);
    const RECT r = kScanListRect;
    CreateWindowEx(0, TEXT("listbox"), TEXT(""), kScanListStyle, r.left, r.top, r.right - r.left,
                   r.bottom - r.top, window,
                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kScanListId)), theInstance,
                   nullptr);
    port.setFixCallback(&ScanDialog::onProbeFix, this);
    port.baudRate = sequence.baudRate();
    if constexpr (kStepsBackToBack) {
        // The dialog manager shows a dialog once its message queue has run empty. Steps posted
        // back to back each block in their wait, so the queue would not run empty before the
        // scan ends, and the status line painted before each wait would be painted into a
        // window nobody sees.
        ShowWindow(window, SW_SHOWNORMAL);
    }
    sequence.start(*this);
}

int ScanDialog::onProbeFix(GpsFix*, void* context) {
    ScanDialog* dialog = static_cast<ScanDialog*>(context);
    if (!dialog) return 0;
    // See ScanSequence::step: a callback can only ever find the current step's event or none.
    if (HANDLE event = dialog->detectEvent.load()) platform::setEvent(event);
    return 0;
}

// ---- painting ----

void ScanDialog::paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    const WindowText title(kSectionTitle);
    platform::drawDialogHeader(dc, window, title.units);
    drawStatusLine(dc);
    EndPaint(window, &ps);
}

void ScanDialog::drawStatusLine(HDC dc) {
    char text[kWindowTextCapacity];
    sequence.statusText(text, sizeof text);
    const WindowText units(text);
    RECT r = kScanStatusRect;
    DrawText(dc, units.units, -1, &r, DT_SINGLELINE | DT_LEFT | DT_TOP);
}

// ---- the probe ----

void ScanDialog::armDetection() {
    // Without an event every wait fails at once, so each port that opens is listed as none.
    detectEvent.store(CreateEvent(nullptr, TRUE, FALSE, kDetectEventName));
}

void ScanDialog::resetDetection() {
    HANDLE event = detectEvent.load();
    if (event) platform::resetEvent(event);
}

void ScanDialog::setPortName(const PortNameChar* name) { port.setPortName(name); }

bool ScanDialog::openPort() { return port.open() == 1; }

// The step blocks for up to the whole wait: the dialog neither repaints nor takes input
// meanwhile. Messages other threads send to this thread's windows are still served, so a
// thread of the engine's own port is never held up by the scan.
ProbeWait ScanDialog::waitForFix(unsigned milliseconds) {
    HANDLE event = detectEvent.load();
    if (!event) return ProbeWait::Failed;
    switch (waitForObjectServingMessages(event, milliseconds)) {
        case ServedWait::Signalled:
            return ProbeWait::Signalled;
        case ServedWait::TimedOut:
            return ProbeWait::TimedOut;
        default:
            return ProbeWait::Failed;
    }
}

void ScanDialog::closePort() { port.close(); }

void ScanDialog::disarmDetection() {
    if (HANDLE event = detectEvent.exchange(nullptr)) CloseHandle(event);
}

// ---- the dialog ----

void ScanDialog::repaintStatusNow() {
    RECT r = kScanStatusRect;
    InvalidateRect(window, &r, TRUE);
    UpdateWindow(window);
}

void ScanDialog::appendLine(const char* text) {
    const WindowText units(text);
    SendDlgItemMessage(window, kScanListId, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(units.units));
}

void ScanDialog::startStepTimer(unsigned milliseconds) {
    SetTimer(window, kScanTimerId, milliseconds, nullptr);
}

void ScanDialog::postStep() { PostMessage(window, WM_COMMAND, kScanStepCommand, 0); }
