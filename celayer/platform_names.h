// What the program's platform calls take, for the portable code that cannot include the
// platform's headers (the Win32 half, celayer/win/platform.h, chooses the calls themselves).
#pragma once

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

}  // namespace platform
