// The port scan dialog under Wine: the real modal dialog from the program's template, probing
// the test bed's COM ports with the receiver simulator behind them. A watcher thread reads the
// dialog's list while the UI thread runs it, and ends it the way a user would.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/variant.h"
#include "celayer/win/ce_colors.h"
#include "celayer/win/ce_menubar.h"
#include "celayer/win/ce_shell.h"
#include "engine/gps_engine.h"
#include "serial/nmea_port.h"
#include "setup/win/scan_dialog.h"
#include "setup/win/setup_panel.h"
#include "shell/resource_ids.h"
#include "shell/win/module_values.h"
#include "tests/display/win/gdi_pixels.h"
#include "tests/setup/win/setup_ui.h"
#include "tests/support/port_names.h"
#include "tests/support/win/sim_control.h"

namespace {

using setupui::listLines;
using setupui::textOf;

constexpr int kTemplate = kPocketPc ? IDD_POCKET_PORT_SCAN : IDD_DESKTOP_PORT_SCAN;
const char* const kCaption = kPocketPc ? "Dialog" : "GPS Scanning";

// The list box and the status line as each program must have them (pixels), written out here
// rather than taken from scan_dialog.h.
constexpr int kWrittenListId = kPocketPc ? 11120 : 131;
constexpr RECT kWrittenList = kPocketPc ? RECT{40, 55, 40 + 160, 55 + 145} : RECT{10, 15, 10 + 230, 15 + 205};
constexpr RECT kWrittenStatus = kPocketPc ? RECT{20, 30, 240, 50} : RECT{10, 220, 240, 240};
const char* const kWrittenFinished = kPocketPc ? "Scanning finished!" : "Scanning finished";

std::vector<std::string> expectedLines(const std::map<int, std::string>& outcomes) {
    std::vector<std::string> lines;
    for (int n = 1; n <= kScanPortCount; ++n) {
        auto it = outcomes.find(n);
        lines.push_back("Scan COM" + std::to_string(n) + "..." +
                        (it == outcomes.end() ? std::string("(Open failed)") : it->second));
    }
    lines.push_back(kPocketPc ? "Scan completed!" : "Scan completed.");
    return lines;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

// What the watcher saw of one run.
struct Seen {
    std::mutex lock;
    std::vector<std::string> lines;
    double completedAtMs = 0;
    bool eventDuringProbe = false;
};

// The dialog under test, keeping its list as it was when the dialog went away.
class RecordingScanDialog : public ScanDialog {
public:
    INT_PTR handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_DESTROY) finalLines = listLines(GetDlgItem(window, kWrittenListId));
        if (message == WM_INITDIALOG) initAtMs = setupui::nowMs();
        const INT_PTR handled = ScanDialog::handleMessage(window, message, wParam, lParam);
        if (message == WM_COMMAND && LOWORD(wParam) == kScanStepCommand && portIndex() < 0 &&
            completedAtMs == 0)
            completedAtMs = setupui::nowMs();
        return handled;
    }
    std::vector<std::string> finalLines;
    // From the dialog's start to the step that completed the scan.
    double initAtMs = 0;
    double completedAtMs = 0;
};

using testports::portNameOf;

// The scan dialog's template as built into the program: read in the classic layout.
struct ScanTemplate {
    DWORD style = 0;
    int x = 0, y = 0, cx = 0, cy = 0, items = 0, points = 0;
    std::string caption, face;
    struct Item {
        DWORD style;
        int x, y, cx, cy, id;
        std::string windowClass, title;
    };
    std::vector<Item> controls;
};

