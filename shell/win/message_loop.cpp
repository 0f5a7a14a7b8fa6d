#include "shell/win/message_loop.h"

#include "engine/gps_engine.h"
#include "shell/win/module_values.h"
#include "shell/win/window_base.h"

int runMessageLoop(HWND frame, HACCEL accelerators, HWND onlyFor) {
    MSG message = {};
    for (;;) {
        const BOOL got = GetMessage(&message, onlyFor, 0, 0);
        if (got == 0) return static_cast<int>(message.wParam);
        if (got < 0) return 0;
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
