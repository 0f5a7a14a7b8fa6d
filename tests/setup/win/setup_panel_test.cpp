// The setup panel under Wine: its real controls in a real frame, the real engine on the test
// bed's COM ports, commands checked by what the receiver simulator received.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/variant.h"
#include "engine/gps_engine.h"
#include "serial/nmea_port.h"
#include "setup/win/setup_panel.h"
#include "shell/win/app_messages.h"
#include "shell/win/module_values.h"
#include "tests/display/win/gdi_pixels.h"
#include "tests/nmea/sentence_fixtures.h"
#include "tests/setup/win/setup_ui.h"
#include "tests/setup/written_panel.h"
#include "tests/support/win/dib_section.h"
#include "tests/support/win/process_memory.h"
#include "tests/support/win/sim_control.h"

namespace {

using setupui::comboLines;
using setupui::comboSelection;
using setupui::listLines;
using setupui::textOf;
using winui::pumpKeepingQuit;
using winui::pumpKeepingQuitFor;

// The painting tests derive their probe columns from this width: the separator's last grey column
// is 240 - 6 = 234.
constexpr int kPanelWidth = 240;
constexpr int kPanelHeight = 300;

// A frame with the panel in it and, unless asked otherwise, the engine behind theEngine.
class PanelTest : public ::testing::Test {
protected:
    // Derived fixtures must set withEngine and shown before calling this, as they are read only
    // here. The engine is published in theEngine before the panel is created.
    void SetUp() override {
        theInstance = GetModuleHandle(nullptr);
        if (withEngine) {
            engine = std::make_unique<GpsEngine>();
            theEngine = engine.get();
        }
        frame = std::make_unique<setupui::Frame>(shown);
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests may use
        // the frame and the panel without checking them again.
        ASSERT_NE(frame->window(), nullptr);
        const RECT rect = {0, 0, kPanelWidth, kPanelHeight};
        {
            // The recorder lives only around create, so it notes the panel and its controls but
            // not the frame. Its list is copied out before it goes.
            setupui::CreationRecorder recorder;
            ASSERT_TRUE(panel.create(theInstance, frame->window(), rect));
            created = recorder.created;
        }
        ASSERT_NE(panel.window, nullptr);
    }
    // How the window was asked for at its creation.
    const setupui::Creation* creationOf(HWND window) const {
        for (const setupui::Creation& c : created)
            if (c.window == window) return &c;
        // Null means that the window was not made during panel.create. A pointer returned above
        // stays good because created is not changed after SetUp.
        return nullptr;
    }
    // gtest runs this even when SetUp failed or skipped, hence the null checks. Destroying the
    // panel posts a quit message, which is taken off the queue so that it cannot end a later
    // test's message loop. theEngine is cleared before the engine it points to is freed.
    void TearDown() override {
        if (panel.window) DestroyWindow(panel.window);
        panel.window = nullptr;
        winui::takeQuitMessages();
        if (theEngine && theEngine->isOpen()) theEngine->close();
        theEngine = nullptr;
        engine.reset();
        frame.reset();
    }

    HWND control(SetupControl role) const { return panel.control(role); }
    bool enabled(SetupControl role) const { return IsWindowEnabled(control(role)) != FALSE; }
    // A user's click: the button notifies its parent, a check box toggles first.
    void click(SetupControl role) { SendMessage(control(role), BM_CLICK, 0, 0); }
    std::vector<std::string> log() const { return listLines(control(SetupControl::Log)); }
    // Ports count from 1 and list entries from 0, so COM4 is entry 3. CB_SETCURSEL sends the
    // parent no selection notice; the choice takes effect when Open reads the list.
    void selectPort(int number) {
        SendMessage(control(SetupControl::PortList), CB_SETCURSEL, number - 1, 0);
    }

    bool withEngine = true;
    bool shown = false;
    std::unique_ptr<GpsEngine> engine;
    std::unique_ptr<setupui::Frame> frame;
    // The windows made during panel.create, in order of creation.
    std::vector<setupui::Creation> created;
    // A test that destroys the window itself must set panel.window to null, or TearDown destroys
    // it again.
    SetupPanel panel;
};

// The controls that are enabled only while the engine has a port open.
const SetupControl kCommandControls[] = {SetupControl::HotStart, SetupControl::ColdStart,
                                         SetupControl::WarmStart, SetupControl::PowerSave,
                                         SetupControl::Sbas};

// ---------------------------------------------------------------------------------------------
// Creation

TEST_F(PanelTest, WindowHasItsClassNameAndStyle) {
    EXPECT_EQ(setupui::classOf(panel.window), "GpsSetupWndClass");
    EXPECT_EQ(textOf(panel.window), "GpsSetupWnd");
    // The arguments of the creation call are checked apart from the finished window, whose style
    // is read back further down.
    const setupui::Creation* asked = creationOf(panel.window);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->className, "GpsSetupWndClass");
    EXPECT_EQ(asked->parent, frame->window());
    EXPECT_EQ(asked->id, 0);
    EXPECT_EQ(asked->x, 0);
    EXPECT_EQ(asked->width, kPanelWidth);
    EXPECT_EQ(asked->height, kPanelHeight);
    // Pocket PC asks for WS_VISIBLE alone; the layer makes the page the child it is on the
    // device.
    EXPECT_EQ(asked->style, 0x50000000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(panel.window, GWL_STYLE)), 0x50000000u);
    EXPECT_EQ(GetParent(panel.window), frame->window());
}

