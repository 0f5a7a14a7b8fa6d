// Windows test programs' handle on the test bed's receiver simulator (tools/gpssim/README.md).
// The simulator runs natively beside Wine; the only way to it is the bed folder, which the bed
// hands over as ORBISK_BED (a Z:\ path). Every call blocks until the simulator has answered and
// fails the current test when it does not answer in time.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

class SimControl {
public:
    // The bed folder, or an empty string outside the bed.
    static std::string bedFolder();

    // Sends one command line ("port COM2 scenario rate=4800", "feed COM3 2447...", "stop-all")
    // and returns the simulator's answer, "ok ..." or "error ...". No answer within timeoutMs
    // fails the test and returns "error no answer".
    static std::string command(const std::string& line, unsigned timeoutMs = 5000);

    // command() whose answer must start with "ok"; anything else fails the test.
    static bool commandOk(const std::string& line, unsigned timeoutMs = 5000);

    // Every port silent at 4800 bit/s, nothing recorded: the state a test starts from.
    static bool reset();

    // Writes these exact bytes to the program's side of the port; returns once they are on the line.
    static bool feed(const std::string& port, const std::string& bytes);

    // Everything the program has sent on the port since the last clear ("COM2" or "COM2:").
    static std::string received(const std::string& port);
    static bool clearReceived(const std::string& port);

    // Wait until received(port) contains needle / holds at least count bytes.
    static bool waitForReceived(const std::string& port, const std::string& needle, unsigned timeoutMs = 5000);
    static bool waitForReceivedBytes(const std::string& port, std::size_t count, unsigned timeoutMs = 5000);

    // One field of the "status" answer, e.g. status("COM2", "line") for the bit rate the program set.
    static std::string status(const std::string& port, const std::string& field);
};

#define SKIP_WITHOUT_BED()                                                                      \
    do {                                                                                        \
        if (SimControl::bedFolder().empty())                                                    \
            GTEST_SKIP() << "not inside the test bed (ORBISK_BED unset; run through ctest)";    \
    } while (0)
