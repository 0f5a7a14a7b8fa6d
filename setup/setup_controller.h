// What the setup panel does: opening and closing the receiver, the enabling of its controls,
// the receiver commands and the log entries that go with them.
//
// The rules live here, in plain C++; the Win32 panel implements the two small interfaces
// below with its controls, the engine and the command writer, and hands each notification to
// one call of the controller. The tests implement them with recorders.
#pragma once

#include <cstdint>

#include "serial/command_composer.h"
#include "serial/port_name.h"
#include "setup/receiver_commands.h"
#include "setup/setup_controls.h"

// The panel's own texts.
inline constexpr const char* kOpenCaption = "Open GPS";
inline constexpr const char* kCloseCaption = "Close GPS";
inline constexpr const char* kOpenedEntry = "GPS Open...";
inline constexpr const char* kClosedEntry = "GPS Close..";
inline constexpr const char* kDoneEntry = "           ...Done";
inline constexpr const char* kOpenFailedText = "Can not open COMPORT.";
inline constexpr const char* kMessageTitle = "Orbisk";

// What the desktop panel tells the main frame after each open or close.
enum class FrameNotice { Opened, Closed };

// The panel's controls. Texts are 8-bit; the Pocket PC panel converts them for its UTF-16
// controls.
class SetupView {
public:
    virtual ~SetupView() = default;
    virtual void setOpenCloseCaption(const char* text) = 0;
    // Appends to the end of the log list. Also called on the command writer's thread.
    virtual void appendLog(const char* text) = 0;
    virtual void enableControl(SetupControl role, bool enabled) = 0;
    // The message box "Can not open COMPORT." titled "Orbisk".
    virtual void showOpenFailure() = 0;
    // Desktop only: posted to the panel's parent, the main frame.
    virtual void notifyFrame(FrameNotice notice) = 0;
    // Selected index of a list, negative when none.
    virtual long selectedIndex(SetupControl list) = 0;
    // Reads entry `index` of the port list into a zero-filled name. False when it cannot be
    // read or does not fit.
    virtual bool portListEntry(long index, PortNameChar (&name)[kListTextCapacity]) = 0;
    virtual void selectPort(long index) = 0;
    // Runs the port scan dialog; `result` receives the index of the port found, or stays.
    virtual void runScan(std::int32_t* result, std::int32_t baudRate) = 0;
};

// The engine behind the module-wide `theEngine` and the panel's command writer.
class SetupReceiver {
public:
    virtual ~SetupReceiver() = default;
    virtual bool engineAvailable() = 0;
    virtual bool engineOpen() = 0;
    // The engine's open with initial heading 0: 1 opened, 0 already open, -1 failed.
    virtual std::int32_t openEngine(const PortNameChar* portName, std::int32_t baudRate) = 0;
    virtual void closeEngine() = 0;
    // Attaches the log list to the engine's port, when the engine holds one.
    virtual void attachLogToPort() = 0;
    virtual bool writerBusy() = 0;
    virtual CommandComposer& commandBuffer() = 0;
    // Starts the writer on the engine port's device, or on none without a port (which sends
    // nothing).
    virtual void startWriter() = 0;
    virtual void stopWriter() = 0;
};

class SetupController {
public:
    SetupController(SetupView& view, SetupReceiver& receiver) : view(view), receiver(receiver) {}

    // After the controls exist.
    void onCreate() { updateEnabling(); }
    // A WM_COMMAND from one of the panel's controls; `checked` is the state of a notifying
    // check box (false for every other control).
    void onCommand(SetupControl role, bool checked);
    void scan();
    void toggleReceiver();
    bool openReceiver();
    void updateEnabling();
    void sendFramed(const char* text);
    void sendTrailed(const char* text);
    // On the writer thread, after a successful write.
    void onCommandDone();
    void onDestroy() { receiver.stopWriter(); }

private:
    bool receiverOpen() { return receiver.engineAvailable() && receiver.engineOpen(); }
    std::int32_t selectedBaudRate() { return baudRateAt(view.selectedIndex(SetupControl::BaudList)); }
    void send(const ReceiverCommand& command);

    SetupView& view;
    SetupReceiver& receiver;
};

// Controls and whether each is enabled while the receiver is open, in the order they are
// switched. Open/Close, the two lists and the log are never disabled.
struct EnablingRule {
    SetupControl role;
    bool enabledWhenOpen;
};
inline constexpr EnablingRule kEnablingRules[] = {
    {SetupControl::PowerSave, true}, {SetupControl::Sbas, true},      {SetupControl::HotStart, true},
    {SetupControl::ColdStart, true}, {SetupControl::WarmStart, true}, {SetupControl::Scan, false},
};
