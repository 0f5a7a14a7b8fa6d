// The test bed end to end: COM ports opened with plain Win32 calls under Wine, served by the
// receiver simulator through its pseudo-terminals and steered through its control folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "nmea/nmea_checksum.h"
#include "tests/support/captures.h"
#include "tests/support/win/sim_control.h"
#include "tools/gpssim/scenario.h"

namespace {

// The same instant as kStartText: this number feeds the test's own prediction, the text goes to
// the simulator, so the two must change together.
constexpr std::int64_t kStart = 1797840000;  // 2026-12-21T08:00:00Z
const char* const kStartText = "2026-12-21T08:00:00Z";

// A serial port as the programs open it: no sharing, plain blocking calls, 8N1, 100 ms time-outs.
class RawPort {
public:
    // The error code is taken straight after the open, before another API call can replace it;
    // openError() gives 0 for a port that opened.
    explicit RawPort(const char* name) {
        handle_ = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        openError_ = handle_ == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    }
    ~RawPort() { close(); }
    RawPort(const RawPort&) = delete;
    RawPort& operator=(const RawPort&) = delete;

    bool isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    DWORD openError() const { return openError_; }
    // Leaves the handle marked invalid, so a second close, or the destructor after an explicit
    // close, does nothing.
    void close() {
        if (isOpen()) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

    // Starts from the port's current settings and overrides just the framing and the rate. It can
    // be called again on an open port to change the rate; false means that one of the checked
    // calls was refused.
    bool configure(DWORD rate) {
        SetupComm(handle_, 2048, 2048);
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!GetCommState(handle_, &dcb)) return false;
        dcb.fBinary = TRUE;
        dcb.ByteSize = 8;
        dcb.fParity = FALSE;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.BaudRate = rate;
        if (!SetCommState(handle_, &dcb)) return false;
        // In order: gap between bytes, per-byte and constant part for reads, then the same two
        // parts for writes. A one-byte read on an idle line thus gives up after 100 * 1 + 100 =
        // 200 ms.
        COMMTIMEOUTS timeouts{100, 100, 100, 100, 100};
        return SetCommTimeouts(handle_, &timeouts) != 0;
    }

    bool write(const std::string& bytes) {
        DWORD n = 0;
        // Wine has reported 0 bytes written for writes that arrived; the recording is the judge.
        return WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) != 0;
    }

    // Reads until done(text) holds or the time is up; returns what arrived.
    // One byte a call, as the programs read: with their time-outs a longer read of an idle line
    // would wait 100 ms for every byte asked for.
    std::string readUntil(const std::function<bool(const std::string&)>& done, DWORD timeoutMs,
                          DWORD chunk = 1) {
        std::string text;
        char buffer[4096];
        DWORD begin = GetTickCount();
        // The condition is tested before each read, so nothing is read beyond the chunk that
        // satisfied it. The unsigned subtraction stays right when the tick count wraps. Time is
        // checked between reads only, so the call can overrun by the length of one read.
        while (!done(text) && GetTickCount() - begin < timeoutMs) {
            DWORD n = 0;
            // A read that times out succeeds with n at 0, so failedReads_ counts empty reads as
            // well as refused ones, over the whole life of the object.
            if (ReadFile(handle_, buffer, chunk < sizeof buffer ? chunk : sizeof buffer, &n, nullptr) && n > 0)
                text.append(buffer, n);
            else
                ++failedReads_;
        }
        return text;
    }
    // The condition never holds, so this uses up the full time however much arrives.
    std::string readFor(DWORD ms, DWORD chunk = 1) {
        return readUntil([](const std::string&) { return false; }, ms, chunk);
    }
    int failedReads() const { return failedReads_; }

private:
    HANDLE handle_;
    DWORD openError_;
    int failedReads_ = 0;
};

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Holds as soon as the n-th name has arrived, not its whole sentence: a one-byte reader stops
// right behind the name. The lambda keeps the pointer, not a copy, so pass a literal.
std::function<bool(const std::string&)> sentences(const char* name, int n) {
    return [name, n](const std::string& text) { return count(text, name) >= n; };
}

