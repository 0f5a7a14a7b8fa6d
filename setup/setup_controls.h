// The setup panel's controls, lists and painted parts, as data: which window class, caption,
// style, child id and rectangle each control has in each program. The Win32 panel creates the
// controls from this table; the native tests read the same table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/variant.h"
#include "celayer/platform_values.h"
#include "serial/port_name.h"
#include "shell/resource_ids.h"

// In creation order, which is also the order of the table below.
enum class SetupControl {
    PortList,
    BaudList,
    Scan,
    OpenClose,
    HotStart,
    ColdStart,
    WarmStart,
    PowerSave,
    Sbas,
    Log,
};
inline constexpr int kSetupControlCount = 10;

// Pixels, (left, top)-(right, bottom), in the panel's client coordinates.
struct PanelRect {
    int left, top, right, bottom;
    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
};

// Window styles written out as numbers, so this table needs no platform header; the Win32
// panel (setup_panel.cpp) checks each against the platform's names.
namespace setupstyle {
// WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_AUTOHSCROLL | CBS_DROPDOWNLIST
inline constexpr std::uint32_t kDropList = 0x50A00043u;
// WS_CHILD | WS_VISIBLE | WS_TABSTOP: a push button
inline constexpr std::uint32_t kPushButton = 0x50010000u;
// the same plus BS_AUTOCHECKBOX
inline constexpr std::uint32_t kCheckBox = 0x50010003u;
// WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOSEL; not
// sorted, so entries stay in the order they were added
inline constexpr std::uint32_t kLogList = 0x50B14000u;
}  // namespace setupstyle

struct SetupControlSpec {
    SetupControl role;
    const char* className;
    const char* text;  // null: the control is created without text
    std::uint32_t style;
    int desktopId;
    int pocketId;
    PanelRect desktopRect;
    PanelRect pocketRect;

    constexpr int id() const { return kPocketPc ? pocketId : desktopId; }
    constexpr PanelRect rect() const { return kPocketPc ? pocketRect : desktopRect; }
};

// A list's rectangle is 120 pixels high, its dropped-down part included.
inline constexpr SetupControlSpec kSetupControls[kSetupControlCount] = {
    {SetupControl::PortList, "combobox", nullptr, setupstyle::kDropList,
     IDC_DESKTOP_PORT_LIST, IDC_POCKET_PORT_LIST, {80, 10, 180, 130}, {80, 10, 180, 130}},
    {SetupControl::BaudList, "combobox", nullptr, setupstyle::kDropList,
     IDC_DESKTOP_BAUD_LIST, IDC_POCKET_BAUD_LIST, {80, 35, 180, 155}, {80, 35, 180, 155}},
    {SetupControl::Scan, "BUTTON", "Scan...", setupstyle::kPushButton,
     IDC_DESKTOP_SCAN, IDC_POCKET_SCAN, {30, 60, 120, 80}, {30, 60, 120, 80}},
    {SetupControl::OpenClose, "BUTTON", "Open GPS", setupstyle::kPushButton,
     IDC_DESKTOP_OPEN_CLOSE, IDC_POCKET_OPEN_CLOSE, {130, 60, 220, 80}, {130, 60, 220, 80}},
    {SetupControl::HotStart, "BUTTON", "Hot Start", setupstyle::kPushButton,
     IDC_DESKTOP_HOT_START, IDC_POCKET_HOT_START, {30, 140, 120, 160}, {30, 115, 120, 135}},
    {SetupControl::ColdStart, "BUTTON", "Cold Start", setupstyle::kPushButton,
     IDC_DESKTOP_COLD_START, IDC_POCKET_COLD_START, {130, 140, 220, 160}, {130, 115, 220, 135}},
    {SetupControl::WarmStart, "BUTTON", "Warm Start", setupstyle::kPushButton,
     IDC_DESKTOP_WARM_START, IDC_POCKET_WARM_START, {30, 165, 120, 185}, {30, 140, 120, 160}},
    {SetupControl::PowerSave, "BUTTON", "Power Save", setupstyle::kCheckBox,
     IDC_DESKTOP_POWER_SAVE, IDC_POCKET_POWER_SAVE, {20, 90, 200, 110}, {20, 90, 120, 110}},
    {SetupControl::Sbas, "BUTTON", "WAAS/EGNOS", setupstyle::kCheckBox,
     IDC_DESKTOP_SBAS, IDC_POCKET_SBAS, {20, 115, 200, 135}, {140, 90, 240, 110}},
    {SetupControl::Log, "listbox", nullptr, setupstyle::kLogList,
     IDC_DESKTOP_LOG, IDC_POCKET_LOG, {10, 190, 230, 290}, {10, 165, 230, 240}},
};

