// What the Windows tests see of the input that reaches the system, as every program on the
// desktop gets it: low-level hooks, called on the thread that made the watch while that
// thread serves its messages (Wine passes over a hook that has not answered within two
// seconds, so the thread keeps pumping while it watches).
#pragma once

#include <windows.h>

namespace winui {

// Records, while it exists, the key events of every virtual key and the Pocket PC layer's
// activity signals (celayer/win/ce_input.h): mouse moves by nothing, told by their mark from
// the one Wine makes whenever a window lets the mouse go. One watch at a time.
class InputWatch {
public:
    InputWatch();
    ~InputWatch();
    InputWatch(const InputWatch&) = delete;
    InputWatch& operator=(const InputWatch&) = delete;

    bool installed() const { return keyHook && mouseHook; }
    // Key-downs and key-ups of `virtualKey`, injected or not.
    int keyDowns(int virtualKey) const { return downs[virtualKey & 0xFF]; }
    int keyUps(int virtualKey) const { return ups[virtualKey & 0xFF]; }
    // Injected mouse moves with the activity mark.
    int activitySignals() const { return signals; }
    // Key events with a scan code or extra information, and activity signals that moved the
    // pointer.
    int unusual() const { return odd; }
    void clear();

private:
    static LRESULT CALLBACK onKey(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK onMouse(int code, WPARAM wParam, LPARAM lParam);
    HHOOK keyHook = nullptr;
    HHOOK mouseHook = nullptr;
    int downs[256] = {};
    int ups[256] = {};
    int signals = 0;
    int odd = 0;
};

}  // namespace winui
