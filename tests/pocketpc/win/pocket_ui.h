// What the Pocket PC tests use to look at and drive real windows under Wine: in their own
// process (the frame tests) and in the real program's (the program tests), where only window
// messages that Wine carries between processes, the window tree, real input and the screen
// reach.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/display/win/gdi_pixels.h"
#include "tests/support/win/win_ui.h"

namespace pocketui {

using winui::classOf;

using winui::comboSelection;
using winui::listLines;
using winui::textOf;

bool listHas(HWND list, const std::string& line);

using winui::findDescendant;
using winui::topLevelWindows;

RECT screenRect(HWND window);
RECT clientOnScreen(HWND window);

using winui::tapAt;
void tapCentre(HWND window);
// Presses the keys in order and lets them go in reverse order.
void pressKeys(std::initializer_list<WORD> keys);

// The screen's pixels in `rect` (screen coordinates), as shown.
Pixels screenPixels(const RECT& rect);
// The pixels of a shown window's client area, as painted.
Pixels clientPixels(HWND window);

// An NMEA sentence with its checksum and line end; a nonzero `damage` alters the checksum.
std::string sentence(const std::string& body, int damage = 0);

}  // namespace pocketui
