// The program's private window messages between its own windows. (The engine's report,
// WM_GPS_UPDATE, is declared with the engine.)
#pragma once

#include <windows.h>

// Posted by the desktop setup panel to the main frame, wParam 0 and lParam 0: the receiver
// was opened, or it was closed or could not be opened.
inline constexpr UINT WM_GPS_OPENED = WM_USER + 40;  // 0x428
inline constexpr UINT WM_GPS_CLOSED = WM_USER + 41;  // 0x429
