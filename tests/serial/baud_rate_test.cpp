/*
 * Checks the mapping from requested to applied baud rate, one parameterised test per pair.
 */
#include <gtest/gtest.h>

#include "serial/baud_rate.h"

namespace {

struct RateCase {
    int requested;
    int applied;
};

class AppliedBaudRate : public ::testing::TestWithParam<RateCase> {};

TEST_P(AppliedBaudRate, FollowsTheDriverTable) {
    EXPECT_EQ(appliedBaudRate(GetParam().requested), GetParam().applied);
}

// 12800 and 25600 come out ten times higher, as 128000 and 256000, yet asking for 128000 or 256000
// directly gives 4800, as do the other rates the table doesn't know, zero and negative ones
// included.
INSTANTIATE_TEST_SUITE_P(
    Table, AppliedBaudRate,
    ::testing::Values(RateCase{110, 110}, RateCase{300, 300}, RateCase{600, 600},
                      RateCase{1200, 1200}, RateCase{2400, 2400}, RateCase{9600, 9600},
                      RateCase{14400, 14400}, RateCase{19200, 19200}, RateCase{38400, 38400},
                      RateCase{56000, 56000}, RateCase{57600, 57600}, RateCase{115200, 115200},
                      RateCase{12800, 128000}, RateCase{25600, 256000}, RateCase{4800, 4800},
                      RateCase{31250, 4800}, RateCase{128000, 4800}, RateCase{256000, 4800},
                      RateCase{0, 4800}, RateCase{-9600, 4800}, RateCase{230400, 4800}));

}  // namespace
