/*
 * Runs a port scan step by step against a simulated bed of ports and compares the exact order of
 * probe and screen calls. The same Bed is passed as both probe and screen, so the two kinds of
 * call land in a single sequence. Each step handles one port and schedules its successor; one
 * further step completes the scan. Nothing runs on a real timer: a test calls step itself, or
 * runToEnd does so for each scheduled step.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "setup/scan_sequence.h"

namespace {

using Calls = std::vector<std::string>;

// Absent fails to open; the other three open and differ only in how the wait ends: timed out,
// signalled or failed.
enum class Port { Absent, Silent, Talking, WaitFails };

// A bed of ports (COM number to behaviour; unlisted ports are absent) and a recorder of every
// probe and screen call, in one sequence.
struct Bed : ScanProbe, ScanScreen {
    std::map<int, Port> ports;
    Calls calls;
    std::vector<std::string> lines;
    // repaintStatusNow reads the status text through this pointer, so it must point at the scan
    // being stepped before the first step.
    const ScanSequence* sequence = nullptr;
    std::string current;
    bool armed = false;
    bool portOpen = false;
    // Counts steps asked for by timer or by post; runToEnd takes one off before it runs each step.
    int scheduled = 0;

    // Expects the previous step to have disarmed, so a step that leaves its event behind fails at
    // the start of the next one.
    void armDetection() override {
        EXPECT_FALSE(armed) << "an event left over from the previous step";
        armed = true;
        calls.push_back("arm");
    }
    void resetDetection() override { calls.push_back("reset"); }
    void setPortName(const PortNameChar* name) override {
        current.clear();
        for (; *name; ++name) current.push_back(static_cast<char>(*name));
        calls.push_back("name " + current);
    }
    bool openPort() override {
        EXPECT_TRUE(armed) << "the port opens only while the event exists";
        Port p = behaviour();
        calls.push_back("open " + current);
        portOpen = p != Port::Absent;
        return portOpen;
    }
    ProbeWait waitForFix(unsigned ms) override {
        calls.push_back("wait " + std::to_string(ms));
        switch (behaviour()) {
            case Port::Talking: return ProbeWait::Signalled;
            case Port::WaitFails: return ProbeWait::Failed;
            default: return ProbeWait::TimedOut;
        }
    }
    void closePort() override {
        portOpen = false;
        calls.push_back("close");
    }
    void disarmDetection() override {
        EXPECT_FALSE(portOpen) << "the event goes only after the port has been closed";
        armed = false;
        calls.push_back("disarm");
    }
    void repaintStatusNow() override {
        char text[64];
        sequence->statusText(text, sizeof text);
        calls.push_back(std::string("status ") + text);
    }
    void appendLine(const char* text) override {
        calls.push_back(std::string("line ") + text);
        lines.push_back(text);
    }
    void startStepTimer(unsigned ms) override {
        ++scheduled;
        calls.push_back("timer " + std::to_string(ms));
    }
    void postStep() override {
        ++scheduled;
        calls.push_back("post step");
    }

    Port behaviour() const {
        // Needs a name set earlier in the step: "COM10:" gives "10:", and stoi stops at the colon
        // and returns 10. An empty name would make substr throw.
        int n = std::stoi(current.substr(3));
        auto it = ports.find(n);
        return it == ports.end() ? Port::Absent : it->second;
    }
    Calls take() {
        // The swap leaves calls empty, so the next take returns only what came after this one;
        // lines and scheduled stay as they are.
        Calls c;
        c.swap(calls);
        return c;
    }
};

struct Scan : ::testing::Test {
    Bed bed;
    ScanSequence scan;
    std::int32_t result = -1;

    void SetUp() override {
        bed.sequence = &scan;
        scan.begin(&result, 4800);
    }
    // Runs the scan to its end the way the dialog does: one step per scheduled step.
    int runToEnd() {
        // A full run takes one step per port plus the completing one. EXPECT_LE only records a
        // failure, so the break is what ends a scan that keeps scheduling itself.
        scan.start(bed);
        int steps = 0;
        while (bed.scheduled > 0) {
            --bed.scheduled;
            scan.step(bed, bed);
            ++steps;
            EXPECT_LE(steps, kScanPortCount + 1);
            if (steps > kScanPortCount + 1) break;
        }
        return steps;
    }
    const char* nextStepCall() const { return kPocketPc ? "post step" : "timer 500"; }
};

// A port index of -1 stands for no port being probed, and the status text then reads as finished,
// before a scan as well as after it.
TEST_F(Scan, StatusReadsFinishedBeforeTheFirstStep) {
    char text[64];
    scan.statusText(text, sizeof text);
    EXPECT_STREQ(text, kPocketPc ? "Scanning finished!" : "Scanning finished");
    EXPECT_EQ(scan.portIndex(), -1);
}

TEST_F(Scan, StartSchedulesTheFirstStepTheProgramsWay) {
    scan.start(bed);
    EXPECT_EQ(bed.take(), (Calls{nextStepCall()}));
}

// The list is compared whole, so order counts: the event is armed before the port opens and
// disarmed after it closes. The next step is scheduled before the disarm, yet runs only when the
// caller steps again.
TEST_F(Scan, OneStepProbesAPortInOrderAndClosesItBeforeTheEvent) {
    bed.ports[1] = Port::Silent;
    scan.step(bed, bed);
    const std::string status = kPocketPc ? "status Baudrate 4800 ScanningCOM1..."
                                         : "status Baudrate 4800 Scanning COM1...";
    EXPECT_EQ(bed.take(), (Calls{"arm", "reset", "name COM1:", status, "open COM1:", "wait 5000",
                                 "line Scan COM1...(None)", "close", nextStepCall(), "disarm"}));
    EXPECT_EQ(scan.portIndex(), 0);
}

// No port is set up, so COM1 is absent. rfind with position 0 matches only at the start of a call,
// which makes it a prefix test for "wait".
TEST_F(Scan, APortThatDoesNotOpenIsListedWithoutWaiting) {
    scan.step(bed, bed);
    Calls calls = bed.take();
    for (const std::string& c : calls) EXPECT_EQ(c.rfind("wait", 0), std::string::npos) << c;
    EXPECT_EQ(bed.lines, (std::vector<std::string>{"Scan COM1...(Open failed)"}));
}

// The result is a zero-based index: COM2 is found first and gives 1, and the later find on COM5 is
// listed but does not replace it.
TEST_F(Scan, ListsEveryPortThenTheCompletionLineAndReportsTheFirstFind) {
    bed.ports = {{1, Port::Silent}, {2, Port::Talking}, {3, Port::Silent}, {5, Port::Talking}};
    const int steps = runToEnd();
    EXPECT_EQ(steps, kScanPortCount + 1);
    std::vector<std::string> expected = {
        "Scan COM1...(None)",        "Scan COM2...Found GPS!",    "Scan COM3...(None)",
        "Scan COM4...(Open failed)", "Scan COM5...Found GPS!",    "Scan COM6...(Open failed)",
        "Scan COM7...(Open failed)", "Scan COM8...(Open failed)", "Scan COM9...(Open failed)",
        "Scan COM10...(Open failed)"};
    if constexpr (kPocketPc) expected.push_back("Scan COM11...(Open failed)");
    expected.push_back(kPocketPc ? "Scan completed!" : "Scan completed.");
    EXPECT_EQ(bed.lines, expected);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(scan.portIndex(), -1);
}

// The loop uses up every port and take drops those calls. The extra step still arms and disarms,
// but names no port and schedules no successor, which is what ends runToEnd.
TEST_F(Scan, TheCompletingStepPaintsFinishedAndSchedulesNothing) {
    for (int i = 0; i < kScanPortCount; ++i) scan.step(bed, bed);
    bed.take();
    scan.step(bed, bed);
    EXPECT_EQ(bed.take(),
              (Calls{"arm", std::string("status ") + kFinishedStatus,
                     std::string("line ") + kCompletedLine, "disarm"}));
}

TEST_F(Scan, AFailedWaitCountsAsNone) {
    bed.ports[1] = Port::WaitFails;
    scan.step(bed, bed);
    EXPECT_EQ(bed.lines, (std::vector<std::string>{"Scan COM1...(None)"}));
    EXPECT_EQ(result, -1);
}

// The third step probes index 2, so the find is COM3. Discarding writes -1 back through the
// pointer given to begin.
TEST_F(Scan, CancelDiscardsAFind) {
    bed.ports[3] = Port::Talking;
    for (int i = 0; i < 3; ++i) scan.step(bed, bed);
    EXPECT_EQ(result, 2);
    scan.discardFind();
    EXPECT_EQ(result, -1);
}

// A find is stored only while the result still holds -1, so the 7 survives although COM1 talks.
TEST_F(Scan, AResultSetBeforeIsKept) {
    result = 7;
    bed.ports[1] = Port::Talking;
    scan.step(bed, bed);
    EXPECT_EQ(result, 7);
}

// The status keeps naming COM1 after its step has ended, because the index moves on only with the
// next step.
TEST_F(Scan, StatusNamesTheRateAndThePortBeingProbed) {
    ScanSequence other;
    other.begin(nullptr, 115200);
    bed.sequence = &other;
    other.step(bed, bed);  // no result pointer: a find has nowhere to go, and nothing breaks
    char text[64];
    other.statusText(text, sizeof text);
    EXPECT_STREQ(text, kPocketPc ? "Baudrate 115200 ScanningCOM1..." : "Baudrate 115200 Scanning COM1...");
    char small[8];
    // Eight bytes hold seven characters and the terminator, so the text is cut to "Baudrat".
    other.statusText(small, sizeof small);  // cut, never overrun
    EXPECT_EQ(std::string(small), std::string(text).substr(0, 7));
}

// Index 0 gives "COM1:", so the number in the name is one above the index. Reading each name up to
// its terminator also checks that portName ends it within the array.
TEST(ScanPortNames, FitTheSerialPortsNameForEveryScannedPort) {
    PortNameChar name[kPortNameCapacity];
    for (int i = 0; i < kScanPortCount; ++i) {
        ASSERT_TRUE(ScanSequence::portName(i, name));
        std::string s;
        for (const PortNameChar* p = name; *p; ++p) s.push_back(static_cast<char>(*p));
        EXPECT_EQ(s, "COM" + std::to_string(i + 1) + ":");
    }
    EXPECT_EQ(kScanPortCount, kPocketPc ? 11 : 10);
}

}  // namespace
