// The SiRF receiver commands behind the setup panel's buttons and boxes, and how each is put
// on the line.
#pragma once

#include "serial/command_composer.h"
#include "setup/setup_controls.h"

// Framed: carriage return and line feed before the text as well as after its checksum digits,
// so the receiver sees the command on a line of its own even when a partial line is pending.
// Trailed: the line end after the checksum digits only.
enum class CommandFraming { Framed, Trailed };

struct ReceiverCommand {
    const char* text;  // up to and including the "*"; the checksum digits are appended
    CommandFraming framing;
};

inline constexpr ReceiverCommand kHotStart = {"$PSRF104,0,0,0,96000,237759,922,12,1*",
                                              CommandFraming::Framed};
inline constexpr ReceiverCommand kColdStart = {"$PSRF104,0,0,0,96000,237759,922,12,4*",
                                               CommandFraming::Framed};
inline constexpr ReceiverCommand kWarmStart = {"$PSRF104,0,0,0,96000,237759,922,12,2*",
                                               CommandFraming::Framed};
inline constexpr ReceiverCommand kPowerSaveOn = {"$PSRF107,0,400,1000*", CommandFraming::Trailed};
inline constexpr ReceiverCommand kPowerSaveOff = {"$PSRF107,0,1000,1000*",
                                                  CommandFraming::Trailed};
inline constexpr ReceiverCommand kSbasOn = {"$PSRF108,01*", CommandFraming::Framed};
inline constexpr ReceiverCommand kSbasOff = {"$PSRF108,00*", CommandFraming::Framed};

// The command a click on the control sends. For the two check boxes it depends on the state
// the box has after the click (an automatic check box has already changed when it notifies).
// False for controls that send no command.
bool commandForControl(SetupControl role, bool checkedAfterClick, ReceiverCommand& command);

// Composes the command in the writer's buffer: cleared first, then the line ends the framing
// asks for around the text with its checksum digits.
void composeCommand(CommandComposer& composer, const ReceiverCommand& command);
