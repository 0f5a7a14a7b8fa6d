// The rules of the engine's listener registry: at most ten windows, each once, kept in the
// order they registered, unused entries null. Plain C++ over any handle type, so the rules
// are tested natively; the Win32 engine adds the locking around them.
#pragma once

#include <cstdint>

inline constexpr int kMaxListeners = 10;

// 1 when added; 0 when the registry is full or the handle is null or already registered.
template <typename Handle>
int addListenerTo(std::uint8_t& count, Handle (&entries)[kMaxListeners], Handle window) {
    if (count >= kMaxListeners) return 0;
    // Unused entries hold null, so this search refuses a null handle as well.
    for (const Handle& entry : entries)
        if (entry == window) return 0;
    entries[count] = window;
    ++count;
    return 1;
}

// The entry the window was taken out of, or -1 when it was not registered. Later windows
// move down one entry, keeping their order, and the entry freed at the end becomes null.
template <typename Handle>
int removeListenerFrom(std::uint8_t& count, Handle (&entries)[kMaxListeners], Handle window) {
    const int used = count < kMaxListeners ? count : kMaxListeners;
    int found = -1;
    for (int i = 0; i < used && found < 0; ++i)
        if (entries[i] == window) found = i;
    if (found < 0) return -1;
    for (int i = found; i + 1 < used; ++i) entries[i] = entries[i + 1];
    entries[used - 1] = Handle{};
    count = static_cast<std::uint8_t>(used - 1);
    return found;
}

template <typename Handle>
void clearListeners(std::uint8_t& count, Handle (&entries)[kMaxListeners]) {
    for (Handle& entry : entries) entry = Handle{};
    count = 0;
}
