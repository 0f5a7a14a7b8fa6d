/*
 * Checks how port names are stored in a fixed buffer and turned into the path the device is opened
 * by. The tests run unchanged for both programs: buffer sizes, character type and expected paths
 * follow kPocketPc and the capacity constants. A name is first copied in by assignAsciiPortName or
 * assignPortName, and devicePathFor then builds the path from that stored copy in a second,
 * separate buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "serial/port_name.h"

namespace {

using Name = std::basic_string<PortNameChar>;

// Casts character by character, so one ASCII literal can be compared whichever type PortNameChar
// is.
Name widen(const char* ascii) {
    Name n;
    for (; *ascii; ++ascii) n.push_back(static_cast<PortNameChar>(*ascii));
    return n;
}

struct PortNameFixture : ::testing::Test {
    PortNameChar name[kPortNameCapacity];
    void SetUp() override { assignAsciiPortName(name, "COM1:"); }
    Name current() const { return Name(name); }
};

TEST_F(PortNameFixture, RoomDependsOnTheProgram) {
    EXPECT_EQ(kPortNameCapacity, kPocketPc ? 10 : 12);
    EXPECT_EQ(sizeof(PortNameChar), kPocketPc ? sizeof(wchar_t) : 1u);
}

TEST_F(PortNameFixture, EmptyNameKeepsTheCurrentOne) {
    // Empty and null both return 0 and leave the old name standing, unlike a name that is too
    // long.
    Name empty;
    EXPECT_EQ(assignPortName(name, empty.c_str()), 0);
    EXPECT_EQ(assignPortName(name, static_cast<const PortNameChar*>(nullptr)), 0);
    EXPECT_EQ(current(), widen("COM1:"));
}

TEST_F(PortNameFixture, NamesThatFitAreTakenWithTheirNul) {
    EXPECT_EQ(assignPortName(name, widen("COM11:").c_str()), 1);
    EXPECT_EQ(current(), widen("COM11:"));
    // The longest name that fits: 9 characters on Pocket PC, 11 on the desktop, the last element
    // being left for the NUL.
    Name longest(kPortNameCapacity - 1, static_cast<PortNameChar>('C'));
    EXPECT_EQ(assignPortName(name, longest.c_str()), 1);
    EXPECT_EQ(current(), longest);
}

TEST_F(PortNameFixture, NamesThatDoNotFitAreRefusedAndLeaveNoName) {
    // One character too many: the text alone fills the buffer and its NUL has no room.
    Name tooLong(kPortNameCapacity, static_cast<PortNameChar>('C'));
    // The guard lies directly behind the name, so a copy running past the end would change its '#'
    // characters.
    struct {
        PortNameChar name[kPortNameCapacity];
        PortNameChar guard[4];
    } guarded;
    for (auto& c : guarded.guard) c = static_cast<PortNameChar>('#');
    assignAsciiPortName(guarded.name, "COM1:");
    EXPECT_EQ(assignPortName(guarded.name, tooLong.c_str()), 0);
    EXPECT_EQ(guarded.name[0], 0);
    for (auto c : guarded.guard) EXPECT_EQ(c, static_cast<PortNameChar>('#'));
}

// The name each program opens a port's device by: the desktop takes every numbered COM port
// by its "\\.\" name, the only one under which COM10 and above open; Pocket PC keeps "COMn:".
TEST(DevicePath, DesktopOpensNumberedComPortsByTheirDeviceNames) {
    // Only COM, digits and at most one final colon get the desktop prefix, and that colon is
    // dropped: "COM10:" becomes "\\.\COM10". Letter case is kept, and anything else passes through
    // unchanged.
    struct Case {
        const char* name;
        const char* desktop;
        const char* pocket;
    } cases[] = {
        {"COM1:", "\\\\.\\COM1", "COM1:"},
        {"COM9:", "\\\\.\\COM9", "COM9:"},
        {"COM10:", "\\\\.\\COM10", "COM10:"},
        {"COM11:", "\\\\.\\COM11", "COM11:"},
        {"COM3", "\\\\.\\COM3", "COM3"},
        {"com4:", "\\\\.\\com4", "com4:"},
        {"COM:", "COM:", "COM:"},
        {"COMX:", "COMX:", "COMX:"},
        {"COM1:x", "COM1:x", "COM1:x"},
        {"COM1::", "COM1::", "COM1::"},
        {"NOSUCHDEV", "NOSUCHDEV", "NOSUCHDEV"},
        {"\\\\.\\COM5", "\\\\.\\COM5", "\\\\.\\COM5"},
    };
    for (const Case& c : cases) {
        PortNameChar name[kPortNameCapacity];
        assignAsciiPortName(name, c.name);
        ASSERT_EQ(Name(name), widen(c.name));
        PortNameChar path[kDevicePathCapacity];
        devicePathFor(name, path);
        EXPECT_EQ(Name(path), widen(kPocketPc ? c.pocket : c.desktop)) << c.name;
    }
    // The longest name the port holds still fits with the prefix.
    Name longest = widen(kPocketPc ? "COM123456" : "COM12345678");
    // With 11 characters and no colon to drop, the desktop path takes 4 + 11 characters and a NUL,
    // 16 elements in all.
    ASSERT_EQ(longest.size(), static_cast<size_t>(kPortNameCapacity - 1));
    PortNameChar name[kPortNameCapacity];
    ASSERT_EQ(assignPortName(name, longest.c_str()), 1);
    PortNameChar path[kDevicePathCapacity];
    devicePathFor(name, path);
    EXPECT_EQ(Name(path), kPocketPc ? longest : widen("\\\\.\\") + longest);
}

}  // namespace
