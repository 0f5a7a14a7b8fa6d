#include <gtest/gtest.h>

#include <string>

#include "serial/port_name.h"

namespace {

using Name = std::basic_string<PortNameChar>;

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
    Name empty;
    EXPECT_EQ(assignPortName(name, empty.c_str()), 0);
    EXPECT_EQ(assignPortName(name, static_cast<const PortNameChar*>(nullptr)), 0);
    EXPECT_EQ(current(), widen("COM1:"));
}

TEST_F(PortNameFixture, NamesThatFitAreTakenWithTheirNul) {
    EXPECT_EQ(assignPortName(name, widen("COM11:").c_str()), 1);
    EXPECT_EQ(current(), widen("COM11:"));
    Name longest(kPortNameCapacity - 1, static_cast<PortNameChar>('C'));
    EXPECT_EQ(assignPortName(name, longest.c_str()), 1);
    EXPECT_EQ(current(), longest);
}

TEST_F(PortNameFixture, NamesThatDoNotFitAreRefusedAndLeaveNoName) {
    Name tooLong(kPortNameCapacity, static_cast<PortNameChar>('C'));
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

}  // namespace
