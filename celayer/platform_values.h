// What the program's platform calls take, for the portable code that cannot include the
// platform's headers (the Win32 half, celayer/win/platform.h, chooses the calls themselves).
#pragma once

#include <cstdint>
#include <type_traits>

#include "base/variant.h"

namespace platform {

// The character of the texts the calls take (TCHAR): UTF-16 on Pocket PC, 8-bit on the
// desktop.
using Char = std::conditional_t<kPocketPc, wchar_t, char>;

// Whether a COM port numbered beyond 9 has to be opened through the device namespace
// ("\\.\COM10"). Win32 knows only COM1 to COM9 by their plain names; Windows CE opens its
// devices by the names they have ("COM3:").
inline constexpr bool kComPortsNeedDeviceNamespace = kDesktop;

// The style the main frame's panels ask for, as a number (win/platform.h checks it against
// the platform's names): WS_CHILD | WS_VISIBLE on the desktop, where a panel is a child of
// the frame; WS_VISIBLE alone on Pocket PC, whose pages are made under the tab control and so
// are its children without asking (on Win32 ceWindowStyle, win/ce_window.h, adds WS_CHILD).
inline constexpr std::uint32_t kPanelStyle = kPocketPc ? 0x10000000u : 0x50000000u;

}  // namespace platform