ScanTemplate readScanTemplate() {
    ScanTemplate t;
    HRSRC found = FindResource(GetModuleHandle(nullptr), MAKEINTRESOURCE(kTemplate), RT_DIALOG);
    EXPECT_NE(found, nullptr);
    if (!found) return t;
    const auto* at = static_cast<const WORD*>(LockResource(LoadResource(GetModuleHandle(nullptr), found)));
    const WORD* start = at;
    auto dword = [&] {
        DWORD v = at[0] | static_cast<DWORD>(at[1]) << 16;
        at += 2;
        return v;
    };
    auto text = [&] {
        std::string s;
        if (*at == 0xFFFF) {
            s = "#" + std::to_string(at[1]);
            at += 2;
            return s;
        }
        for (; *at; ++at) s.push_back(static_cast<char>(*at));
        ++at;
        return s;
    };
    t.style = dword();
    dword();
    t.items = *at++;
    t.x = static_cast<short>(*at++);
    t.y = static_cast<short>(*at++);
    t.cx = static_cast<short>(*at++);
    t.cy = static_cast<short>(*at++);
    EXPECT_EQ(text(), "");  // no menu
    EXPECT_EQ(text(), "");  // the dialog class
    t.caption = text();
    if (t.style & DS_SETFONT) {
        t.points = *at++;
        t.face = text();
    }
    for (int i = 0; i < t.items; ++i) {
        if ((at - start) % 2) ++at;  // items start on a 4-byte boundary
        ScanTemplate::Item item;
        item.style = dword();
        dword();
        item.x = static_cast<short>(*at++);
        item.y = static_cast<short>(*at++);
        item.cx = static_cast<short>(*at++);
        item.cy = static_cast<short>(*at++);
        item.id = static_cast<short>(*at++);
        item.windowClass = text();
        item.title = text();
        ++at;  // creation data
        t.controls.push_back(item);
    }
    return t;
}

TEST(ScanTemplate, AsBuiltForThisProgram) {
    const ScanTemplate t = readScanTemplate();
    EXPECT_EQ(t.face, "System");
    if constexpr (kPocketPc) {
        EXPECT_EQ(t.caption, "Dialog");
        EXPECT_EQ(t.style, static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
        EXPECT_EQ(t.points, 10);
        EXPECT_EQ((std::vector<int>{t.x, t.y, t.cx, t.cy}), (std::vector<int>{0, 0, 187, 94}));
        EXPECT_EQ(t.items, 0);
    } else {
        EXPECT_EQ(t.caption, "GPS Scanning");
        EXPECT_EQ(t.style, static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT));
        EXPECT_EQ(t.points, 8);
        EXPECT_EQ((std::vector<int>{t.x, t.y, t.cx, t.cy}), (std::vector<int>{22, 17, 134, 145}));
        ASSERT_EQ(t.controls.size(), 1u);
        const ScanTemplate::Item& ok = t.controls[0];
        EXPECT_EQ(ok.windowClass, "#128");  // button
        EXPECT_EQ(ok.title, "OK");
        EXPECT_EQ(ok.id, IDOK);
        EXPECT_EQ((std::vector<int>{ok.x, ok.y, ok.cx, ok.cy}), (std::vector<int>{99, 122, 30, 11}));
        EXPECT_EQ(ok.style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON));
    }
}

class ScanOnBed : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_BED();
        ASSERT_TRUE(SimControl::reset());
        theInstance = GetModuleHandle(nullptr);
        frame = std::make_unique<setupui::Frame>();
    }
    void TearDown() override {
        frame.reset();
        theEngine = nullptr;
    }

    // Every port absent (its open fails at once) unless given a source here.
    static void mapPorts(const std::map<int, std::string>& sources) {
        for (int n = 1; n <= kScanPortCount; ++n) {
            auto it = sources.find(n);
            const std::string source = it == sources.end() ? "absent" : it->second;
            ASSERT_TRUE(SimControl::commandOk("port COM" + std::to_string(n) + " " + source));
        }
    }

    // Runs the dialog. `decide` is asked with the list each time the watcher looks and returns
    // the command to end the dialog with (IDOK, IDCANCEL) or 0 to keep watching; by default
    // the dialog is ended with OK once the completion line is there.
    INT_PTR run(std::int32_t baudRate, std::function<WORD(const std::vector<std::string>&)> decide = {}) {
        if (!decide)
            decide = [](const std::vector<std::string>& lines) -> WORD {
                return hasLine(lines, kCompletedLine) ? IDOK : 0;
            };
        const double started = setupui::nowMs();
        setupui::DialogWatcher watcher(GetCurrentThreadId(), kCaption, [&, decide](HWND dialog) {
            std::vector<std::string> current = listLines(GetDlgItem(dialog, kWrittenListId));
            HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, L"GPS_DETECT_EVENT");
            if (event) CloseHandle(event);
            {
                std::lock_guard<std::mutex> hold(seen.lock);
                if (seen.completedAtMs == 0 && hasLine(current, kCompletedLine))
                    seen.completedAtMs = setupui::nowMs() - started;
                seen.lines = current;
                if (event) seen.eventDuringProbe = true;
            }
            if (watch) watch(dialog);
            const WORD command = decide(current);
            if (command) PostMessage(dialog, WM_COMMAND, command, 0);
            return command == IDOK || (command == IDCANCEL && kDesktop);
        }, 120000, 10);
        const INT_PTR code = dialog.run(kTemplate, frame->window(), &result, baudRate);
        runMs = setupui::nowMs() - started;
        watcher.finish();
        lines = dialog.finalLines;
        return code;
    }

    std::unique_ptr<setupui::Frame> frame;
    RecordingScanDialog dialog;
    std::int32_t result = -1;
    // The list as the dialog ended.
    std::vector<std::string> lines;
    Seen seen;
    double runMs = 0;
    std::function<void(HWND)> watch;
};

