// The memory a process holds for itself, as the memory tests and figures count it.
#pragma once

#include <windows.h>

namespace winui {

// The committed private pages of this process, in bytes. Wine reports no PrivateUsage, so they
// are counted directly.
inline SIZE_T committedPrivateBytes() {
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION info;
    for (const char* at = nullptr; VirtualQuery(at, &info, sizeof info) == sizeof info;) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
        const char* next = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
        if (next <= at) break;
        at = next;
    }
    return total;
}

}  // namespace winui