TEST_F(PanelTest, EveryControlIsCreatedInOrderWithItsClassTextStyleIdAndRectangle) {
    // The record also holds the panel's own window, whose parent is the frame; filtering by parent
    // leaves the panel's direct children in creation order.
    std::vector<const setupui::Creation*> children;
    for (const setupui::Creation& c : created)
        if (c.parent == panel.window) children.push_back(&c);
    // Fatal, since the loop indexes children by table row.
    ASSERT_EQ(children.size(), static_cast<size_t>(written::kSetupControlCount));
    for (int i = 0; i < written::kSetupControlCount; ++i) {
        const written::Control& want = written::kSetupControls[i];
        const setupui::Creation& asked = *children[static_cast<size_t>(i)];
        SCOPED_TRACE(want.role);
        EXPECT_EQ(asked.className, want.className);
        // A control without a text is expected to be recorded with an empty string.
        EXPECT_EQ(asked.text, want.text ? want.text : "");
        EXPECT_EQ(asked.style, want.style);
        EXPECT_EQ(asked.id, want.id());
        const written::Rect place = want.rect();
        EXPECT_EQ(asked.x, place.left);
        EXPECT_EQ(asked.y, place.top);
        EXPECT_EQ(asked.width, place.right - place.left);
        EXPECT_EQ(asked.height, place.bottom - place.top);

        HWND c = GetDlgItem(panel.window, want.id());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c, asked.window);
        // The row number doubles as the enum value, which the table's creation-order test
        // guarantees.
        EXPECT_EQ(c, control(static_cast<SetupControl>(i)));
        // Controls without a text are passed over, since a combo box can report its current
        // selection as its window text.
        if (want.text) {
            EXPECT_EQ(textOf(c), want.text);
        }
        RECT r;
        GetWindowRect(c, &r);
        // GetWindowRect answers in screen coordinates, while the table is relative to the panel.
        // The height is not compared here: a combo box reports its closed height, but its table
        // rectangle includes the dropped-down part.
        MapWindowPoints(nullptr, panel.window, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, place.left);
        EXPECT_EQ(r.top, place.top);
        EXPECT_EQ(r.right - r.left, place.right - place.left);
    }
}