// Two talking receivers at the chosen rate, a silent port, a receiver at another rate: each
// port's line in order, the completion line last, and the first find as the result.
TEST_F(ScanOnBed, ListsEveryPortInOrderAndReturnsTheFirstFind) {
    mapPorts({{1, "silent"},
              {2, "scenario rate=4800"},
              {3, "scenario rate=9600"},
              {5, "scenario rate=4800 seed=7"}});
    const INT_PTR code = run(4800);
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(lines, expectedLines({{1, "(None)"}, {2, "Found GPS!"}, {3, "(None)"}, {5, "Found GPS!"}}));
    EXPECT_TRUE(seen.eventDuringProbe);
    std::printf("scan with two receivers, a silent port and one at 9600: %.1f s\n", runMs / 1000);
}

TEST_F(ScanOnBed, AtTheReceiversOtherRateItIsFound) {
    mapPorts({{3, "scenario rate=9600"}});
    run(9600);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(lines, expectedLines({{3, "Found GPS!"}}));
}

// Windows refuses a second open of a serial port with access denied. Wine checks sharing for
// files only and would open the device twice, so once the engine holds COM1 the bed makes its
// name refuse further opens the same way (access denied), while the engine keeps its handle.
TEST_F(ScanOnBed, APortAlreadyHeldOpenIsListedAsOpenFailed) {
    mapPorts({{1, "scenario rate=4800"}});
    GpsEngine engine;
    theEngine = &engine;
    ASSERT_EQ(engine.open(portNameOf("COM1:").c_str(), 4800, 0), 1);
    ASSERT_TRUE(SimControl::commandOk("port COM1 absent"));
    run(4800);
    EXPECT_TRUE(engine.isOpen());
    engine.close();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(lines, expectedLines({}));
}

TEST_F(ScanOnBed, CancelAfterAFindDiscardsIt) {
    mapPorts({{2, "scenario rate=4800"}});
    bool cancelled = false;
    const INT_PTR code = run(4800, [&](const std::vector<std::string>& lines) -> WORD {
        if (!hasLine(lines, "Scan COM2...Found GPS!")) return 0;
        if (!cancelled) {
            cancelled = true;
            return IDCANCEL;
        }
        // Pocket PC has no Cancel: the dialog is still there; Done ends it.
        return IDOK;
    });
    if constexpr (kDesktop) {
        EXPECT_EQ(code, IDCANCEL);
        EXPECT_EQ(result, -1);
        // Ended between steps: the scan did not go on to the end.
        EXPECT_FALSE(hasLine(lines, kCompletedLine));
        EXPECT_TRUE(hasLine(lines, "Scan COM2...Found GPS!"));
    } else {
        EXPECT_EQ(code, IDOK);
        EXPECT_EQ(result, 1);
    }
}

TEST_F(ScanOnBed, OkWhileAPortIsWaitedOnTakesEffectAfterThatStep) {
    mapPorts({{1, "silent"}});
    bool posted = false;
    const INT_PTR code = run(4800, [&](const std::vector<std::string>&) -> WORD {
        // The event exists only while a step waits on the open port.
        HANDLE e = OpenEventW(SYNCHRONIZE, FALSE, L"GPS_DETECT_EVENT");
        if (e) CloseHandle(e);
        if (!posted && e) {
            posted = true;
            return IDOK;
        }
        return 0;
    });
    EXPECT_EQ(code, IDOK);
    // The step that was waiting listed its port before the OK was handled.
    EXPECT_EQ(lines, (std::vector<std::string>{"Scan COM1...(None)"}));
}

