// The port scan dialog: probes COM1, COM2 and so on with an NMEA port of its own, lists one
// line per port and hands the index of the first port that produced a fix to its caller.
// The steps and their texts are ScanSequence's; this class owns the probe port and the
// detection event and moves the dialog's messages.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "nmea/gps_fix.h"
#include "serial/nmea_port.h"
#include "setup/scan_sequence.h"
#include "shell/resource_ids.h"
#include "shell/win/window_base.h"

// Where each program puts the list box and the status line (pixels).
struct ScanDialogLayout {
    RECT list, status;
};
inline constexpr ScanDialogLayout kScanLayout =
    kPocketPc ? ScanDialogLayout{{40, 55, 40 + 160, 55 + 145}, {20, 30, 240, 50}}
              : ScanDialogLayout{{10, 15, 10 + 230, 15 + 205}, {10, 220, 240, 240}};

// The list box's id and place, the status line's rectangle, the timer and the step command.
inline constexpr int kScanListId = kResources.scanList;
inline constexpr RECT kScanListRect = kScanLayout.list;
inline constexpr RECT kScanStatusRect = kScanLayout.status;
inline constexpr UINT_PTR kScanTimerId = 100;
inline constexpr WORD kScanStepCommand = 10;
inline constexpr const TCHAR* kDetectEventName = TEXT("GPS_DETECT_EVENT");

class ScanDialog : public DialogBase, private ScanProbe, private ScanScreen {
public:
    ScanDialog() = default;
    ~ScanDialog() override;

    ScanDialog(const ScanDialog&) = delete;
    ScanDialog& operator=(const ScanDialog&) = delete;

    // Runs the modal dialog; `result` (set to -1 by the caller) receives the index of the
    // first port found, 0 for COM1. Returns the dialog's end code: 1 for OK (the Pocket PC
    // Done button), 2 for Cancel on the desktop.
    INT_PTR run(int templateId, HWND parent, std::int32_t* result, std::int32_t baudRate);
    INT_PTR handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // The probe port's fix callback, on its reader thread; context is the dialog. Sets the
    // step's detection event when there is one, and touches nothing else. Always 0.
    static int onProbeFix(GpsFix* fix, void* context);

    NmeaPort port;
    // The event of the step under way; null between steps.
    std::atomic<HANDLE> detectEvent{nullptr};

    std::int32_t portIndex() const { return sequence.portIndex(); }

private:
    void onInitDialog();
    void paint();
    void drawStatusLine(HDC dc);

    // ScanProbe
    void armDetection() override;
    void resetDetection() override;
    void setPortName(const PortNameChar* name) override;
    bool openPort() override;
    ProbeWait waitForFix(unsigned milliseconds) override;
    void closePort() override;
    void disarmDetection() override;

    // ScanScreen
    void repaintStatusNow() override;
    void appendLine(const char* text) override;
    void startStepTimer(unsigned milliseconds) override;
    void postStep() override;

    ScanSequence sequence;
};
