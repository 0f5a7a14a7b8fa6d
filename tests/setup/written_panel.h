// The setup panel as both programs must build it, written out here by hand, cell by cell,
// rather than taken from setup/setup_controls.h: the tests hold the code's table and the
// real windows against this one, so that a wrong cell in the code's table shows up.
#pragma once

#include <cstdint>

#include "base/variant.h"

namespace written {

struct Rect {
    int left, top, right, bottom;
};

struct Control {
    const char* role;
    const char* className;
    const char* text;  // null: created without text
    std::uint32_t style;
    int desktopId, pocketId;
    Rect desktopRect, pocketRect;

    int id() const { return kPocketPc ? pocketId : desktopId; }
    Rect rect() const { return kPocketPc ? pocketRect : desktopRect; }
};

// In creation order.
inline const Control kSetupControls[] = {
    {"port list", "combobox", nullptr, 0x50A00043u, 10119, 10102, {80, 10, 180, 130}, {80, 10, 180, 130}},
    {"bit-rate list", "combobox", nullptr, 0x50A00043u, 10120, 10103, {80, 35, 180, 155}, {80, 35, 180, 155}},
    {"scan", "BUTTON", "Scan...", 0x50010000u, 10110, 10111, {30, 60, 120, 80}, {30, 60, 120, 80}},
    {"open/close", "BUTTON", "Open GPS", 0x50010000u, 10111, 10112, {130, 60, 220, 80}, {130, 60, 220, 80}},
    {"hot start", "BUTTON", "Hot Start", 0x50010000u, 10112, 10113, {30, 140, 120, 160}, {30, 115, 120, 135}},
    {"cold start", "BUTTON", "Cold Start", 0x50010000u, 10113, 10114, {130, 140, 220, 160}, {130, 115, 220, 135}},
    {"warm start", "BUTTON", "Warm Start", 0x50010000u, 10114, 10115, {30, 165, 120, 185}, {30, 140, 120, 160}},
    {"power save", "BUTTON", "Power Save", 0x50010003u, 10125, 10118, {20, 90, 200, 110}, {20, 90, 120, 110}},
    {"sbas", "BUTTON", "WAAS/EGNOS", 0x50010003u, 10126, 10119, {20, 115, 200, 135}, {140, 90, 240, 110}},
    {"log", "listbox", nullptr, 0x50B14000u, 10124, 10121, {10, 190, 230, 290}, {10, 165, 230, 240}},
};
inline constexpr int kSetupControlCount = 10;

// Painted, not controls: single-line, right-aligned in their rectangles.
struct Label {
    const char* text;
    Rect rect;
};
inline const Label kSetupLabels[] = {
    {"Com Port:", {5, 10, 75, 30}},
    {"Baudrate:", {5, 35, 75, 55}},
};

}  // namespace written