// The RMC status letters of every complete RMC in the text, in order.
std::string rmcStatuses(const std::string& text) {
    std::string statuses;
    for (std::size_t at = text.find("$GPRMC,"); at != std::string::npos; at = text.find("$GPRMC,", at + 1)) {
        std::size_t end = text.find("\r\n", at);
        // An RMC without its line end is still arriving. Leaving it out lets callers test a
        // growing text without judging half a sentence.
        if (end == std::string::npos) break;
        // Position at + 7 is the start of the time field, so this finds the comma that closes it.
        // In "$GPRMC,080000.000,A" that is index 17, and the status letter is at 18.
        std::size_t comma = text.find(',', at + 7);
        if (comma + 1 < end) statuses.push_back(text[comma + 1]);
    }
    return statuses;
}

// Completes a body, given with its "$", with the star, two hex digits and the line end: five
// characters and the terminator, which fit in tail.
std::string sentence(const std::string& body) {
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", nmeaChecksum(body.data(), body.size()));
    return body + tail;
}

// Each test begins with a reset of the simulator, so one that sends no port command relies on the
// state the reset leaves.
class TestBed : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_BED();
        ASSERT_TRUE(SimControl::reset());
    }
};

TEST_F(TestBed, ColonNameOpensAndEachDriveArrivesAsPredicted) {
    struct Drive {
        const char* source;
        gpssim::Route route;
        int clockSeconds;  // after the start
    };
    // Taipei's streets a minute in; the globe drive in Sydney, its third leg.
    for (const Drive& d : {Drive{"scenario", gpssim::Route::Taipei, 60}, Drive{"globe", gpssim::Route::Globe, 65}}) {
        char clock[32];
        const gpssim::CivilTime c = gpssim::civilFromUnix(kStart + d.clockSeconds);
        std::snprintf(clock, sizeof clock, "%04d-%02d-%02dT%02d:%02d:%02dZ", c.year, c.month, c.day, c.hour,
                      c.minute, c.second);
        // Seed, start and route must match the Scenario built below, or the predicted bytes
        // differ. The clock puts the receiver 60 or 65 seconds into the drive.
        ASSERT_TRUE(SimControl::commandOk(std::string("port COM2 ") + d.source + " rate=4800 seed=5 start=" +
                                          kStartText + " clock=" + clock));
        RawPort port("COM2:");
        ASSERT_TRUE(port.isOpen()) << "Wine refused \"COM2:\", error " << port.openError();
        ASSERT_TRUE(port.configure(4800));
        // Waiting for a second RMC name ensures that the first RMC has arrived with its line end.
        std::string text = port.readUntil(sentences("$GPRMC", 2), 5000);

        // The first complete cycle, from its GGA to its RMC, is byte for byte the drive's.
        std::size_t gga = text.find("$GPGGA,");
        ASSERT_NE(gga, std::string::npos) << d.source << ": " << text;
        std::size_t rmc = text.find("$GPRMC,", gga);
        ASSERT_NE(rmc, std::string::npos) << d.source << ": " << text;
        std::string cycle = text.substr(gga, text.find("\r\n", rmc) + 2 - gga);
        int hh = 0, mm = 0, ss = 0;
        ASSERT_EQ(std::sscanf(cycle.c_str(), "$GPGGA,%2d%2d%2d", &hh, &mm, &ss), 3) << cycle;
        // GGA carries only a time of day, and kStart is at 08:00, so those eight hours come off
        // again. A time of 080103 gives kStart + 63. This holds within the start's own UTC day.
        std::int64_t utc = kStart + hh * 3600 + (mm - 0) * 60 + ss - 8 * 3600;
        EXPECT_GE(utc, kStart + d.clockSeconds) << d.source;
        // Opening and configuring take time, so the first cycle may be up to nine seconds past the
        // clock that was set.
        EXPECT_LT(utc, kStart + d.clockSeconds + 10) << d.source;
        char predicted[gpssim::kMaxCycleBytes];
        std::size_t n = gpssim::Scenario(5, kStart, d.route).composeCycle(utc, predicted, sizeof predicted);
        EXPECT_EQ(cycle, std::string(predicted, n)) << d.source;
        EXPECT_EQ(SimControl::status("COM2", "open"), "1");
        EXPECT_EQ(SimControl::status("COM2", "source"), d.source);
    }
}