TEST_F(PanelTest, AfterCreationCom1And4800AreSelectedAndOnlyScanAndOpenAreEnabled) {
    EXPECT_EQ(comboSelection(control(SetupControl::PortList)), "COM1:");
    EXPECT_EQ(comboSelection(control(SetupControl::BaudList)), "4800");
    EXPECT_EQ(comboLines(control(SetupControl::PortList)),
              (std::vector<std::string>{"COM1:", "COM2:", "COM3:", "COM4:", "COM5:", "COM6:",
                                        "COM7:", "COM8:", "COM9:", "COM10:"}));
    EXPECT_EQ(comboLines(control(SetupControl::BaudList)),
              (std::vector<std::string>{"1200", "2400", "4800", "9600", "14400", "19200", "38400",
                                        "57600", "115200"}));
    EXPECT_TRUE(enabled(SetupControl::Scan));
    EXPECT_TRUE(enabled(SetupControl::OpenClose));
    EXPECT_EQ(textOf(control(SetupControl::OpenClose)), "Open GPS");
    for (SetupControl role : kCommandControls) EXPECT_FALSE(enabled(role)) << static_cast<int>(role);
    EXPECT_EQ(SendMessage(control(SetupControl::PowerSave), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessage(control(SetupControl::Sbas), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_TRUE(log().empty());
    // The writer gets the panel back as its callback's context, so both must be in place before
    // the first command is sent.
    EXPECT_EQ(panel.writer.completionContext, &panel);
    EXPECT_NE(panel.writer.completionCallback, nullptr);
}

TEST_F(PanelTest, SecondCreateKeepsTheWindow) {
    HWND first = panel.window;
    // A different rectangle from the first one: create reports success for an existing window and
    // leaves its handle as it was.
    const RECT rect = {0, 0, 10, 10};
    EXPECT_TRUE(panel.create(theInstance, frame->window(), rect));
    EXPECT_EQ(panel.window, first);
}

TEST_F(PanelTest, DestroyingThePanelPostsQuit) {
    DestroyWindow(panel.window);
    // Keeps TearDown from destroying the window a second time.
    panel.window = nullptr;
    const winui::QuitTally quits = winui::takeQuitMessages();
    EXPECT_GE(quits.count, 1);
    EXPECT_EQ(quits.lastCode, 0);
}

TEST_F(PanelTest, CommandsWhileClosedSendNothingAndLogNothing) {
    // Disabled buttons take no clicks; the notification itself is refused as well.
    for (SetupControl role : kCommandControls)
        SendMessage(panel.window, WM_COMMAND, setupControlId(role),
                    reinterpret_cast<LPARAM>(control(role)));
    // Calls the sending function directly, past the buttons and the command handler, so the closed
    // port must be noticed here as well.
    panel.sendFramed("$PSRF108,01*");
    EXPECT_TRUE(log().empty());
    // A refused command must not leave the writer claimed, or the first command after opening
    // would be turned away as busy.
    EXPECT_EQ(panel.writer.busy.load(), 0);
}

// Leaves theEngine null for the whole test, so the panel's handlers must cope without an engine.
class PanelWithoutEngine : public PanelTest {
protected:
    void SetUp() override {
        withEngine = false;
        PanelTest::SetUp();
    }
};

TEST_F(PanelWithoutEngine, OpenCloseTakesTheClosePath) {
    // With no engine there is nothing to open, so the click logs a close and leaves the caption
    // and the command controls in their closed state.
    click(SetupControl::OpenClose);
    EXPECT_EQ(log(), (std::vector<std::string>{"GPS Close.."}));
    EXPECT_EQ(textOf(control(SetupControl::OpenClose)), "Open GPS");
    for (SetupControl role : kCommandControls) EXPECT_FALSE(enabled(role));
    // Gives a posted notice time to reach the frame, and an unexpected second one time to show up;
    // the comparison below demands the exact list.
    pumpKeepingQuitFor(50);
    if constexpr (kDesktop) {
        EXPECT_EQ(frame->notices, (std::vector<UINT>{WM_GPS_CLOSED}));
    } else {
        EXPECT_TRUE(frame->notices.empty());
    }
}

// Each program answers only its own ids: Open/Close is 10111 on the desktop and 10112 on
// Pocket PC, where 10111 is Scan; 10112 is Hot Start on the desktop.
TEST_F(PanelWithoutEngine, EachProgramAnswersOnlyItsOwnIds) {
    // Open/Close and other controls of the other program's column; here they name no control
    // or one that does nothing while closed (10112 is Hot Start on the desktop).
    const std::vector<int> foreign = kPocketPc ? std::vector<int>{10110, 10124, 10125, 10126}
                                               : std::vector<int>{10112, 10102, 10103, 10118};
    for (int id : foreign) SendMessage(panel.window, WM_COMMAND, id, 0);
    EXPECT_TRUE(log().empty());
    // The same message with the program's own id does act, which shows that the empty log above
    // came from the ids and not from a panel deaf to WM_COMMAND.
    SendMessage(panel.window, WM_COMMAND, setupControlId(SetupControl::OpenClose),
                reinterpret_cast<LPARAM>(control(SetupControl::OpenClose)));
    EXPECT_EQ(log(), (std::vector<std::string>{"GPS Close.."}));
}

// ---------------------------------------------------------------------------------------------
// Painting

class PanelShown : public PanelTest {
protected:
    // shown must be set before the base SetUp, which passes it to the frame. The panel is then
    // painted in full at once, because these tests read its pixels and would otherwise see
    // whatever was there before.
    void SetUp() override {
        shown = true;
        PanelTest::SetUp();
        ShowWindow(frame->window(), SW_SHOWNORMAL);
        UpdateWindow(frame->window());
        pumpKeepingQuitFor(300);
        RedrawWindow(panel.window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        pumpKeepingQuitFor(100);
    }
};

TEST_F(PanelShown, LabelsAreRightAlignedAndTheSeparatorIsOneGreyRow) {
    using setupui::pixelAt;
    const COLORREF grey = RGB(128, 128, 128);
    // Probes the first, a middle and the last column of the line (5, 100 and 234). The rows above
    // and below must not be grey, so the line is one pixel high.
    for (int x : {5, 100, kPanelWidth - 6}) {
        EXPECT_EQ(pixelAt(panel.window, x, 85), grey) << x;
        EXPECT_NE(pixelAt(panel.window, x, 84), grey) << x;
        EXPECT_NE(pixelAt(panel.window, x, 86), grey) << x;
    }
    // Columns 4 and 235 lie just outside the line's two ends.
    EXPECT_NE(pixelAt(panel.window, 4, 85), grey);
    EXPECT_NE(pixelAt(panel.window, kPanelWidth - 5, 85), grey);

    const COLORREF background = kPocketPc ? RGB(255, 255, 255) : GetSysColor(COLOR_BTNFACE);
    // Checked at a bare spot first, because the scan below takes every pixel that differs from
    // this colour for text.
    EXPECT_EQ(pixelAt(panel.window, 2, 60), background);
    // Each label's text ends at its rectangle's right edge and is clipped to the rectangle.
    for (const written::Label& label : written::kSetupLabels) {
        int rightmost = -1;
        bool outside = false;
        for (int y = label.rect.top; y < label.rect.bottom; ++y) {
            for (int x = label.rect.left; x < label.rect.right; ++x)
                if (pixelAt(panel.window, x, y) != background) rightmost = std::max(rightmost, x);
            // Right-aligned text that is too long would run out to the left, so the strip from the
            // panel's edge to the label must stay bare.
            for (int x = 0; x < label.rect.left; ++x)
                if (pixelAt(panel.window, x, y) != background) outside = true;
        }
        // The last text column may fall up to five columns short of the exclusive right edge,
        // which leaves room for the blank side of a glyph: with an edge at 75, column 70 still
        // passes and 69 does not.
        EXPECT_GT(rightmost, label.rect.right - 6) << label.text;
        EXPECT_FALSE(outside) << label.text;
    }
}

// The labels' texts in their places: the panel's pixels left of the lists and above the
// buttons hold the two labels and nothing else, as drawn here the long way in the panel's
// default font over its background.
TEST_F(PanelShown, LabelsReadAsWrittenInTheirPlaces) {
    constexpr int kWidth = 80, kHeight = 60;
    HDC dc = GetDC(panel.window);
    Surface shown(dc, kWidth, kHeight);
    BitBlt(shown.dc(), 0, 0, kWidth, kHeight, dc, 0, 0, SRCCOPY);
    Surface want(dc, kWidth, kHeight);
    // The context is released only after both surfaces have been made from it and the panel's
    // pixels copied.
    ReleaseDC(panel.window, dc);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // COLORREF keeps red in its lowest byte, so the face colour is taken apart and put together
    // again by rgbValue. White reads the same in either order.
    want.fill(kPocketPc ? 0xFFFFFFu : rgbValue(GetRValue(face), GetGValue(face), GetBValue(face)));
    // Without this, DrawText would fill the box behind the letters with the context's own
    // background colour.
    SetBkMode(want.dc(), TRANSPARENT);
    for (const written::Label& label : written::kSetupLabels) {
        RECT r = {label.rect.left, label.rect.top, label.rect.right, label.rect.bottom};
        DrawText(want.dc(), windowString(label.text).c_str(), -1, &r, DT_SINGLELINE | DT_RIGHT);
    }
    // Compares the whole area, so a stray mark outside the labels counts as well as a wrong
    // letter.
    const Box wrong = differences(shown.read(), want.read(), 0, 0, kWidth, kHeight);
    EXPECT_TRUE(wrong.empty()) << wrong.count << " pixels differ in (" << wrong.left << ","
                               << wrong.top << ")-(" << wrong.right << "," << wrong.bottom << ")";
}

// What a window shows in its client area now, read back from the screen in one copy.
std::vector<std::uint32_t> clientPixels(HWND window) {
    RECT client = {};
    GetClientRect(window, &client);
    const int width = client.right, height = client.bottom;
    HDC screen = GetDC(window);
    std::vector<std::uint32_t> pixels;
    {
        winui::DibSection copy(screen, width, height);
        copy.copyFrom(screen, 0, 0);
        pixels.assign(copy.bits(), copy.bits() + width * height);
    }
    ReleaseDC(window, screen);
    return pixels;
}

// Lines logged while the list is on the screen are painted, not just stored: what the list
// shows after they streamed in is what it shows when painted afresh.
TEST_F(PanelShown, TheLogShowsTheLinesItHoldsAfterTheyStreamedIn) {
    HWND list = control(SetupControl::Log);
    // This port is never opened; lines are handed straight to onLine from another thread, while
    // this one owns the list and serves its messages.
    NmeaPort port;
    port.logWindow = list;
    std::atomic<bool> finished{false};
    std::thread reader([&] {
        for (int i = 0; i < 150; ++i) {
            char body[96];
            // The running number makes each of the 150 lines different, so a row left unpainted
            // after scrolling cannot pass for the right one.
            std::snprintf(body, sizeof body, "GPGSA,A,3,04,05,09,12,,,,,,,,,2.5,%d,2.1", i);
            const std::string line = framed(body);
            port.onLine(line.c_str(), static_cast<int>(line.size()));
            if (i % 10 == 0) Sleep(15);  // several batches, as when lines stream
        }
        finished = true;
    });
    // finished is tested before logPending: the pending state can be clear between two batches,
    // and it is final only once no more lines can come.
    const bool applied = pumpKeepingQuit([&] { return finished.load() && !port.logPending(); });
    // Joined before the assertion, because a fatal failure returns at once and destroying a thread
    // that is still joinable ends the process.
    reader.join();
    ASSERT_TRUE(applied);
    pumpKeepingQuitFor(100);
    // 150 lines went in and the list keeps 101.
    ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 101);
    // The view must have followed the new lines instead of staying at the top.
    EXPECT_GT(SendMessage(list, LB_GETTOPINDEX, 0, 0), 50);
    // Taken before the list is invalidated; afterwards a missed repaint could no longer be seen.
    const std::vector<std::uint32_t> shown = clientPixels(list);
    // Lines of dark text are on the screen, not a list left blank ...
    long dark = 0;
    // A pixel counts as dark when its red, green and blue are all below 0x80.
    for (std::uint32_t p : shown) dark += (p & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && ((p >> 16) & 0xFF) < 0x80;
    EXPECT_GT(dark, 200);
    // ... and they are those a fresh paint shows.
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    pumpKeepingQuitFor(100);
    const std::vector<std::uint32_t> fresh = clientPixels(list);
    ASSERT_EQ(shown.size(), fresh.size());
    ASSERT_FALSE(shown.empty());
    long stale = 0;
    // Each comparison adds 1 for a pixel that differs and 0 for one that matches.
    for (std::size_t i = 0; i < shown.size(); ++i) stale += shown[i] != fresh[i];
    EXPECT_EQ(stale, 0) << "pixels of the list not repainted after the lines came in";
}

// ---------------------------------------------------------------------------------------------
// On the test bed: opening, closing and the receiver commands

class PanelOnBed : public PanelTest {
protected:
    // Without the bed the macro leaves SetUp here, before any window or engine is made. The reset
    // clears port settings that an earlier test made on the simulator.
    void SetUp() override {
        SKIP_WITHOUT_BED();
        ASSERT_TRUE(SimControl::reset());
        PanelTest::SetUp();
    }
    static constexpr int kReceiverPort = 4;
    static std::string receiverName() { return "COM" + std::to_string(kReceiverPort); }

    // Opens through the button at 4800, the rate selected after creation. What the receiver has
    // got so far is then cleared, so later comparisons see only the bytes of the command under
    // test.
    void openOnReceiver() {
        ASSERT_TRUE(SimControl::commandOk("port " + receiverName() + " scenario rate=4800"));
        selectPort(kReceiverPort);
        click(SetupControl::OpenClose);
        ASSERT_TRUE(theEngine->isOpen());
        ASSERT_TRUE(SimControl::clearReceived(receiverName()));
    }
    // What the receiver got, once `bytes` have arrived and nothing more came for a while.
    std::string receivedSettled(std::size_t bytes) {
        EXPECT_TRUE(SimControl::waitForReceivedBytes(receiverName(), bytes));
        // The wait serves messages instead of sleeping, since a command's completion logs through
        // this thread.
        pumpKeepingQuitFor(300);
        return SimControl::received(receiverName());
    }
    // busy can clear only while this thread serves messages, so a plain sleep would never see it
    // happen. False means it was still busy after ten seconds.
    bool writerFree() {
        return pumpKeepingQuit([&] { return panel.writer.busy.load() == 0; }, 10000);
    }
    static long indexOf(const std::vector<std::string>& lines, const std::string& line, long from = 0) {
        for (long i = from; i < static_cast<long>(lines.size()); ++i)
            if (lines[static_cast<size_t>(i)] == line) return i;
        // A missing line gives -1, which also fails the callers' checks that one line comes after
        // another.
        return -1;
    }
    static long countOf(const std::vector<std::string>& lines, const std::string& line) {
        return static_cast<long>(std::count(lines.begin(), lines.end(), line));
    }
};

TEST_F(PanelOnBed, OpenAttachesTheLogAndSwitchesTheControls) {
    openOnReceiver();
    EXPECT_EQ(textOf(control(SetupControl::OpenClose)), "Close GPS");
    EXPECT_EQ(log().front(), "GPS Open...");
    for (SetupControl role : kCommandControls) EXPECT_TRUE(enabled(role));
    EXPECT_FALSE(enabled(SetupControl::Scan));
    EXPECT_TRUE(enabled(SetupControl::OpenClose));
    ASSERT_NE(theEngine->port(), nullptr);
    // From here on the port's own lines go to the same list box as the panel's entries.
    EXPECT_EQ(theEngine->port()->logWindow.load(), control(SetupControl::Log));
    // The receiver's sentences follow in the same list.
    ASSERT_TRUE(pumpKeepingQuit([&] {
        std::vector<std::string> l = log();
        // rfind with position 0 looks at the start only, so this asks whether the line begins with
        // "$GP".
        return std::any_of(l.begin(), l.end(), [](const std::string& s) { return s.rfind("$GP", 0) == 0; });
    }));
    pumpKeepingQuitFor(50);
    if constexpr (kDesktop) {
        EXPECT_EQ(frame->notices, (std::vector<UINT>{WM_GPS_OPENED}));
    } else {
        EXPECT_TRUE(frame->notices.empty());
    }
}

TEST_F(PanelOnBed, OpenThenCloseLogsBothAndRestoresTheCaption) {
    openOnReceiver();
    click(SetupControl::OpenClose);
    EXPECT_FALSE(theEngine->isOpen());
    EXPECT_EQ(textOf(control(SetupControl::OpenClose)), "Open GPS");
    const std::vector<std::string> l = log();
    EXPECT_EQ(l.front(), "GPS Open...");
    // The close entry is the last one: no sentence from the port may be logged after it.
    EXPECT_EQ(l.back(), "GPS Close..");
    for (SetupControl role : kCommandControls) EXPECT_FALSE(enabled(role));
    EXPECT_TRUE(enabled(SetupControl::Scan));
    pumpKeepingQuitFor(50);
    if constexpr (kDesktop) {
        EXPECT_EQ(frame->notices, (std::vector<UINT>{WM_GPS_OPENED, WM_GPS_CLOSED}));
    }
}

TEST_F(PanelOnBed, HotStartSendsFortyThreeFramedBytesAndLogsDoneAfterTheCommand) {
    openOnReceiver();
    click(SetupControl::HotStart);
    // The log shows the command up to the star, while the line carries the checksum too. Two bytes
    // of line ending in front, 39 of sentence and two behind make 43.
    const std::string expected = "\r\n$PSRF104,0,0,0,96000,237759,922,12,1*2B\r\n";
    ASSERT_EQ(expected.size(), 43u);
    EXPECT_EQ(receivedSettled(expected.size()), expected);
    ASSERT_TRUE(writerFree());
    const std::vector<std::string> l = log();
    const long command = indexOf(l, "$PSRF104,0,0,0,96000,237759,922,12,1*");
    ASSERT_GE(command, 0);
    // The search starts at the command, so a completion line logged before it would not count.
    EXPECT_GT(indexOf(l, "           ...Done", command), command);
    EXPECT_EQ(countOf(l, "           ...Done"), 1);
}

TEST_F(PanelOnBed, PowerSaveAndSbasSendTheirStatesTrailedOrFramed) {
    openOnReceiver();
    struct Step {
        SetupControl box;
        const char* text;
        const char* bytes;
        // The state of the box after the click. The box toggles before the command is chosen, so
        // the command carries the new state.
        LRESULT checkAfter;
    };
    // The order matters: each click flips its box, and both start unchecked. Power save goes out
    // with a line ending behind it only, SBAS with one in front as well. The checksum is the XOR
    // of the characters between $ and *, so "01" and "00" in the SBAS commands give 03 and 02.
    const Step steps[] = {
        {SetupControl::PowerSave, "$PSRF107,0,400,1000*", "$PSRF107,0,400,1000*08\r\n", BST_CHECKED},
        {SetupControl::PowerSave, "$PSRF107,0,1000,1000*", "$PSRF107,0,1000,1000*3D\r\n", BST_UNCHECKED},
        {SetupControl::Sbas, "$PSRF108,01*", "\r\n$PSRF108,01*03\r\n", BST_CHECKED},
        {SetupControl::Sbas, "$PSRF108,00*", "\r\n$PSRF108,00*02\r\n", BST_UNCHECKED},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        ASSERT_TRUE(SimControl::clearReceived(receiverName()));
        click(step.box);
        EXPECT_EQ(SendMessage(control(step.box), BM_GETCHECK, 0, 0), step.checkAfter);
        EXPECT_EQ(receivedSettled(std::string(step.bytes).size()), step.bytes);
        // The next click would be dropped if the writer were still busy with this command.
        ASSERT_TRUE(writerFree());
        const std::vector<std::string> l = log();
        const long command = indexOf(l, step.text);
        ASSERT_GE(command, 0);
        EXPECT_GT(indexOf(l, "           ...Done", command), command);
    }
}

TEST_F(PanelOnBed, ASecondQuickClickWhileBusySendsNothingAndLogsNothing) {
    openOnReceiver();
    // No messages are served between the two clicks, so the first command's completion (which
    // logs through this thread) cannot have freed the writer yet.
    click(SetupControl::ColdStart);
    // The click has claimed the writer by the time it returns, before any completion can be
    // handled.
    ASSERT_EQ(panel.writer.busy.load(), 1);
    click(SetupControl::ColdStart);
    click(SetupControl::WarmStart);
    const std::string expected = "\r\n$PSRF104,0,0,0,96000,237759,922,12,4*2E\r\n";
    ASSERT_TRUE(writerFree());
    // Only the first command's bytes arrive: the two refused clicks are dropped, not queued until
    // the writer is free.
    EXPECT_EQ(receivedSettled(expected.size()), expected);
    const std::vector<std::string> l = log();
    EXPECT_EQ(countOf(l, "$PSRF104,0,0,0,96000,237759,922,12,4*"), 1);
    EXPECT_EQ(countOf(l, "$PSRF104,0,0,0,96000,237759,922,12,2*"), 0);
    EXPECT_EQ(countOf(l, "           ...Done"), 1);
    // Free again: the next command goes out.
    ASSERT_TRUE(SimControl::clearReceived(receiverName()));
    click(SetupControl::WarmStart);
    EXPECT_EQ(receivedSettled(43), "\r\n$PSRF104,0,0,0,96000,237759,922,12,2*28\r\n");
}

// A write the receiver holds, and sentences that come while it waits: when it is released,
// "...Done" is listed after every sentence received before it, as it happened.
TEST_F(PanelOnBed, DoneIsListedAfterTheSentencesReceivedBeforeIt) {
    ASSERT_TRUE(SimControl::commandOk("port " + receiverName() + " silent rate=4800"));
    selectPort(kReceiverPort);
    click(SetupControl::OpenClose);
    ASSERT_TRUE(theEngine->isOpen());
    pumpKeepingQuitFor(100);
    ASSERT_TRUE(SimControl::commandOk("hold " + receiverName()));
    click(SetupControl::HotStart);
    const char* const sentences[] = {
        "GPGGA,081501.000,2502.2063,N,12133.1177,E,1,05,1.6,12.9,M,15.0,M,,0000",
        "GPGGA,081502.000,2502.2063,N,12133.1177,E,1,05,1.6,12.9,M,15.0,M,,0000",
        "GPGGA,081503.000,2502.2063,N,12133.1177,E,1,05,1.6,12.9,M,15.0,M,,0000",
    };
    std::string bytes;
    for (const char* sentence : sentences) bytes += framed(sentence, "\r\n");
    // This thread serves nothing from here until the write is over: the sentences wait in the
    // port's hand-over, as they do whenever the list's thread has not come round to them yet.
    const long before = theEngine->port()->linesLogged();
    ASSERT_TRUE(SimControl::feed(receiverName(), bytes));
    const DWORD start = GetTickCount();
    while (theEngine->port()->linesLogged() < before + 3 && GetTickCount() - start < 5000) Sleep(5);
    ASSERT_EQ(theEngine->port()->linesLogged(), before + 3);
    ASSERT_TRUE(SimControl::commandOk("release " + receiverName()));
    // The writer's report of the write waits for this thread.
    ASSERT_TRUE(winui::waitForSendToThisThread());
    ASSERT_TRUE(writerFree());
    pumpKeepingQuitFor(200);

    const std::vector<std::string> l = log();
    const long command = indexOf(l, "$PSRF104,0,0,0,96000,237759,922,12,1*");
    ASSERT_GE(command, 0);
    const long done = indexOf(l, "           ...Done", command);
    ASSERT_GT(done, command);
    for (const char* sentence : sentences) {
        const long at = indexOf(l, std::string("$") + sentence, command);
        EXPECT_GT(at, command) << sentence;
        EXPECT_LT(at, done) << sentence << " is listed after ...Done";
    }
}

// Opening or closing waits for the reader and serves the messages other threads send
// meanwhile. An Open/Close click sent then, and a receiver command, must not run inside the
// close: the click waits its turn, the command is dropped, and the caption, the port and the
// log agree afterwards.
TEST_F(PanelOnBed, ClicksSentWhileTheReceiverClosesWaitTheirTurn) {
    openOnReceiver();
    pumpKeepingQuitFor(300);
    HWND openClose = control(SetupControl::OpenClose);
    HWND hotStart = control(SetupControl::HotStart);
    setupui::DialogWatcher failure(GetCurrentThreadId(), "Orbisk", [](HWND box) {
        PostMessage(box, WM_COMMAND, IDOK, 0);
        return true;
    }, 8000);
    // Both sends wait for this thread, in this order: the close is served first, and the
    // others find it under way.
    std::atomic<int> sendsDone{0};
    std::thread closer([&] {
        SendMessage(openClose, BM_CLICK, 0, 0);
        ++sendsDone;
    });
    EXPECT_TRUE(winui::waitForSendToThisThread());
    std::thread others([&] {
        SendMessage(openClose, BM_CLICK, 0, 0);
        SendMessage(hotStart, BM_CLICK, 0, 0);
        ++sendsDone;
    });
    Sleep(100);
    EXPECT_TRUE(pumpKeepingQuit([&] { return sendsDone == 2 && theEngine->isOpen() != 0; }, 15000));
    closer.join();
    others.join();
    pumpKeepingQuitFor(300);

    EXPECT_EQ(failure.dialog(), nullptr) << "an open ran inside the close";
    EXPECT_TRUE(theEngine->isOpen());
    EXPECT_EQ(textOf(openClose), "Close GPS");
    const std::vector<std::string> l = log();
    const long closed = indexOf(l, "GPS Close..");
    ASSERT_GE(closed, 0);
    EXPECT_GT(indexOf(l, "GPS Open...", closed), closed);
    EXPECT_EQ(countOf(l, "$PSRF104,0,0,0,96000,237759,922,12,1*"), 0);
    EXPECT_EQ(SimControl::received(receiverName()), "");
    // Held open (the Pocket PC layer holds the device twice: a second handle waits on a silent line).
    EXPECT_NE(SimControl::status(receiverName(), "open"), "0");
}

TEST_F(PanelOnBed, OpeningAnAbsentPortShowsTheMessageBoxAndStaysClosed) {
    ASSERT_TRUE(SimControl::commandOk("port COM6 absent"));
    selectPort(6);
    std::string text, title;
    // The message box runs its own loop inside the click below, so the watcher has to be in place
    // before it. Its thread finds the box by caption, reads it and posts the OK that lets the
    // click return.
    setupui::DialogWatcher box(GetCurrentThreadId(), "Orbisk", [&](HWND window) {
        text = setupui::messageBoxText(window);
        title = textOf(window);
        PostMessage(window, WM_COMMAND, IDOK, 0);
        return true;
    });
    click(SetupControl::OpenClose);  // returns once the box is dismissed
    // The strings are written on the watcher's thread, so they are read only after it has
    // finished.
    ASSERT_TRUE(box.finish());
    EXPECT_EQ(text, "Can not open COMPORT.");
    EXPECT_EQ(title, "Orbisk");
    EXPECT_FALSE(theEngine->isOpen());
    EXPECT_EQ(theEngine->port(), nullptr);
    EXPECT_EQ(textOf(control(SetupControl::OpenClose)), "Open GPS");
    EXPECT_TRUE(log().empty());
    EXPECT_TRUE(enabled(SetupControl::Scan));
    for (SetupControl role : kCommandControls) EXPECT_FALSE(enabled(role));
    pumpKeepingQuitFor(50);
    if constexpr (kDesktop) {
        // A failed open tells the desktop frame that the port is closed, though it was never open.
        EXPECT_EQ(frame->notices, (std::vector<UINT>{WM_GPS_CLOSED}));
    } else {
        EXPECT_TRUE(frame->notices.empty());
    }
}

TEST_F(PanelOnBed, OpenUsesTheSelectedBitRate) {
    ASSERT_TRUE(SimControl::commandOk("port " + receiverName() + " scenario rate=9600"));
    selectPort(kReceiverPort);
    SendMessage(control(SetupControl::BaudList), CB_SETCURSEL, 3, 0);  // 9600
    click(SetupControl::OpenClose);
    ASSERT_TRUE(theEngine->isOpen());
    // Asks the simulator which rate the port was set to; readable sentences in the log below
    // confirm it from the panel's side.
    EXPECT_TRUE(pumpKeepingQuit(
        [&] { return SimControl::status(receiverName(), "line") == "9600"; }, 5000));
    EXPECT_TRUE(pumpKeepingQuit([&] {
        std::vector<std::string> l = log();
        return std::any_of(l.begin(), l.end(), [](const std::string& s) { return s.rfind("$GP", 0) == 0; });
    }));
}

long committedPrivateKiB() { return static_cast<long>(winui::committedPrivateBytes() / 1024); }

// Open and Close add entries of their own; with lines streaming between them or none at all,
// the list never holds more than 101 entries, the newest at the end. ORBISK_LOG_CYCLES sets
// how many cycles (the memory figures of a long run are printed).
TEST_F(PanelOnBed, OpenCloseCyclesKeepTheLogAt101EntriesAtMost) {
    const char* asked = std::getenv("ORBISK_LOG_CYCLES");
    // The list must fill up for the final check to hold. Open and Close add two entries a cycle,
    // so even without sentences 51 cycles make 102, more than the list keeps.
    const int cycles = asked ? std::atoi(asked) : 160;
    selectPort(kReceiverPort);
    SendMessage(control(SetupControl::BaudList), CB_SETCURSEL, 8, 0);  // 115200
    HWND list = control(SetupControl::Log);
    long startKiB = 0, largest = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE(cycle);
        // Every other cycle the receiver is silent, so only Open and Close are logged.
        const bool streaming = cycle % 2 == 0;
        // The port's source is switched while the engine has it closed, so each open meets the new
        // one.
        ASSERT_TRUE(SimControl::commandOk("port " + receiverName() +
                                          (streaming ? " scenario rate=115200 fast" : " silent")));
        click(SetupControl::OpenClose);
        ASSERT_TRUE(theEngine->isOpen());
        if (streaming) {
            NmeaPort* port = theEngine->port();
            // Waits for at least one logged line, so that the close happens while sentences are
            // streaming.
            ASSERT_TRUE(pumpKeepingQuit([&] { return port->linesLogged() > 0; }, 5000));
        }
        click(SetupControl::OpenClose);
        ASSERT_FALSE(theEngine->isOpen());
        const long count = static_cast<long>(SendMessage(list, LB_GETCOUNT, 0, 0));
        largest = std::max(largest, count);
        ASSERT_LE(count, 101);
        // By now one streaming and one silent cycle have run, so memory that is allocated once on
        // first use is already in the starting figure.
        if (cycle == 1) startKiB = committedPrivateKiB();
    }
    const std::vector<std::string> l = log();
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back(), "GPS Close..");
    // The limit must actually have been reached, or the check in the loop would have proved
    // nothing.
    EXPECT_EQ(largest, 101);
    std::printf("%d open/close cycles: at most %ld entries; private memory %ld KiB after 2 cycles, "
                "%ld KiB at the end\n",
                cycles, largest, startKiB, committedPrivateKiB());
}

}  // namespace