constexpr const SetupControlSpec& setupControlSpec(SetupControl role) {
    return kSetupControls[static_cast<int>(role)];
}
constexpr int setupControlId(SetupControl role) { return setupControlSpec(role).id(); }

// The control with this child id in this program's column, or false for any other id (each
// program knows only its own ids: 10119 is the port list on the desktop, SBAS on Pocket PC).
bool setupControlForId(int id, SetupControl& role);

inline constexpr bool isCheckBox(SetupControl role) {
    return role == SetupControl::PowerSave || role == SetupControl::Sbas;
}

// The panel's window identity.
inline constexpr const char* kSetupClassName = "GpsSetupWndClass";
inline constexpr const char* kSetupWindowName = "GpsSetupWnd";
// The panel's own style: the desktop's a child of the frame, the Pocket PC's a page of the tab
// control (platform::kPanelStyle).
inline constexpr std::uint32_t kSetupPanelStyle = platform::kPanelStyle;

// Painted, not controls: two right-aligned single-line labels and a one-pixel grey rule at
// y 85 from x 5 to the panel's width minus 5.
struct PanelLabel {
    const char* text;
    PanelRect rect;
};
inline constexpr PanelLabel kSetupLabels[] = {
    {"Com Port:", {5, 10, 75, 30}},
    {"Baudrate:", {5, 35, 75, 55}},
};
inline constexpr int kSeparatorTop = 85;
inline constexpr int kSeparatorInset = 5;
constexpr PanelRect separatorRect(int panelWidth) {
    return {kSeparatorInset, kSeparatorTop, panelWidth - kSeparatorInset, kSeparatorTop + 1};
}

// ---- the two lists ----

inline constexpr int kBaudRateCount = 9;
inline constexpr std::int32_t kBaudRates[kBaudRateCount] = {1200,  2400,  4800,  9600,  14400,
                                                            19200, 38400, 57600, 115200};
// Used where a list has no selection, or where a search finds nothing.
inline constexpr int kFallbackIndex = 2;
// The bit rate for a selected index of the bit-rate list: 4800 when nothing is selected.
// An index beyond the table counts as no selection too, so the table is never overrun.
std::int32_t baudRateAt(long selectedIndex);

// The port list names COM1: to COM10:; entry i names COM(i + 1).
inline constexpr int kPortListCount = 10;
// Texts of both lists are formatted into, and port names read back from the list into,
// zero-filled buffers of this many characters.
inline constexpr int kListTextCapacity = 10;
static_assert(kListTextCapacity <= kPortNameCapacity, "a listed port name fits the port");

// "COM%d:" for n; false (and an empty text) when it does not fit.
bool formatPortName(int n, char* out, std::size_t capacity);
// The text of port-list entry i (0-based) and of bit-rate entry i.
bool portListText(int index, char (&out)[kListTextCapacity]);
bool baudListText(int index, char (&out)[kListTextCapacity]);
// What each list is searched for to make its first selection.
inline constexpr const char* kInitialPortText = "COM1:";
inline constexpr const char* kInitialBaudText = "4800";