// With nothing on any port the desktop scan is eleven half-second timer steps.
TEST_F(ScanOnBed, NoPortOpensDurationIsMeasured) {
    mapPorts({});
    run(4800);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(lines, expectedLines({}));
    std::printf("scan with no port opening: %.2f s from the dialog's start to the completion line "
                "(%.2f s from the run to the dialog's end)\n",
                (dialog.completedAtMs - dialog.initAtMs) / 1000, runMs / 1000);
    // Only a hang detector: the figure itself is reported, not asserted.
    EXPECT_LT(runMs, 60000);
}

// The detection event lives only inside a step; afterwards a late callback finds none.
TEST_F(ScanOnBed, AfterTheScanNoDetectionEventIsLeftForALateCallback) {
    // Receivers sending as fast as the line goes: callbacks keep arriving while each port
    // closes.
    mapPorts({{1, "scenario rate=4800 fast"}, {2, "scenario rate=4800 fast seed=3"}});
    run(4800);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lines, expectedLines({{1, "Found GPS!"}, {2, "Found GPS!"}}));
    EXPECT_EQ(dialog.detectEvent.load(), nullptr);
    EXPECT_EQ(dialog.portIndex(), -1);
    EXPECT_FALSE(dialog.port.isOpen.load());
    SetLastError(0);
    EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, L"GPS_DETECT_EVENT"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    GpsFix fix{};
    EXPECT_EQ(ScanDialog::onProbeFix(&fix, &dialog), 0);
    EXPECT_EQ(ScanDialog::onProbeFix(&fix, nullptr), 0);
}