TEST_F(TestBed, TheNameWithoutColonOpensTheSamePort) {
    ASSERT_TRUE(SimControl::commandOk("port COM2 scenario"));
    RawPort port("COM2");
    ASSERT_TRUE(port.isOpen()) << "error " << port.openError();
    ASSERT_TRUE(port.configure(4800));
    // Exactly one, because the one-byte reads stop at the end of the first name.
    EXPECT_EQ(count(port.readUntil(sentences("$GPRMC", 1), 3000), "$GPRMC"), 1);
}

TEST_F(TestBed, AWrongRateHearsNothingUntilTheRateMatches) {
    ASSERT_TRUE(SimControl::commandOk("port COM3 scenario rate=9600"));
    RawPort port("COM3:");
    ASSERT_TRUE(port.isOpen());
    ASSERT_TRUE(port.configure(4800));
    EXPECT_EQ(port.readFor(2500), "");
    EXPECT_EQ(SimControl::status("COM3", "line"), "4800");
    // The rate changes on the open handle, so the sentences must start without a reopen.
    ASSERT_TRUE(port.configure(9600));
    EXPECT_GE(count(port.readUntil(sentences("$GPRMC", 1), 3000), "$GPRMC"), 1);
}

TEST_F(TestBed, RatesWithoutATermiosConstantReachTheLineAs38400) {
    // Wine cannot put these on a pty; it leaves B38400, which is all the simulator can see.
    RawPort port("COM7:");
    ASSERT_TRUE(port.isOpen());
    for (DWORD rate : {14400u, 56000u, 128000u, 256000u}) {
        // Going back to 4800 each time proves that the 38400 seen next comes from this rate and is
        // not left over from the one before.
        ASSERT_TRUE(port.configure(4800));
        EXPECT_EQ(SimControl::status("COM7", "line"), "4800");
        EXPECT_TRUE(port.configure(rate)) << rate;
        EXPECT_EQ(SimControl::status("COM7", "line"), "38400") << rate;
    }
    for (DWORD rate : {600u, 57600u, 115200u}) {
        ASSERT_TRUE(port.configure(rate));
        EXPECT_EQ(SimControl::status("COM7", "line"), std::to_string(rate));
    }
    // The line shows 38400 here while the simulator is set to 128000, so arriving sentences prove
    // that it accepts the one for the other.
    ASSERT_TRUE(SimControl::commandOk("port COM7 scenario rate=128000"));
    ASSERT_TRUE(port.configure(128000));
    EXPECT_GE(count(port.readUntil(sentences("$GPRMC", 1), 3000), "$GPRMC"), 1);
}

TEST_F(TestBed, WrittenBytesAreRecordedExactly) {
    RawPort port("COM2:");
    ASSERT_TRUE(port.isOpen());
    ASSERT_TRUE(port.configure(4800));
    const std::string command = "\r\n" + sentence("$PSRF108,01") + sentence("$PSRF107,0,1000,1000");
    ASSERT_TRUE(port.write(command));
    // A finished write does not mean that the simulator has recorded it yet, so wait for the full
    // length before comparing.
    EXPECT_TRUE(SimControl::waitForReceivedBytes("COM2", command.size()));
    EXPECT_EQ(SimControl::received("COM2"), command);
    // Cleared with the colon and read back without it: both spellings must reach the same
    // recording.
    ASSERT_TRUE(SimControl::clearReceived("COM2:"));
    EXPECT_EQ(SimControl::received("COM2"), "");
    ASSERT_TRUE(port.write("x"));
    EXPECT_TRUE(SimControl::waitForReceived("COM2", "x"));
}

