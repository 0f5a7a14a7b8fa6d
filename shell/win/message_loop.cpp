/*
 * Serves the thread's messages and winds the program down. A close passes through frameMayEnd,
 * repeated by timer while the engine is closing; endFrame's quit message then makes runMessageLoop
 * return.
 */
#include "shell/win/message_loop.h"

#include "engine/gps_engine.h"
#include "shell/win/module_values.h"
#include "shell/win/window_base.h"

namespace {
// The frames' own timer, for an end put off; short enough that nobody waits for it.
constexpr UINT_PTR kFrameEndTimer = 0x0E1D;
constexpr UINT kFrameEndRetryMs = 50;
}  // namespace

int runMessageLoop(HWND frame, HACCEL accelerators, HWND onlyFor) {
    MSG message = {};
    for (;;) {
        const BOOL got = GetMessage(&message, onlyFor, 0, 0);
        if (got == 0) return static_cast<int>(message.wParam);
        if (got < 0) return 0;
        // A translated keystroke has already been delivered as a command, so dispatching it too
        // would handle it twice.
        if (TranslateAccelerator(frame ? frame : message.hwnd, accelerators, &message)) continue;
        TranslateMessage(&message);
        DispatchMessage(&message);
    }
}

void endFrame(std::initializer_list<WindowBase*> panels) {
    for (WindowBase* panel : panels) {
        if (panel->window) DestroyWindow(panel->window);
        panel->window = nullptr;
    }
    if (theEngine && theEngine->isOpen()) theEngine->close();
    delete theEngine;
    theEngine = nullptr;
    PostQuitMessage(0);
}

bool frameMayEnd(HWND frame) {
    if (!theEngine || !theEngine->isClosing()) return true;
    // Setting the same timer id again replaces the pending timer, so repeated closes leave one
    // retry.
    SetTimer(frame, kFrameEndTimer, kFrameEndRetryMs, nullptr);
    return false;
}

bool retryFrameEnd(HWND frame, WPARAM timerId) {
    if (timerId != kFrameEndTimer) return false;
    // Window timers repeat; left running, this one would post another WM_CLOSE every 50 ms.
    KillTimer(frame, kFrameEndTimer);
    PostMessage(frame, WM_CLOSE, 0, 0);
    return true;
}