TEST_F(ScanOnBed, TemplateListAndStatusLineAreThePrograms) {
    mapPorts({});
    struct Look {
        std::string listClass;
        DWORD listStyle = 0;
        RECT listRect{};
        RECT dialogRect{};
        std::string okText;
        bool okFound = false;
        bool doneFound = false;
        bool barFound = false;
        RECT barRect{};
        bool statusHasText = false;
        Box statusWrong;
        int ruleRow = -1;
        bool visibleWhileScanning = false;
        bool taken = false;
    } look;
    watch = [&](HWND d) {
        if (look.taken) return;
        std::vector<std::string> lines = listLines(GetDlgItem(d, kWrittenListId));
        if (!lines.empty() && !hasLine(lines, kCompletedLine) && IsWindowVisible(d))
            look.visibleWhileScanning = true;
        if (!hasLine(lines, kCompletedLine)) return;
        look.taken = true;
        HWND list = GetDlgItem(d, kWrittenListId);
        look.listClass = setupui::classOf(list);
        look.listStyle = static_cast<DWORD>(GetWindowLong(list, GWL_STYLE));
        GetWindowRect(list, &look.listRect);
        MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&look.listRect), 2);
        GetWindowRect(d, &look.dialogRect);
        HWND ok = GetDlgItem(d, IDOK);
        look.okFound = ok != nullptr;
        if (ok) look.okText = textOf(ok);
        look.doneFound = ok && textOf(ok) == "Done";
        // The shell's empty menu bar is an owned window of the dialog.
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
            if (GetWindow(w, GW_OWNER) == d && setupui::classOf(w) == "OrbiskCeMenuBar") {
                look.barFound = true;
                GetWindowRect(w, &look.barRect);
            }
        // The finished status line is drawn in the dialog's default colours: some dark text.
        for (int y = kWrittenStatus.top; y < kWrittenStatus.bottom && !look.statusHasText; ++y)
            for (int x = kWrittenStatus.left; x < kWrittenStatus.left + 80; ++x)
                if (setupui::pixelAt(d, x, y) == RGB(0, 0, 0)) {
                    look.statusHasText = true;
                    break;
                }
        // The finished status line in its place: one line of the paint context's default font
        // and colours. The dialog's background erase leaves its own colour as the context's
        // background colour (the face colour on the desktop, white on the Pocket PC's pages).
        RECT client;
        GetClientRect(d, &client);
        {
            HDC dc = GetDC(d);
            Surface shown(dc, client.right, client.bottom);
            BitBlt(shown.dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
            Surface want(dc, client.right, client.bottom);
            ReleaseDC(d, dc);
            const COLORREF face = GetSysColor(COLOR_BTNFACE);
            const COLORREF background = kPocketPc ? RGB(255, 255, 255) : face;
            want.fill(rgbValue(GetRValue(background), GetGValue(background), GetBValue(background)));
            SetBkColor(want.dc(), background);
            SetTextColor(want.dc(), kPocketPc ? ceGetSysColor(26) : GetSysColor(COLOR_WINDOWTEXT));
            RECT r = kWrittenStatus;
            DrawText(want.dc(), windowString(kWrittenFinished).c_str(), -1, &r,
                     DT_SINGLELINE | DT_LEFT | DT_TOP);
            look.statusWrong = differences(shown.read(), want.read(), kWrittenStatus.left,
                                           kWrittenStatus.top, kWrittenStatus.right,
                                           kWrittenStatus.bottom);
        }
        // Pocket PC: the section header's black rule runs across the whole client width.
        for (int y = 8; y < 45 && look.ruleRow < 0; ++y) {
            bool black = true;
            for (int x = 0; x < client.right && black; x += 7)
                black = setupui::pixelAt(d, x, y) == RGB(0, 0, 0);
            if (black) look.ruleRow = y;
        }
    };
    run(4800);
    ASSERT_TRUE(look.taken);
    EXPECT_TRUE(look.visibleWhileScanning);
    EXPECT_EQ(look.listClass, "ListBox");
    EXPECT_EQ(look.listStyle & ~WS_DISABLED & ~WS_HSCROLL,
              static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP |
                                 LBS_DISABLENOSCROLL | LBS_NOTIFY));
    EXPECT_EQ(look.listRect.left, kWrittenList.left);
    EXPECT_EQ(look.listRect.top, kWrittenList.top);
    EXPECT_EQ(look.listRect.right - look.listRect.left, kWrittenList.right - kWrittenList.left);
    // Without LBS_NOINTEGRALHEIGHT the list shows whole lines only and may come out a little
    // lower than asked.
    const int askedHeight = kWrittenList.bottom - kWrittenList.top;
    EXPECT_LE(look.listRect.bottom - look.listRect.top, askedHeight);
    EXPECT_GT(look.listRect.bottom - look.listRect.top, askedHeight - 20);
    EXPECT_TRUE(look.statusHasText);
    EXPECT_TRUE(look.statusWrong.empty())
        << look.statusWrong.count << " pixels of the status line differ in (" << look.statusWrong.left
        << "," << look.statusWrong.top << ")-(" << look.statusWrong.right << ","
        << look.statusWrong.bottom << ")";
    if constexpr (kDesktop) {
        EXPECT_TRUE(look.okFound);
        EXPECT_EQ(look.okText, "OK");
        EXPECT_FALSE(look.barFound);
        EXPECT_LT(look.ruleRow, 0);
    } else {
        EXPECT_TRUE(look.doneFound);
        EXPECT_EQ(look.dialogRect.left, 0);
        EXPECT_EQ(look.dialogRect.top, kCeNavigationBarHeight);
        EXPECT_EQ(look.dialogRect.right, kCeScreenWidth);
        EXPECT_EQ(look.dialogRect.bottom, kCeScreenHeight);
        EXPECT_TRUE(look.barFound);
        EXPECT_EQ(look.barRect.top, kCeScreenHeight - kCeMenuBarHeight);
        EXPECT_EQ(look.barRect.bottom, kCeScreenHeight);
        EXPECT_GT(look.ruleRow, 12);
    }
}

// Through the panel: its Scan button runs the dialog at the panel's bit rate and selects the
// port found.
TEST_F(ScanOnBed, ThePanelsScanSelectsThePortFound) {
    mapPorts({{2, "scenario rate=19200"}});
    GpsEngine engine;
    theEngine = &engine;
    SetupPanel panel;
    const RECT rect = {0, 0, 240, 300};
    ASSERT_TRUE(panel.create(theInstance, frame->window(), rect));
    SendMessage(panel.control(SetupControl::BaudList), CB_SETCURSEL, 5, 0);  // 19200
    setupui::DialogWatcher watcher(GetCurrentThreadId(), kCaption, [](HWND d) {
        if (!hasLine(listLines(GetDlgItem(d, kWrittenListId)), kCompletedLine)) return false;
        PostMessage(d, WM_COMMAND, IDOK, 0);
        return true;
    }, 120000);
    SendMessage(panel.control(SetupControl::Scan), BM_CLICK, 0, 0);
    EXPECT_TRUE(watcher.finish());
    EXPECT_EQ(setupui::comboSelection(panel.control(SetupControl::PortList)), "COM2:");
    DestroyWindow(panel.window);
    panel.window = nullptr;
    winui::takeQuitMessages();
}

}  // namespace
