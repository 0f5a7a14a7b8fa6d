// The simulator program itself, natively: a bed in a temporary folder, its ports opened as the
// terminals they are, its commands sent through its own command mode (orbisk-gpssim ctl) as a
// script sends them.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "nmea/nmea_checksum.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a run of `orbisk-gpssim ctl` printed and its exit status; -1 when it had to be killed
// because it was still running after the watchdog's time.
struct CtlRun {
    int status = -1;
    std::string out, err;
};

CtlRun runCtl(const std::vector<std::string>& args, int watchdogSeconds = 30) {
    CtlRun run;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return run;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        ::close(out[0]);
        ::close(err[0]);
        std::vector<char*> argv = {const_cast<char*>(ORBISK_GPSSIM), const_cast<char*>("ctl")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ORBISK_GPSSIM, argv.data());
        _exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    const auto deadline = Clock::now() + std::chrono::seconds(watchdogSeconds);
    struct pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0 && Clock::now() < deadline) {
        if (::poll(fds, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[1024];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                texts[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const struct pollfd& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int status = 0;
    if (open > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return run;
    }
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class Simulator : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/orbisk-gpssim-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        bed_ = pattern;
        startSimulator();
    }
    void TearDown() override {
        if (pid_ > 0) {
            int status = stopSimulator(SIGTERM);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        std::system(("rm -rf '" + bed_ + "' '" + bed_ + ".log'").c_str());
    }

    void startSimulator() {
        pid_ = fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            int log = ::open((bed_ + ".log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(log, 2);
            execl(ORBISK_GPSSIM, ORBISK_GPSSIM, "--bed", bed_.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        auto begin = Clock::now();
        while (access((bed_ + "/gpssim.ready").c_str(), F_OK) != 0) {
            ASSERT_LT(Clock::now() - begin, std::chrono::seconds(5)) << "the simulator did not come up";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Sends the signal and waits for the simulator to end; its wait status.
    int stopSimulator(int signal) {
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return status;
    }

    // The answer to one command line, given whole to the command mode; its exit status must
    // say what the answer says.
    std::string command(const std::string& line) {
        const CtlRun run = runCtl({bed_, line});
        if (run.status == 3 || run.status < 0) return "no answer";
        std::string answer = run.out;
        if (!answer.empty() && answer.back() == '\n') answer.pop_back();
        EXPECT_EQ(run.status, answer.compare(0, 2, "ok") == 0 ? 0 : 1) << line << " -> " << answer;
        return answer;
    }

    // What is left in the control folder: nothing once every exchange has ended.
    std::vector<std::string> controlLeftovers() const {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir((bed_ + "/control").c_str())) {
            while (struct dirent* e = ::readdir(dir))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            ::closedir(dir);
        }
        return names;
    }

    // Opens a port as a program would: raw, at the given rate.
    int openPort(int n, speed_t rate) {
        int fd = ::open((bed_ + "/ports/com" + std::to_string(n)).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) return fd;
        setRate(fd, rate);
        return fd;
    }
    static void setRate(int fd, speed_t rate) {
        struct termios t;
        tcgetattr(fd, &t);
        cfmakeraw(&t);
        cfsetispeed(&t, rate);
        cfsetospeed(&t, rate);
        tcsetattr(fd, TCSANOW, &t);
    }
    static std::string readFor(int fd, int ms, const char* until = nullptr) {
        std::string text;
        auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end && !(until && text.find(until) != std::string::npos)) {
            char buffer[1024];
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                text.append(buffer, static_cast<std::size_t>(n));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return text;
    }

    std::string bed_;
    pid_t pid_ = -1;
};

TEST_F(Simulator, AnswersEveryCommandAndRefusesNonsense) {
    EXPECT_EQ(command("ping"), "ok");
    EXPECT_EQ(command("port COM2 scenario rate=9600 seed=3"), "ok");
    EXPECT_EQ(command("status COM2:").compare(0, 35, "ok source=scenario rate=9600 fast=0"), 0);
    // Paced unless told otherwise; of paced, burst, fast and flood the last one given counts.
    struct Flow {
        const char* options;
        const char* shown;
    };
    const Flow flows[] = {{"", " fast=0 flood=0 burst=0 "},           {" burst", " fast=0 flood=0 burst=1 "},
                          {" fast", " fast=1 flood=0 burst=0 "},       {" flood", " fast=1 flood=1 burst=0 "},
                          {" burst paced", " fast=0 flood=0 burst=0 "}, {" fast burst", " fast=0 flood=0 burst=1 "}};
    for (const Flow& f : flows) {
        ASSERT_EQ(command(std::string("port COM3 scenario") + f.options), "ok") << f.options;
        EXPECT_NE(command("status COM3").find(f.shown), std::string::npos) << f.options;
    }
    for (const char* bad : {"", "jump", "port COM12 scenario", "port COM0 silent", "port COM2 sideways",
                            "port COM2 scenario rate=fast", "port COM2 replay:/no/such/file", "feed COM2 123",
                            "feed COM2 zz", "port COM2 scenario start=yesterday"})
        EXPECT_EQ(command(bad).compare(0, 6, "error "), 0) << bad;
}

TEST_F(Simulator, SpeaksOnlyAtItsRateAndRecordsWhatItHears) {
    ASSERT_EQ(command("port COM2 scenario rate=9600"), "ok");
    int fd = openPort(2, B4800);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(readFor(fd, 1500), "");
    setRate(fd, B9600);
    std::string text = readFor(fd, 3000, "$GPRMC");
    EXPECT_NE(text.find("$GPGGA,"), std::string::npos) << text;

    const std::string sent = "$PSRF104,0,0,0,0,0,0,12,2*13\r\n$PSRF104,x*00\r\n";
    ASSERT_EQ(::write(fd, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(slurp(bed_ + "/rx/from-com2.bin"), sent);
    std::string status = command("status COM2");
    EXPECT_NE(status.find(" line=9600 open=1 restarts=1 "), std::string::npos) << status;
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(command("status COM2").find(" open=0 "), std::string::npos);
    EXPECT_EQ(command("clear-rx COM2"), "ok");
    EXPECT_EQ(slurp(bed_ + "/rx/from-com2.bin"), "");
}

TEST_F(Simulator, ReplaysACaptureCycleByCycleWithoutItsNotes) {
    std::string log = bed_ + "/capture.log";
    std::ofstream(log) << "# capture note\n$GPGGA,1*00\n$GPRMC,1*00\n$GPGGA,2*00\n$GPGSV,2*00\n$GPRMC,2*00\n";
    ASSERT_EQ(command("port COM3 replay:" + log), "ok");
    int fd = openPort(3, B4800);
    ASSERT_GE(fd, 0);
    std::string text = readFor(fd, 4000, "$GPRMC,2*00\n");
    EXPECT_EQ(text.find('#'), std::string::npos);
    // Whole cycles, each at its second, in the capture's order from wherever the loop stood.
    std::size_t first = text.find("$GPGGA,2*00\n$GPGSV,2*00\n$GPRMC,2*00\n");
    EXPECT_NE(first, std::string::npos) << text;
    ::close(fd);
}

// Replayed RMC lines as they arrive: their time field and the second of arrival.
struct Arrival {
    std::string time;
    double at;
};
std::vector<Arrival> rmcArrivals(int fd, double seconds) {
    std::vector<Arrival> arrivals;
    std::string pending;
    const auto begin = Clock::now();
    while (std::chrono::duration<double>(Clock::now() - begin).count() < seconds) {
        char buffer[256];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            if (pending.compare(0, 7, "$GPRMC,") == 0)
                arrivals.push_back({pending.substr(7, pending.find(',', 7) - 7),
                                    std::chrono::duration<double>(Clock::now() - begin).count()});
        }
    }
    return arrivals;
}

TEST_F(Simulator, AReplayAtTheRecordedPaceKeepsTheGapsBetweenItsRmcTimes) {
    // 0.2 s, then 1.5 s between the recorded cycles; the loop back to the first counts 1 s.
    std::string log = bed_ + "/recorded.log";
    std::ofstream(log) << "$GPGGA,a*00\n$GPRMC,100000.00,A*00\n$GPRMC,100000.20,A*00\n$GPRMC,100001.70,A*00\n";
    ASSERT_EQ(command("port COM7 replay:" + log + " pace=rmc"), "ok");
    int fd = openPort(7, B4800);
    ASSERT_GE(fd, 0);
    const std::vector<Arrival> got = rmcArrivals(fd, 6);
    ::close(fd);
    bool checked = false;
    for (std::size_t i = 0; i + 2 < got.size() && !checked; ++i) {
        if (got[i].time != "100000.00") continue;
        ASSERT_EQ(got[i + 1].time, "100000.20");
        ASSERT_EQ(got[i + 2].time, "100001.70");
        EXPECT_NEAR(got[i + 1].at - got[i].at, 0.2, 0.15);
        EXPECT_NEAR(got[i + 2].at - got[i + 1].at, 1.5, 0.25);
        if (i + 3 < got.size()) {
            EXPECT_NEAR(got[i + 3].at - got[i + 2].at, 1.0, 0.25);
        }
        checked = true;
    }
    EXPECT_TRUE(checked) << got.size() << " RMC lines, none the whole recording in order";
}

TEST_F(Simulator, AReplayAtAFixedRateSendsThatManyCyclesASecond) {
    std::string log = bed_ + "/recorded.log";
    std::ofstream(log) << "$GPRMC,100000.00,A*00\n$GPRMC,100010.00,A*00\n";
    ASSERT_EQ(command("port COM8 replay:" + log + " pace=5"), "ok");
    for (const char* bad : {"pace=0", "pace=-1", "pace=fast", "pace=101"})
        EXPECT_EQ(command("port COM8 replay:" + log + " " + bad).compare(0, 6, "error "), 0) << bad;
    ASSERT_EQ(command("port COM8 replay:" + log + " pace=5"), "ok");
    int fd = openPort(8, B4800);
    ASSERT_GE(fd, 0);
    const std::vector<Arrival> got = rmcArrivals(fd, 2.2);
    ::close(fd);
    ASSERT_GE(got.size(), 8u);
    // Five a second, whatever the recorded times (ten seconds apart) say.
    EXPECT_NEAR((got.back().at - got[1].at) / static_cast<double>(got.size() - 2), 0.2, 0.05);
}

TEST_F(Simulator, AbsentPortsFailToOpenAndFeedsArriveExactly) {
    ASSERT_EQ(command("port COM4 absent"), "ok");
    EXPECT_LT(openPort(4, B4800), 0);
    ASSERT_EQ(command("port COM4 silent"), "ok");
    int fd = openPort(4, B4800);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(command("feed COM4 24 41 0D 00 FF"), "ok");
    EXPECT_EQ(readFor(fd, 500), std::string("$A\r\x00\xff", 5));
    EXPECT_EQ(command("vanish COM4"), "ok");
    char c;
    EXPECT_LE(::read(fd, &c, 1), 0) << "a vanished receiver's line is hung up";
    ::close(fd);
    EXPECT_LT(openPort(4, B4800), 0);
    EXPECT_EQ(command("port COM4 scenario"), "ok");
    fd = openPort(4, B4800);
    EXPECT_GE(fd, 0);
    ::close(fd);
}

// The measuring aids: a stamp per RMC once it is on the line, a driver queue that loses what
// does not fit instead of holding the receiver back, and a real-time cycle at the line's pace.
TEST_F(Simulator, StampsEachRmcOnTheLineAndDropsWhatAFullQueueCannotHold) {
    ASSERT_EQ(command("port COM5 scenario rate=115200 fast stamps queue=2048"), "ok");
    int fd = openPort(5, B115200);
    ASSERT_GE(fd, 0);
    const std::string heard = readFor(fd, 1500);

    struct Stamp {
        long cycle;
        long long ns;
        int lost;
        std::string rmc;
    };
    std::vector<Stamp> stamps;
    std::istringstream lines(slurp(bed_ + "/stamps/rmc-com5.txt"));
    for (std::string line; std::getline(lines, line);) {
        Stamp st;
        std::istringstream fields(line);
        fields >> st.cycle >> st.ns >> st.lost >> st.rmc;
        stamps.push_back(st);
    }
    // 115200 bit/s carry 11 520 bytes a second: a cycle of a few hundred bytes every few tens
    // of milliseconds.
    ASSERT_GE(stamps.size(), 20u);
    std::size_t at = 0;
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        const Stamp& st = stamps[i];
        EXPECT_EQ(st.cycle, static_cast<long>(i + 1));
        EXPECT_EQ(st.lost, 0);
        EXPECT_EQ(st.rmc.compare(0, 7, "$GPRMC,"), 0) << st.rmc;
        EXPECT_EQ(st.rmc.find('*'), std::string::npos) << st.rmc;
        // Heard in this order, each followed by its checksum.
        const std::size_t found = heard.find(st.rmc + "*", at);
        if (found == std::string::npos) {
            // The last stamp may be of bytes still on their way to this side.
            EXPECT_EQ(i + 1, stamps.size()) << st.rmc;
            break;
        }
        at = found + 1;
        if (i > 0) {
            EXPECT_GT(st.ns, stamps[i - 1].ns);
        }
    }
    const double spanSeconds = static_cast<double>(stamps.back().ns - stamps.front().ns) / 1e9;
    const double bytesPerSecond = static_cast<double>(heard.size()) / 1.5;
    EXPECT_GT(bytesPerSecond, 11520 * 0.7);
    EXPECT_LT(bytesPerSecond, 11520 * 1.2);
    EXPECT_GT(spanSeconds, 1.0);

    // Nobody reads for a second: the queue holds at most its 2048 bytes (and one burst on its
    // way), the rest is lost, and the stamps say which cycles lost bytes.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    int waiting = 0;
    ASSERT_EQ(ioctl(fd, FIONREAD, &waiting), 0);
    EXPECT_GE(waiting, 2048 - 300);
    EXPECT_LE(waiting, 2048 + 300);
    const std::string status = command("status COM5");
    const std::size_t dropped = status.find(" dropped=");
    ASSERT_NE(dropped, std::string::npos) << status;
    EXPECT_GT(std::atol(status.c_str() + dropped + 9), 5000) << status;
    EXPECT_NE(slurp(bed_ + "/stamps/rmc-com5.txt").find(" 1 $GPRMC,"), std::string::npos);
    ::close(fd);
}

// Bytes as they arrive, each with the second (from the first read) its read returned.
struct TimedText {
    std::string text;
    std::vector<double> at;
    double when(std::size_t byte) const { return at[byte]; }
};
TimedText readTimed(int fd, double seconds) {
    TimedText got;
    const auto begin = Clock::now();
    for (double now = 0; now < seconds; now = std::chrono::duration<double>(Clock::now() - begin).count()) {
        char buffer[256];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        got.text.append(buffer, static_cast<std::size_t>(n));
        got.at.insert(got.at.end(), static_cast<std::size_t>(n), now);
    }
    return got;
}

// Each way a port can send, on a port of its own, all at once: paced (the default, a scenario's
// and a replay's alike) puts a cycle on the line a byte at a time at 4800 bit/s, 480 bytes a
// second, so even the first sentence after a quiet line takes its own time; burst hands the
// whole cycle over at once.
TEST_F(Simulator, ACycleTakesItsLineTimeUnlessBurstIsAskedFor) {
    const std::string log = bed_ + "/cycles.log";
    {
        std::ofstream out(log);
        for (int i = 0; i < 3; ++i)
            out << "$GPGGA,12345" << i << "," << std::string(60, 'g') << "*00\r\n"
                << "$GPGSV," << std::string(60, 's') << "*00\r\n"
                << "$GPRMC,12345" << i << ",A," << std::string(50, 'r') << "*00\r\n";
    }
    struct Case {
        int port;
        std::string settings;
        bool atLineSpeed;
    };
    const Case cases[] = {
        {2, "scenario rate=4800", true},
        {3, "scenario rate=4800 paced", true},
        {4, "replay:" + log + " rate=4800", true},
        {5, "scenario rate=4800 burst", false},
        {6, "replay:" + log + " rate=4800 burst", false},
    };
    std::vector<int> fds;
    for (const Case& c : cases) {
        ASSERT_EQ(command("port COM" + std::to_string(c.port) + " " + c.settings), "ok") << c.settings;
        fds.push_back(openPort(c.port, B4800));
        ASSERT_GE(fds.back(), 0) << c.settings;
    }
    std::vector<TimedText> heard(fds.size());
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < fds.size(); ++i) readers.emplace_back([&, i] { heard[i] = readTimed(fds[i], 2.6); });
    for (std::thread& t : readers) t.join();
    for (int fd : fds) ::close(fd);

    for (std::size_t i = 0; i < fds.size(); ++i) {
        const Case& c = cases[i];
        const TimedText& got = heard[i];
        // From the first byte of a GGA to its line end, and to its cycle's RMC's line end.
        const std::size_t gga = got.text.find("$GPGGA");
        ASSERT_NE(gga, std::string::npos) << c.settings << ": " << got.text;
        const std::size_t ggaEnd = got.text.find('\n', gga);
        const std::size_t rmc = got.text.find("$GPRMC", gga);
        ASSERT_NE(rmc, std::string::npos) << c.settings << ": " << got.text;
        const std::size_t cycleEnd = got.text.find('\n', rmc);
        ASSERT_NE(cycleEnd, std::string::npos) << c.settings << ": " << got.text;
        struct Span {
            const char* what;
            std::size_t from, to;
        };
        for (const Span& span : {Span{"the GGA", gga, ggaEnd}, Span{"the cycle", gga, cycleEnd}}) {
            const double bytes = static_cast<double>(span.to - span.from + 1);
            const double took = got.when(span.to) - got.when(span.from);
            if (c.atLineSpeed) {
                // A loaded machine may wake the simulator's loop a few tens of milliseconds late,
                // which then sends what has fallen due at once, as a UART would have by then.
                EXPECT_GT(took, bytes / 480 * 0.7 - 0.05)
                    << c.settings << ", " << span.what << ": " << bytes << " bytes";
                EXPECT_LT(took, bytes / 480 * 1.3 + 0.1)
                    << c.settings << ", " << span.what << ": " << bytes << " bytes";
            } else {
                EXPECT_LT(took, 0.05) << c.settings << ", " << span.what << ": " << bytes << " bytes";
            }
        }
    }
}

// The globe drive through a port: from a clock set into one of its legs, the RMC sentences
// that arrive carry that place's hemisphere letters, position and speed, each with a valid
// checksum.
TEST_F(Simulator, TheGlobeDriveSendsEachLegsPlaceAndSpeed) {
    struct Leg {
        int port;
        const char* clock;  // the drive starts at 08:00:00, a leg every 30 seconds
        const char* letters;
        double latitude, longitude, knots;
    };
    const Leg legs[] = {
        {2, "2026-12-21T08:00:35Z", "NW", 51.5, 0.1, -1},
        {3, "2026-12-21T08:01:05Z", "SE", 33.9, 151.2, -1},
        {4, "2026-12-21T08:01:35Z", "SW", 34.6, 58.4, -1},
        {5, "2026-12-21T08:03:05Z", "NE", 25.05, 121.51, 130},
    };
    std::vector<int> fds;
    for (const Leg& leg : legs) {
        ASSERT_EQ(command("port COM" + std::to_string(leg.port) + " globe rate=9600 start=2026-12-21T08:00:00Z clock=" +
                          leg.clock),
                  "ok");
        EXPECT_NE(command("status COM" + std::to_string(leg.port)).find("ok source=globe "), std::string::npos);
        fds.push_back(openPort(leg.port, B9600));
        ASSERT_GE(fds.back(), 0);
    }
    std::vector<std::string> heard(fds.size());
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < fds.size(); ++i)
        readers.emplace_back([&, i] {
            heard[i] = readFor(fds[i], 3000, "$GPRMC");
            heard[i] += readFor(fds[i], 500, "\n");
        });
    for (std::thread& t : readers) t.join();
    for (int fd : fds) ::close(fd);

    auto checksumOk = [](const std::string& line) {
        const std::size_t star = line.find('*');
        if (line.empty() || line[0] != '$' || star == std::string::npos || star + 3 > line.size()) return false;
        return std::strtoul(line.substr(star + 1, 2).c_str(), nullptr, 16) == nmeaChecksum(line.data(), star);
    };
    auto degrees = [](const std::string& field, int degreeDigits) {
        return std::atof(field.substr(0, degreeDigits).c_str()) + std::atof(field.substr(degreeDigits).c_str()) / 60;
    };
    for (std::size_t i = 0; i < fds.size(); ++i) {
        const Leg& leg = legs[i];
        const std::size_t at = heard[i].find("$GPRMC,");
        ASSERT_NE(at, std::string::npos) << leg.clock << ": " << heard[i];
        const std::string rmc = heard[i].substr(at, heard[i].find('\r', at) - at);
        EXPECT_TRUE(checksumOk(rmc)) << rmc;
        std::vector<std::string> f;
        std::istringstream fields(rmc.substr(0, rmc.find('*')));
        for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
        ASSERT_GE(f.size(), 8u) << rmc;
        EXPECT_EQ(f[2], "A") << rmc;
        EXPECT_EQ(f[4] + f[6], leg.letters) << rmc;
        EXPECT_NEAR(degrees(f[3], 2), leg.latitude, 0.05) << rmc;
        EXPECT_NEAR(degrees(f[5], 3), leg.longitude, 0.05) << rmc;
        if (leg.knots > 0) {
            EXPECT_DOUBLE_EQ(std::atof(f[7].c_str()), leg.knots) << rmc;
        }
    }
}

// Cycles longer than the line can carry as often as they are asked for (a recording of long
// cycles, five a second, at 4800 bit/s): like a receiver, the simulator loses whole cycles
// instead of sending ever older ones, and never tears one.
TEST_F(Simulator, ALineTooSlowForItsCyclesLosesCyclesInsteadOfFallingBehind) {
    std::string log = bed_ + "/long-cycles.log";
    {
        std::ofstream out(log);
        for (int i = 0; i < 50; ++i) {
            char time[16];
            std::snprintf(time, sizeof time, "%05.2f", 0.2 * i);
            for (int k = 0; k < 4; ++k)
                out << "$GPGSV," << time << "," << k << "," << std::string(50, 'x') << "*00\r\n";
            out << "$GPRMC,1000" << time << ",A*00\r\n";
        }
    }
    // About 300 bytes a cycle: 1500 bytes a second asked of a line that carries 480.
    ASSERT_EQ(command("port COM8 replay:" + log + " rate=4800 pace=5 paced"), "ok");
    int fd = openPort(8, B4800);
    ASSERT_GE(fd, 0);
    const TimedText got = readTimed(fd, 3.5);
    ::close(fd);

    struct Cycle {
        double recorded, arrived;
    };
    std::vector<Cycle> cycles;
    std::size_t at = got.text.find("$GPGSV,");  // the first whole cycle
    for (std::size_t rmc; at != std::string::npos && (rmc = got.text.find("$GPRMC,1000", at)) != std::string::npos;) {
        const std::size_t end = got.text.find('\n', rmc);
        if (end == std::string::npos) break;
        const std::string time = got.text.substr(rmc + 11, 5);
        // Each cycle whole and in order: its four lines carry its RMC's time.
        const std::string cycle = got.text.substr(at, end + 1 - at);
        for (int k = 0; k < 4; ++k)
            EXPECT_NE(cycle.find("$GPGSV," + time + "," + std::to_string(k) + ","), std::string::npos) << cycle;
        EXPECT_EQ(cycle.size(), 4 * 70u + 23u) << cycle;
        cycles.push_back({std::atof(time.c_str()), got.when(end)});
        at = end + 1;
    }
    ASSERT_GE(cycles.size(), 4u) << got.text;
    // Between the first and the last cycle heard, the recording moved on as far as the clock
    // did: a cycle arrives no later than the line takes to carry it after it was due.
    const double recorded = cycles.back().recorded - cycles.front().recorded;
    const double arrived = cycles.back().arrived - cycles.front().arrived;
    EXPECT_GT(recorded, arrived - 0.7) << cycles.size() << " cycles";
    EXPECT_LT(recorded, arrived + 0.7) << cycles.size() << " cycles";
}

// A receiver holding its input: the program's writes go nowhere while its sentences still
// arrive; release (or a reset) lets the writes through again.
TEST_F(Simulator, HeldInputStopsThePortsWritesButNotTheReceiver) {
    ASSERT_EQ(command("port COM5 scenario rate=4800"), "ok");
    int fd = openPort(5, B4800);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(command("hold COM5"), "ok");
    EXPECT_NE(command("status COM5").find(" held=1 "), std::string::npos);
    const std::string sent = "$PSRF108,01*03\r\n";
    EXPECT_LT(::write(fd, sent.data(), sent.size()), 1) << "a held line took bytes";
    EXPECT_NE(readFor(fd, 2500, "$GPRMC").find("$GPRMC"), std::string::npos) << "the receiver went quiet";
    EXPECT_EQ(slurp(bed_ + "/rx/from-com5.bin"), "");

    ASSERT_EQ(command("release COM5"), "ok");
    EXPECT_NE(command("status COM5").find(" held=0 "), std::string::npos);
    ASSERT_EQ(::write(fd, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(slurp(bed_ + "/rx/from-com5.bin"), sent);

    ASSERT_EQ(command("hold COM5"), "ok");
    ASSERT_EQ(command("stop-all"), "ok");
    EXPECT_NE(command("status COM5").find(" held=0 "), std::string::npos);
    EXPECT_EQ(::write(fd, sent.data(), sent.size()), static_cast<ssize_t>(sent.size())) << "a reset keeps the hold";
    ::close(fd);
    EXPECT_EQ(command("vanish COM5"), "ok");
    EXPECT_EQ(command("hold COM5").compare(0, 6, "error "), 0);
    EXPECT_EQ(command("hold COM99").compare(0, 6, "error "), 0);
}

// The command mode as scripts use it: the answer on stdout, the exit status 0 for "ok", 1 for
// a refusal, 2 for arguments it cannot take (with nothing sent), whether the command comes as
// one line or as words.
TEST_F(Simulator, TheCommandModePrintsTheAnswerAndTellsARefusalByItsStatus) {
    struct Case {
        std::vector<std::string> command;
        int status;
        const char* answerBegins;  // nullptr: nothing on stdout
    };
    const Case cases[] = {
        {{"ping"}, 0, "ok\n"},
        {{"port", "COM2", "scenario", "rate=9600", "seed=3"}, 0, "ok\n"},
        {{"status COM2"}, 0, "ok source=scenario rate=9600 fast=0 "},
        {{"jump"}, 1, "error "},
        {{"port", "COM12", "scenario"}, 1, "error "},
        {{"port COM2 sideways"}, 1, "error "},
        {{"--timeout", "soon", "ping"}, 2, nullptr},
        {{"--timeout", "500"}, 2, nullptr},
        {{}, 2, nullptr},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {bed_};
        args.insert(args.end(), c.command.begin(), c.command.end());
        const CtlRun run = runCtl(args);
        std::string shown;
        for (const std::string& w : c.command) shown += "[" + w + "]";
        EXPECT_EQ(run.status, c.status) << shown << ": " << run.out << run.err;
        if (c.answerBegins) {
            EXPECT_EQ(run.out.compare(0, std::strlen(c.answerBegins), c.answerBegins), 0) << shown << ": " << run.out;
            EXPECT_EQ(run.out.back(), '\n') << shown;
        } else {
            EXPECT_EQ(run.out, "") << shown;
            EXPECT_NE(run.err.find("usage"), std::string::npos) << shown << ": " << run.err;
        }
    }
    // A command that acts on a real port: the fed bytes are on the line once it has answered.
    int fd = openPort(4, B4800);
    ASSERT_GE(fd, 0);
    const CtlRun fed = runCtl({bed_, "feed", "COM4", "24 47 0D", "0A"});
    EXPECT_EQ(fed.status, 0) << fed.out << fed.err;
    EXPECT_EQ(fed.out, "ok\n");
    EXPECT_EQ(readFor(fd, 500, "\n"), "$G\r\n");
    ::close(fd);
    EXPECT_EQ(controlLeftovers(), std::vector<std::string>{});
}

// No simulator to answer: a clear word on stderr and status 3 within the time-out, never a
// wait without end; the command is taken back, so a simulator started later does not run it.
TEST_F(Simulator, TheCommandModeWithoutASimulatorSaysSoInsteadOfWaiting) {
    const std::string nowhere = bed_ + "/no-bed-here";
    CtlRun run = runCtl({nowhere, "ping"});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("no simulator's bed"), std::string::npos) << run.err;

    // Stopped: its ready file is gone, so nothing may answer for as long as the time-out.
    ASSERT_EQ(command("port COM3 scenario"), "ok");
    int status = stopSimulator(SIGTERM);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    run = runCtl({bed_, "--timeout", "300", "ping"});
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("no simulator is running on " + bed_), std::string::npos) << run.err;
    EXPECT_EQ(controlLeftovers(), std::vector<std::string>{});
}

TEST_F(Simulator, TheCommandModeToAKilledSimulatorSaysItIsNotRunning) {
    // Killed, it leaves its ready file naming a process that is gone: the client can tell.
    const long pid = pid_;
    stopSimulator(SIGKILL);
    ASSERT_EQ(access((bed_ + "/gpssim.ready").c_str(), F_OK), 0);
    const CtlRun run = runCtl({bed_, "status", "COM1"});
    EXPECT_EQ(run.status, 3) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("(pid " + std::to_string(pid) + ") is not running"), std::string::npos) << run.err;
    EXPECT_EQ(controlLeftovers(), std::vector<std::string>{});
}

}  // namespace