TEST_F(TestBed, ARestartCommandCostsTheFixForFiveSeconds) {
    ASSERT_TRUE(SimControl::commandOk(std::string("port COM2 scenario seed=5 start=") + kStartText +
                                      " clock=2026-12-21T08:01:00Z"));
    RawPort port("COM2:");
    ASSERT_TRUE(port.isOpen());
    ASSERT_TRUE(port.configure(4800));
    // The fix must be there first; otherwise the V letters counted later could belong to the
    // start-up and not to the restart.
    std::string before = port.readUntil([](const std::string& t) { return rmcStatuses(t).find('A') != std::string::npos; }, 5000);
    ASSERT_NE(rmcStatuses(before).find('A'), std::string::npos) << before;
    ASSERT_TRUE(port.write(sentence("$PSRF104,0,0,0,0,0,0,12,1")));  // warm start
    // Stops at the first A that follows a V, so the text ends with the sentence that regains the
    // fix.
    std::string after = port.readUntil([](const std::string& t) {
        std::string s = rmcStatuses(t);
        return s.find("VA") != std::string::npos;
    }, 9000);
    std::string statuses = rmcStatuses(after);
    std::size_t firstV = statuses.find('V');
    ASSERT_NE(firstV, std::string::npos) << after;
    // Sentences sent before the command took effect may still show A, so counting begins at the
    // first V: "AVVVVVA" becomes "VVVVVA", five seconds without a fix and then its return.
    EXPECT_EQ(statuses.substr(firstV), "VVVVVA") << "statuses after the restart: " << statuses;
    EXPECT_EQ(SimControl::status("COM2", "restarts"), "1");
}

TEST_F(TestBed, ARestartWithABadChecksumIsIgnored) {
    ASSERT_TRUE(SimControl::commandOk("port COM2 scenario"));
    RawPort port("COM2:");
    ASSERT_TRUE(port.isOpen());
    ASSERT_TRUE(port.configure(4800));
    // Written by hand because sentence() would add the right sum, which for this body is 10 in
    // hex.
    ASSERT_TRUE(port.write("$PSRF104,0,0,0,0,0,0,12,1*00\r\n"));
    // Without this wait, a count of 0 restarts could just mean that the command had not arrived
    // yet.
    EXPECT_TRUE(SimControl::waitForReceived("COM2", "*00\r\n"));
    EXPECT_EQ(SimControl::status("COM2", "restarts"), "0");
}

TEST_F(TestBed, AnAbsentPortFailsToOpenUntilItIsBack) {
    ASSERT_TRUE(SimControl::commandOk("port COM5 absent"));
    {
        RawPort port("COM5:");
        EXPECT_FALSE(port.isOpen());
    }
    ASSERT_TRUE(SimControl::commandOk("port COM5 scenario"));
    RawPort port("COM5:");
    ASSERT_TRUE(port.isOpen()) << "error " << port.openError();
    ASSERT_TRUE(port.configure(4800));
    EXPECT_GE(count(port.readUntil(sentences("$GPRMC", 1), 3000), "$GPRMC"), 1);
}

TEST_F(TestBed, AVanishedReceiverGoesQuietAndComesBackOnANewLine) {
    ASSERT_TRUE(SimControl::commandOk("port COM4 scenario"));
    RawPort port("COM4:");
    ASSERT_TRUE(port.isOpen());
    ASSERT_TRUE(port.configure(4800));
    ASSERT_GE(count(port.readUntil(sentences("$GPRMC", 1), 3000), "$GPRMC"), 1);

    ASSERT_TRUE(SimControl::commandOk("vanish COM4"));
    // The read above stopped in the middle of a sentence, so its remainder may still come; what
    // must not appear is the start of another.
    EXPECT_EQ(port.readFor(1500).find("$GP"), std::string::npos);
    EXPECT_GT(port.failedReads(), 0);
    {
        RawPort again("COM4:");
        EXPECT_FALSE(again.isOpen());
    }
    // The port is opened without sharing, so the old handle has to go before the open below.
    port.close();

    // A new pseudo-terminal (the system may hand out the old number again): Wine must follow the
    // port's link afresh at this open.
    ASSERT_TRUE(SimControl::commandOk("port COM4 scenario"));
    RawPort back("COM4:");
    ASSERT_TRUE(back.isOpen()) << "error " << back.openError();
    ASSERT_TRUE(back.configure(4800));
    EXPECT_GE(count(back.readUntil(sentences("$GPRMC", 1), 3000), "$GPRMC"), 1);
}

