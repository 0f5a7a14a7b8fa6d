#include "setup/setup_controller.h"

#include "base/variant.h"

void SetupController::onCommand(SetupControl role, bool checked) {
    switch (role) {
        case SetupControl::Scan:
            scan();
            return;
        case SetupControl::OpenClose:
            toggleReceiver();
            return;
        default:
            break;
    }
    ReceiverCommand command;
    if (commandForControl(role, checked, command)) send(command);
}

void SetupController::scan() {
    std::int32_t result = -1;
    view.runScan(&result, selectedBaudRate());
    // The Pocket PC scan goes one port further (COM11) than the list names; selecting an
    // index the list does not hold would clear its selection, and the next open would then
    // take COM1. Such a find is listed by the scan but leaves the selection as it was.
    if (result >= 0 && result < kPortListCount) view.selectPort(result);
}

void SetupController::toggleReceiver() {
    FrameNotice notice;
    if (!receiver.engineAvailable() || receiver.engineOpen()) {
        // The writer goes first: a command still being retried must end before the port's
        // device handle is closed, or its next attempt would write to a closed (and perhaps
        // already reused) handle value.
        receiver.stopWriter();
        if (receiver.engineAvailable()) receiver.closeEngine();
        view.setOpenCloseCaption(kOpenCaption);
        view.appendLog(kClosedEntry);
        notice = FrameNotice::Closed;
    } else if (openReceiver()) {
        view.setOpenCloseCaption(kCloseCaption);
        view.appendLog(kOpenedEntry);
        notice = FrameNotice::Opened;
    } else {
        view.showOpenFailure();
        notice = FrameNotice::Closed;
    }
    if constexpr (kDesktop) view.notifyFrame(notice);
    updateEnabling();
}

bool SetupController::openReceiver() {
    if (!receiver.engineAvailable()) return false;
    if (receiver.engineOpen()) return true;

    long entry = view.selectedIndex(SetupControl::PortList);
    if (entry < 0) entry = 0;
    PortNameChar name[kListTextCapacity] = {};
    if (!view.portListEntry(entry, name)) return false;

    switch (receiver.openEngine(name, selectedBaudRate())) {
        case 1:
            receiver.attachLogToPort();
            return true;
        case 0:
            return true;
        default:
            // The engine holds no port after a failed open; nothing to close here.
            return false;
    }
}

void SetupController::updateEnabling() {
    const bool open = receiverOpen();
    for (const EnablingRule& rule : kEnablingRules)
        view.enableControl(rule.role, rule.enabledWhenOpen == open);
}

void SetupController::sendFramed(const char* text) { send({text, CommandFraming::Framed}); }

void SetupController::sendTrailed(const char* text) { send({text, CommandFraming::Trailed}); }

// The writer's buffer is only composed while it is idle: a busy writer thread may still be
// reading it. A refused command leaves no trace in the log.
void SetupController::send(const ReceiverCommand& command) {
    if (!receiverOpen() || receiver.writerBusy()) return;
    view.appendLog(command.text);
    composeCommand(receiver.commandBuffer(), command);
    receiver.startWriter();
}

void SetupController::onCommandDone() {
    view.appendLog(kDoneEntry);
    receiver.stopWriter();
}
