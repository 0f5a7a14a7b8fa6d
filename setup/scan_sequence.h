// The port scan as a sequence of steps: each step probes one port (open it, wait up to five
// seconds for a fix, close it) and lists the outcome, and the step after the last port lists
// the completion line. Whoever runs the scan calls step() each time the step it was asked to
// schedule comes due, and gives the sequence the two interfaces below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/variant.h"
#include "serial/port_name.h"

// What the two programs' scans do differently, side by side.
struct ScanVariant {
    int portCount;  // COM1 to COM(portCount)
    // Each step posted as soon as the one before has ended; otherwise every step, the
    // completing one included, follows a timer of kStepDelayMs.
    bool stepsBackToBack;
    const char* completedLine;
    const char* finishedStatus;
    const char* probingStatus;  // the bit rate and the port number
};
inline constexpr ScanVariant kDesktopScan = {10, false, "Scan completed.", "Scanning finished",
                                             "Baudrate %d Scanning COM%d..."};
inline constexpr ScanVariant kPocketScan = {11, true, "Scan completed!", "Scanning finished!",
                                            "Baudrate %d ScanningCOM%d..."};
inline constexpr ScanVariant kScan = kPocketPc ? kPocketScan : kDesktopScan;

inline constexpr int kScanPortCount = kScan.portCount;
inline constexpr bool kStepsBackToBack = kScan.stepsBackToBack;
inline constexpr unsigned kProbeWaitMs = 5000;
inline constexpr unsigned kStepDelayMs = 500;

inline constexpr const char* kFoundLine = "Scan COM%d...Found GPS!";
inline constexpr const char* kNoneLine = "Scan COM%d...(None)";
inline constexpr const char* kOpenFailedLine = "Scan COM%d...(Open failed)";
inline constexpr const char* kCompletedLine = kScan.completedLine;
inline constexpr const char* kFinishedStatus = kScan.finishedStatus;
inline constexpr const char* kProbingStatus = kScan.probingStatus;

enum class ProbeWait { Signalled, TimedOut, Failed };

// The probe port and the detection event, as one step uses them.
class ScanProbe {
public:
    virtual ~ScanProbe() = default;
    // Creates the detection event (not signalled) and makes it the one a fix sets.
    virtual void armDetection() = 0;
    virtual void resetDetection() = 0;
    virtual void setPortName(const PortNameChar* name) = 0;
    virtual bool openPort() = 0;
    virtual ProbeWait waitForFix(unsigned milliseconds) = 0;
    // Returns only once the port's reader thread can no longer announce a fix.
    virtual void closePort() = 0;
    // Makes the event unreachable for the fix callback, then closes it.
    virtual void disarmDetection() = 0;
};

// Where the scan shows its progress and schedules its next step.
class ScanScreen {
public:
    virtual ~ScanScreen() = default;
    // Repaints the status line at once, before the step blocks in its wait.
    virtual void repaintStatusNow() = 0;
    virtual void appendLine(const char* text) = 0;
    // Desktop: a timer of kStepDelayMs whose expiry posts the next step.
    virtual void startStepTimer(unsigned milliseconds) = 0;
    // Pocket PC: the next step is posted at once.
    virtual void postStep() = 0;
};

class ScanSequence {
public:
    // Before the scan is shown: nothing probed yet, the caller's result left as it is (the
    // caller sets it to -1).
    void begin(std::int32_t* result, std::int32_t baudRate);
    // Once the screen shows the scan: schedules the first step.
    void start(ScanScreen& screen) { scheduleNext(screen); }
    // One step.
    void step(ScanProbe& probe, ScanScreen& screen);
    // The desktop's Cancel: a port already found is discarded.
    void discardFind();

    // The status line for the current state.
    void statusText(char* out, std::size_t capacity) const;
    // The port name probed next: "COM%d:" for the given 0-based index, in the port's text.
    static bool portName(int index, PortNameChar (&name)[kPortNameCapacity]);

    std::int32_t portIndex() const { return index; }
    std::int32_t baudRate() const { return rate; }
    std::int32_t* result() const { return found; }

private:
    void scheduleNext(ScanScreen& screen);
    void appendPortLine(ScanScreen& screen, const char* format) const;

    std::int32_t* found = nullptr;
    std::int32_t rate = 4800;
    std::int32_t index = -1;
};
