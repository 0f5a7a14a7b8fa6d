// The framing the port puts on the line over whatever the driver had. Codes as the platform
// writes them in its settings record: parity 0 none, 1 odd, 2 even, 3 mark; stop bits 0 one,
// 1 one and a half, 2 two.
#include <gtest/gtest.h>

#include "serial/line_framing.h"

namespace {

TEST(LineFraming, ParityNSwitchesParityOffAndEveryOtherCharacterKeepsTheDrivers) {
    struct Case {
        char parity;
        int driverParity;
        bool driverChecking;
        int parityAfter;
        bool checkingAfter;
    } cases[] = {
        {'N', 2, true, 0, false},  // even becomes none (NOPARITY), checking off
        {'N', 1, true, 0, false},
        {'N', 3, false, 0, false},
        {'N', 0, false, 0, false},
        {'E', 1, true, 1, true},  // only 'N' has an effect
        {'O', 2, false, 2, false},
        {'n', 2, true, 2, true},
        {0, 3, true, 3, true},
    };
    for (const Case& c : cases) {
        LineFraming driver;
        driver.parity = static_cast<std::uint8_t>(c.driverParity);
        driver.parityChecking = c.driverChecking;
        applyRequestedFraming(driver, 4800, c.parity, 8, 1);
        EXPECT_EQ(driver.parity, c.parityAfter) << "'" << c.parity << "' over " << c.driverParity;
        EXPECT_EQ(driver.parityChecking, c.checkingAfter) << "'" << c.parity << "' over " << c.driverParity;
    }
}

TEST(LineFraming, OneStopBitIsSelectedAndOtherCountsKeepTheDrivers) {
    struct Case {
        int stopBits;
        int driverStopBits;
        int after;
    } cases[] = {{1, 2, 0}, {1, 1, 0}, {1, 0, 0}, {2, 1, 1}, {0, 2, 2}, {3, 0, 0}};
    for (const Case& c : cases) {
        LineFraming driver;
        driver.stopBits = static_cast<std::uint8_t>(c.driverStopBits);
        applyRequestedFraming(driver, 4800, 'N', 8, static_cast<std::uint8_t>(c.stopBits));
        EXPECT_EQ(driver.stopBits, c.after) << c.stopBits << " over " << c.driverStopBits;
    }
}

TEST(LineFraming, BinaryModeTheByteSizeAndTheRateAreSet) {
    LineFraming driver;
    driver.binary = false;
    driver.byteSize = 7;
    driver.baudRate = 9600;
    applyRequestedFraming(driver, 12800, 'N', 8, 1);
    EXPECT_TRUE(driver.binary);
    EXPECT_EQ(driver.byteSize, 8);
    EXPECT_EQ(driver.baudRate, 128000u);
    applyRequestedFraming(driver, 31250, 'N', 7, 1);
    EXPECT_EQ(driver.byteSize, 7);
    EXPECT_EQ(driver.baudRate, 4800u);
}

}  // namespace
