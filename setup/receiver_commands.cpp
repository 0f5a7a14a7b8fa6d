/*
 * Picks the receiver command for a setup control and lays out a command's bytes, line ends
 * included, in a composer.
 */
#include "setup/receiver_commands.h"

// Any other role gives false and leaves `command` untouched, so its content counts only after
// true.
bool commandForControl(SetupControl role, bool checkedAfterClick, ReceiverCommand& command) {
    switch (role) {
        case SetupControl::HotStart:
            command = kHotStart;
            return true;
        case SetupControl::ColdStart:
            command = kColdStart;
            return true;
        case SetupControl::WarmStart:
            command = kWarmStart;
            return true;
        case SetupControl::PowerSave:
            command = checkedAfterClick ? kPowerSaveOn : kPowerSaveOff;
            return true;
        case SetupControl::Sbas:
            command = checkedAfterClick ? kSbasOn : kSbasOff;
            return true;
        default:
            return false;
    }
}

void composeCommand(CommandComposer& composer, const ReceiverCommand& command) {
    constexpr char kCarriageReturn = 13;
    constexpr char kLineFeed = 10;
    composer.clear();
    // A Framed command becomes CR LF, text, CR LF; any other gets just the closing CR LF.
    if (command.framing == CommandFraming::Framed) {
        composer.appendByte(kCarriageReturn);
        composer.appendByte(kLineFeed);
    }
    composer.appendString(command.text, 1);
    composer.appendByte(kCarriageReturn);
    composer.appendByte(kLineFeed);
}
