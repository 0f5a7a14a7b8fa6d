#include "setup/scan_sequence.h"

#include <cstdio>
#include <cstring>

#include "setup/setup_controls.h"

void ScanSequence::begin(std::int32_t* result, std::int32_t baudRate) {
    found = result;
    rate = baudRate;
    index = -1;
}

// Why the detection event cannot be set after it is gone: the event exists only inside a
// step, and within the step the port is closed before the event is disarmed. Closing the
// probe port returns only once its reader thread has ended (the serial port's close waits for
// it), so no fix callback can run between the disarm and the next step's arm; between steps
// the port is never open. The callback therefore always finds either the event of the current
// step or none, and needs no lock.
void ScanSequence::step(ScanProbe& probe, ScanScreen& screen) {
    probe.armDetection();
    if (index >= kScanPortCount - 1) {
        index = -1;
        screen.repaintStatusNow();
        screen.appendLine(kCompletedLine);
    } else {
        ++index;
        probe.resetDetection();
        PortNameChar name[kPortNameCapacity];
        portName(index, name);
        probe.setPortName(name);
        screen.repaintStatusNow();
        if (probe.openPort()) {
            const ProbeWait outcome = probe.waitForFix(kProbeWaitMs);
            if (outcome == ProbeWait::Signalled) {
                // Only the first port that answers is reported; later ones are listed only.
                if (found && *found < 0) *found = index;
                appendPortLine(screen, kFoundLine);
            } else {
                appendPortLine(screen, kNoneLine);
            }
            probe.closePort();
        } else {
            appendPortLine(screen, kOpenFailedLine);
        }
        scheduleNext(screen);
    }
    probe.disarmDetection();
}

void ScanSequence::discardFind() {
    if (found) *found = -1;
}

void ScanSequence::scheduleNext(ScanScreen& screen) {
    if constexpr (kStepsBackToBack) {
        screen.postStep();
    } else {
        screen.startStepTimer(kStepDelayMs);
    }
}

void ScanSequence::appendPortLine(ScanScreen& screen, const char* format) const {
    char line[40];
    std::snprintf(line, sizeof line, format, static_cast<int>(index + 1));
    screen.appendLine(line);
}

void ScanSequence::statusText(char* out, std::size_t capacity) const {
    if (!out || capacity == 0) return;
    if (index < 0) {
        std::snprintf(out, capacity, "%s", kFinishedStatus);
    } else {
        std::snprintf(out, capacity, kProbingStatus, static_cast<int>(rate),
                      static_cast<int>(index + 1));
    }
}

bool ScanSequence::portName(int index, PortNameChar (&name)[kPortNameCapacity]) {
    char text[kPortNameCapacity];
    if (!formatPortName(index + 1, text, sizeof text)) {
        name[0] = 0;
        return false;
    }
    assignAsciiPortName(name, text);
    return true;
}