TEST_F(TestBed, FeedDeliversExactBytes) {
    RawPort port("COM6:");
    ASSERT_TRUE(port.isOpen());
    ASSERT_TRUE(port.configure(4800));
    // 600 bytes in all, with the next sentence following directly, so nothing along the way may
    // depend on line ends.
    std::string bytes = "$" + std::string(599, 'A');  // over-long, no line end
    bytes += "$GPRMC,080000.000,A,2501.9801,N,12130.8522,E,0.00,0.00,211226,,,A*00\r\n";  // bad checksum
    // The explicit length keeps the leading zero byte, which would otherwise end the string. Zero,
    // high-bit bytes and a lone carriage return must pass through unchanged.
    bytes += std::string("\x00\xff\x80\r", 4);
    ASSERT_TRUE(SimControl::feed("COM6", bytes));
    std::string got = port.readUntil([&](const std::string& t) { return t.size() >= bytes.size(); }, 5000);
    EXPECT_EQ(got, bytes);
    EXPECT_EQ(port.readFor(300), "") << "nothing but the fed bytes on a silent port";
}

TEST_F(TestBed, ClosedPortsLoseWhatTheReceiverSaid) {
    ASSERT_TRUE(SimControl::commandOk("port COM9 scenario"));
    {
        RawPort port("COM9:");
        ASSERT_TRUE(port.isOpen());
        ASSERT_TRUE(port.configure(4800));
        // Lets the receiver talk to an open port first, so that closing it interrupts a running
        // stream.
        port.readFor(1200);
    }
    Sleep(1500);
    // The sentences sent while nobody had the port open are gone; what comes first is a new cycle.
    RawPort port("COM9:");
    ASSERT_TRUE(port.isOpen());
    ASSERT_TRUE(port.configure(4800));
    std::string text = port.readUntil(sentences("$GPRMC", 1), 3000);
    // Leftovers from the closed time could begin anywhere in a cycle; a fresh one begins with its
    // GGA.
    EXPECT_EQ(text.compare(0, 7, "$GPGGA,"), 0) << text;
}

TEST_F(TestBed, FastReplayKeepsTheLineBusyAtItsRate) {
    SKIP_WITHOUT_CAPTURES();
    std::vector<std::string> lines = captures::readLines("bu353s4.log");
    // With no lines, loop would stay empty and the while below would never end.
    ASSERT_FALSE(lines.empty());
    std::string loop;
    for (const std::string& line : lines) loop += line;
    // Two seconds at 11520 bytes a second make 23040, which lies inside the bounds for "fast". The
    // minimum for "flood" is above that figure, so this mode has to outrun the line rate; its
    // maximum is practically no limit.
    struct Case {
        const char* mode;
        std::size_t atLeast, atMost;  // bytes in 2 s
    };
    // 115200 bit/s carry 11520 bytes a second; in real time this capture gives a few hundred.
    for (const Case& c : {Case{"fast", 12000, 32000}, Case{"flood", 40000, 100000000}}) {
        ASSERT_TRUE(SimControl::commandOk("port COM8 replay:" + captures::folder() + "/bu353s4.log rate=115200 " +
                                          c.mode));
        RawPort port("COM8:");
        ASSERT_TRUE(port.isOpen());
        ASSERT_TRUE(port.configure(115200));
        // Large reads keep the call overhead down. One begun just before the end still runs on:
        // 4096 bytes take about 0.36 s at the line rate, so "fast" may reach some 27000 bytes.
        std::string text = port.readFor(2000, 4096);
        EXPECT_GE(text.size(), c.atLeast) << c.mode;
        EXPECT_LE(text.size(), c.atMost) << c.mode;
        std::string expected;
        while (expected.size() < text.size()) expected += loop;
        // Compared as a bool, so a mismatch does not print tens of thousands of bytes.
        EXPECT_TRUE(text == expected.substr(0, text.size())) << c.mode << ": the capture, in order, looped";
        std::printf("%s replay at 115200: %zu bytes in 2 s\n", c.mode, text.size());
    }
}

}  // namespace
