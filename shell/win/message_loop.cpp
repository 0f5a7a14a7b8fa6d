#include "shell/win/message_loop.h"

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
