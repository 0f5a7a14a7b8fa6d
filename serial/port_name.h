// The device name a serial port is opened by. The desktop program opens ports by 8-bit names,
// the Pocket PC program by UTF-16 ones; both keep the name in a small fixed array.
#pragma once

#include <initializer_list>

#include "base/variant.h"
#include "celayer/platform_values.h"

using PortNameChar = platform::Char;
// Room for the name including its NUL: 11 characters on the desktop, 9 on Pocket PC.
inline constexpr int kPortNameCapacity = kPocketPc ? 10 : 12;

// Copies `name` with its NUL into `target`. An empty (or null) name leaves `target` as it is
// and gives 0. A name that does not fit is refused: cutting it could name another device,
// and keeping the previous name would open a device the caller did not ask for, so `target`
// is emptied instead (an empty name never opens) and the result is 0. 1 when the name was
// taken.
template <class Char, int Capacity>
int assignPortName(Char (&target)[Capacity], const Char* name) {
    if (!name || name[0] == 0) return 0;
    int length = 0;
    while (length < Capacity && name[length] != 0) ++length;
    if (length == Capacity) {
        target[0] = 0;
        return 0;
    }
    for (int i = 0; i <= length; ++i) target[i] = name[i];
    return 1;
}

// Writes an ASCII text such as "COM1:" into a name array of either character width; cut to fit.
template <class Char, int Capacity>
void assignAsciiPortName(Char (&target)[Capacity], const char* ascii) {
    int i = 0;
    for (; i < Capacity - 1 && ascii[i] != 0; ++i)
        target[i] = static_cast<Char>(static_cast<unsigned char>(ascii[i]));
    target[i] = 0;
}

// Room for the name a port's device is opened by: "\\.\" and the port name.
inline constexpr int kDevicePathCapacity = kPortNameCapacity + 4;

// The name `open` passes to the platform for the port name `name`. Desktop Windows knows only
// COM1 to COM9 by their plain names ("COM10:" opens nothing), while "\\.\COMn" opens every
// port, so the desktop opens a name "COMn" or "COMn:" (n one or more digits, any case) as
// "\\.\COMn". Every other name, and every name on Pocket PC, is opened as it stands. Only
// the opening uses this form; the port name itself, and every text shown, stays "COMn:".
template <class Char, int NameCapacity, int PathCapacity>
void devicePathFor(const Char (&name)[NameCapacity], Char (&path)[PathCapacity]) {
    static_assert(PathCapacity >= NameCapacity + 4, "room for the prefix and the whole name");
    auto upper = [](Char c) { return c >= 'a' && c <= 'z' ? static_cast<Char>(c - 'a' + 'A') : c; };
    int length = 0;
    while (length < NameCapacity - 1 && name[length] != 0) ++length;
    int digitsEnd = 3;
    bool numberedCom = length > 3 && upper(name[0]) == 'C' && upper(name[1]) == 'O' &&
                       upper(name[2]) == 'M';
    while (numberedCom && digitsEnd < length && name[digitsEnd] >= '0' && name[digitsEnd] <= '9')
        ++digitsEnd;
    numberedCom = numberedCom && digitsEnd > 3 &&
                  (digitsEnd == length || (digitsEnd == length - 1 && name[digitsEnd] == ':'));
    int at = 0;
    int copied = length;
    if (platform::kComPortsNeedDeviceNamespace && numberedCom) {
        for (char c : {'\\', '\\', '.', '\\'}) path[at++] = static_cast<Char>(c);
        copied = digitsEnd;
    }
    for (int i = 0; i < copied; ++i) path[at++] = name[i];
    path[at] = 0;
}

