/*
 * Drives the setup panel's controller with clicks and checks what it does to its view and to the
 * receiver. One Recorder plays both sides and writes their calls into a single sequence, so the
 * tests can compare order across the two. Queries such as selectedIndex, engineOpen and writerBusy
 * are answered from plain fields and not recorded, so an expected list holds effects only. A test
 * sets those fields, clicks, and takes the calls; a started writer stays busy until it is stopped
 * or the test clears the flag.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/setup_controller.h"

namespace {

using Calls = std::vector<std::string>;

// These short names appear in the expected enable and disable calls, so changing one means
// changing the lists below as well.
const char* roleName(SetupControl role) {
    switch (role) {
        case SetupControl::PortList: return "ports";
        case SetupControl::BaudList: return "rates";
        case SetupControl::Scan: return "scan";
        case SetupControl::OpenClose: return "open";
        case SetupControl::HotStart: return "hot";
        case SetupControl::ColdStart: return "cold";
        case SetupControl::WarmStart: return "warm";
        case SetupControl::PowerSave: return "power";
        case SetupControl::Sbas: return "sbas";
        case SetupControl::Log: return "log";
    }
    return "?";
}

std::string narrow(const PortNameChar* name) {
    std::string s;
    for (; *name; ++name) s.push_back(static_cast<char>(*name));
    return s;
}

// Records every call of the panel's view and of the receiver side, in one sequence.
struct Recorder : SetupView, SetupReceiver {
    Calls calls;
    std::vector<std::string> log;

    // view state
    long portSelection = 0;
    // Index into the rate list: 2 gives 4800, 3 gives 9600 and 5 gives 19200 in the tests below.
    long baudSelection = 2;
    // What runScan reports as the port found, as a zero-based list index; -1 means no find.
    std::int32_t scanAnswer = -1;
    std::int32_t scanBaud = 0;

    // receiver state
    bool engine = true;
    bool open = false;
    // The controller takes 1 as newly opened, 0 as already open and -1 as failed. Only 1 makes the
    // recorder's engine open.
    std::int32_t openAnswer = 1;
    bool busy = false;
    CommandComposer buffer;
    std::string sent;

    void setOpenCloseCaption(const char* text) override { calls.push_back(std::string("caption ") + text); }
    void appendLog(const char* text) override {
        calls.push_back(std::string("log ") + text);
        log.push_back(text);
    }
    void enableControl(SetupControl role, bool enabled) override {
        calls.push_back(std::string(enabled ? "enable " : "disable ") + roleName(role));
    }
    void showOpenFailure() override { calls.push_back("message box"); }
    void notifyFrame(FrameNotice notice) override {
        calls.push_back(notice == FrameNotice::Opened ? "post opened" : "post closed");
    }
    long selectedIndex(SetupControl list) override {
        return list == SetupControl::PortList ? portSelection : baudSelection;
    }
    // Takes the entry from portListText, the program's own list, so the port names in the expected
    // calls are the ones the panel would offer. An index without an entry returns false.
    bool portListEntry(long index, PortNameChar (&name)[kListTextCapacity]) override {
        char text[kListTextCapacity];
        if (!portListText(static_cast<int>(index), text)) return false;
        for (int i = 0; i < kListTextCapacity; ++i) name[i] = static_cast<PortNameChar>(text[i]);
        return true;
    }
    void selectPort(long index) override {
        calls.push_back("select port " + std::to_string(index));
        portSelection = index;
    }
    // The result goes both ways: the value handed in is recorded first, which shows that the
    // controller starts it at -1, and then the answer replaces it.
    void runScan(std::int32_t* result, std::int32_t baudRate) override {
        calls.push_back("scan at " + std::to_string(baudRate) + " from " + std::to_string(*result));
        scanBaud = baudRate;
        *result = scanAnswer;
    }

    bool engineAvailable() override { return engine; }
    bool engineOpen() override { return open; }
    std::int32_t openEngine(const PortNameChar* portName, std::int32_t baudRate) override {
        calls.push_back("engine open " + narrow(portName) + " " + std::to_string(baudRate));
        if (openAnswer == 1) open = true;
        return openAnswer;
    }
    void closeEngine() override {
        calls.push_back("engine close");
        open = false;
    }
    void attachLogToPort() override { calls.push_back("attach log"); }
    bool writerBusy() override { return busy; }
    CommandComposer& commandBuffer() override { return buffer; }
    // Copies the command out at once, by length, so a test can compare its exact bytes. Busy stays
    // set, as no real writer runs here to finish the job.
    void startWriter() override {
        calls.push_back("writer start");
        sent = std::string(buffer.buffer, buffer.length);
        busy = true;
    }
    void stopWriter() override {
        calls.push_back("writer stop");
        busy = false;
    }

    Calls take() {
        Calls c;
        c.swap(calls);
        return c;
    }
};

// The recorder is declared before the panel because the panel is constructed from it, and members
// are built in order of declaration.
struct Controller : ::testing::Test {
    Recorder r;
    SetupController panel{r, r};

    // Sets the open state directly and drops earlier calls, so a test starts with an open receiver
    // and an empty record. It does not go through the controller, unlike panel.openReceiver.
    void openReceiver() {
        r.open = true;
        r.take();
    }
    void click(SetupControl role, bool checked = false) { panel.onCommand(role, checked); }
};

// Scan is switched opposite to the other five: it is enabled only while the receiver is closed.
// The order of the entries is compared too.
const Calls kClosedEnabling = {"disable power", "disable sbas", "disable hot", "disable cold",
                               "disable warm",  "enable scan"};
const Calls kOpenEnabling = {"enable power", "enable sbas", "enable hot", "enable cold",
                             "enable warm",  "disable scan"};

Calls concat(Calls a, const Calls& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(Controller, CreationLeavesOnlyScanAmongTheSwitchedControlsEnabled) {
    panel.onCreate();
    EXPECT_EQ(r.take(), kClosedEnabling);
}

// The open flag is set on purpose: a missing engine must count as closed whatever engineOpen would
// say.
TEST_F(Controller, WithoutEngineNothingButScanIsEverEnabled) {
    r.engine = false;
    r.open = true;  // would be asked only with an engine
    panel.updateEnabling();
    EXPECT_EQ(r.take(), kClosedEnabling);
}

// List index 3 is COM4 and rate index 3 is 9600. The log is attached right after the engine opens,
// before the caption changes, and the enabling is refreshed last. The caption names what the next
// click will do.
TEST_F(Controller, OpeningTakesTheSelectedPortAndRateAndAttachesTheLog) {
    r.portSelection = 3;
    r.baudSelection = 3;
    click(SetupControl::OpenClose);
    Calls expected = {"engine open COM4: 9600", "attach log", "caption Close GPS", "log GPS Open..."};
    if constexpr (kDesktop) expected.push_back("post opened");
    EXPECT_EQ(r.take(), concat(expected, kOpenEnabling));
}

// An index of -1 means nothing is selected. Called directly, openReceiver only opens and attaches;
// the caption, log entry, notice and enabling belong to the click.
TEST_F(Controller, WithoutSelectionsTheFirstPortAnd4800AreUsed) {
    r.portSelection = -1;
    r.baudSelection = -1;
    EXPECT_TRUE(panel.openReceiver());
    EXPECT_EQ(r.take(), (Calls{"engine open COM1: 4800", "attach log"}));
}

// An answer of 0 is a success for the caller, but the log is attached only when this call opened
// the engine.
TEST_F(Controller, EngineAlreadyOpenCountsAsOpenedWithoutAttaching) {
    r.openAnswer = 0;
    EXPECT_TRUE(panel.openReceiver());
    EXPECT_EQ(r.take(), (Calls{"engine open COM1: 4800"}));
}

// The desktop frame is still told "closed" after a failed open, and the enabling is refreshed as
// for a closed receiver.
TEST_F(Controller, FailedOpenShowsTheMessageBoxAndStaysClosed) {
    r.openAnswer = -1;
    click(SetupControl::OpenClose);
    Calls expected = {"engine open COM1: 4800", "message box"};
    if constexpr (kDesktop) expected.push_back("post closed");
    // No caption change, no log entry, and the engine is not closed here.
    EXPECT_EQ(r.take(), concat(expected, kClosedEnabling));
}

// The writer is stopped before the engine closes, so no command is still being written when the
// port goes away.
TEST_F(Controller, ClosingClosesTheEngineStopsTheWriterAndLogs) {
    openReceiver();
    click(SetupControl::OpenClose);
    Calls expected = {"writer stop", "engine close", "caption Open GPS", "log GPS Close.."};
    if constexpr (kDesktop) expected.push_back("post closed");
    EXPECT_EQ(r.take(), concat(expected, kClosedEnabling));
}

// With no engine there is nothing to close, so "engine close" is absent while the rest of the
// close path still runs. A direct openReceiver reports failure.
TEST_F(Controller, WithoutEngineOpenCloseTakesTheClosePath) {
    r.engine = false;
    click(SetupControl::OpenClose);
    Calls expected = {"writer stop", "caption Open GPS", "log GPS Close.."};
    if constexpr (kDesktop) expected.push_back("post closed");
    EXPECT_EQ(r.take(), concat(expected, kClosedEnabling));
    EXPECT_FALSE(panel.openReceiver());
}

TEST_F(Controller, OpenThenCloseLogsBothEntries) {
    click(SetupControl::OpenClose);
    click(SetupControl::OpenClose);
    EXPECT_EQ(r.log, (std::vector<std::string>{"GPS Open...", "GPS Close.."}));
}

// One click and its two results: the text as logged, ending in the asterisk, and the bytes as
// sent, with checksum and line ends. The checked state picks between the two commands of PowerSave
// and Sbas.
struct CommandCase {
    SetupControl role;
    bool checked;
    const char* text;
    const char* bytes;
};

class ControllerCommand : public Controller, public ::testing::WithParamInterface<CommandCase> {};

// The whole call list is compared: the log entry comes before the writer starts, and a command
// changes neither caption nor enabling.
TEST_P(ControllerCommand, LogsTheTextAndWritesItWithChecksumAndLineEnds) {
    openReceiver();
    click(GetParam().role, GetParam().checked);
    EXPECT_EQ(r.take(), (Calls{std::string("log ") + GetParam().text, "writer start"}));
    EXPECT_EQ(r.sent, GetParam().bytes);
}

// The two digits after the asterisk are the exclusive-or of the characters between "$" and "*", in
// hex: the last digit changing from 1 to 4 turns 2B into 2E. The PowerSave commands have a line
// end only behind them; the others have one in front as well.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, ControllerCommand,
    ::testing::Values(
        CommandCase{SetupControl::HotStart, false, "$PSRF104,0,0,0,96000,237759,922,12,1*",
                    "\r\n$PSRF104,0,0,0,96000,237759,922,12,1*2B\r\n"},
        CommandCase{SetupControl::ColdStart, false, "$PSRF104,0,0,0,96000,237759,922,12,4*",
                    "\r\n$PSRF104,0,0,0,96000,237759,922,12,4*2E\r\n"},
        CommandCase{SetupControl::WarmStart, false, "$PSRF104,0,0,0,96000,237759,922,12,2*",
                    "\r\n$PSRF104,0,0,0,96000,237759,922,12,2*28\r\n"},
        CommandCase{SetupControl::PowerSave, true, "$PSRF107,0,400,1000*",
                    "$PSRF107,0,400,1000*08\r\n"},
        CommandCase{SetupControl::PowerSave, false, "$PSRF107,0,1000,1000*",
                    "$PSRF107,0,1000,1000*3D\r\n"},
        CommandCase{SetupControl::Sbas, true, "$PSRF108,01*", "\r\n$PSRF108,01*03\r\n"},
        CommandCase{SetupControl::Sbas, false, "$PSRF108,00*", "\r\n$PSRF108,00*02\r\n"}));

// The logged text has 37 characters; two checksum digits and a line end on each side, two bytes
// apiece, make 43.
TEST_F(Controller, HotStartIsFortyThreeBytes) {
    openReceiver();
    click(SetupControl::HotStart);
    EXPECT_EQ(r.sent.size(), 43u);
}

// Each of the three conditions alone must block a command before it is logged. The direct
// sendTrailed and sendFramed calls show that the check also holds without a click. As take does
// not clear the log, the last line covers the whole test.
TEST_F(Controller, CommandsWhileBusyClosedOrWithoutEngineLeaveNoTrace) {
    openReceiver();
    r.busy = true;
    click(SetupControl::ColdStart);
    click(SetupControl::Sbas, true);
    EXPECT_TRUE(r.take().empty());

    r.busy = false;
    r.open = false;
    click(SetupControl::HotStart);
    panel.sendTrailed("$PSRF107,0,400,1000*");
    EXPECT_TRUE(r.take().empty());

    r.engine = false;
    r.open = true;
    panel.sendFramed("$PSRF108,01*");
    EXPECT_TRUE(r.take().empty());
    EXPECT_TRUE(r.log.empty());
}

// The first click leaves the writer busy, so the second is dropped, not queued for later.
TEST_F(Controller, TwoQuickClicksSendOnlyTheFirst) {
    openReceiver();
    click(SetupControl::ColdStart);
    click(SetupControl::ColdStart);
    EXPECT_EQ(r.take(), (Calls{"log $PSRF104,0,0,0,96000,237759,922,12,4*", "writer start"}));
}

// onCommandDone has to stop the writer: that clears busy here, and without it the warm start would
// be dropped. The done entry is indented by eleven spaces in the log.
TEST_F(Controller, CompletionLogsDoneAndFreesTheWriterForTheNextCommand) {
    openReceiver();
    click(SetupControl::HotStart);
    panel.onCommandDone();
    click(SetupControl::WarmStart);
    EXPECT_EQ(r.log, (std::vector<std::string>{"$PSRF104,0,0,0,96000,237759,922,12,1*",
                                               "           ...Done",
                                               "$PSRF104,0,0,0,96000,237759,922,12,2*"}));
    EXPECT_EQ(std::string(kDoneEntry).find_first_not_of(' '), 11u);
}

TEST_F(Controller, ListsAndTheLogSendNothing) {
    openReceiver();
    for (SetupControl role : {SetupControl::PortList, SetupControl::BaudList, SetupControl::Log})
        click(role, true);
    EXPECT_TRUE(r.take().empty());
}

// Rate index 5 is 19200. The find is already a list index, so 3 selects COM4 without conversion.
TEST_F(Controller, ScanRunsAtTheSelectedRateAndSelectsThePortFound) {
    r.baudSelection = 5;
    r.scanAnswer = 3;
    click(SetupControl::Scan);
    EXPECT_EQ(r.take(), (Calls{"scan at 19200 from -1", "select port 3"}));
}

TEST_F(Controller, ScanWithoutFindKeepsTheSelection) {
    r.portSelection = 4;
    r.baudSelection = -1;
    click(SetupControl::Scan);
    EXPECT_EQ(r.take(), (Calls{"scan at 4800 from -1"}));
    EXPECT_EQ(r.portSelection, 4);
}

// An index equal to the list's length is one past its last entry, so a find is selected only when
// it lies below that count.
TEST_F(Controller, AFindBeyondThePortListLeavesTheSelection) {
    r.portSelection = 1;
    r.scanAnswer = kPortListCount;  // COM11, which only the Pocket PC scan reaches
    click(SetupControl::Scan);
    EXPECT_EQ(r.take(), (Calls{"scan at 4800 from -1"}));
}

// The stop is asked for even though no command was sent, so it does not depend on the busy state.
// The engine is not closed here.
TEST_F(Controller, DestroyStopsTheWriter) {
    panel.onDestroy();
    EXPECT_EQ(r.take(), (Calls{"writer stop"}));
}

}  // namespace
