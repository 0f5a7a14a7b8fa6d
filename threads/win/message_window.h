// Hidden windows that only receive messages: how a worker thread reaches the thread that
// made an object (the engine's relay, the NMEA port's log sink). Never shown, and not among
// the windows that a search of the screen finds.
#pragma once

#include <windows.h>

// One window class served by `procedure`, registered the first time an object of the class is
// made. Keep it in a function-local static, so the class is registered once, on first use.
class MessageWindowClass {
public:
    MessageWindowClass(const TCHAR* className, WNDPROC procedure);

    // A message-only window of this class on the calling thread, with `owner` as its user
    // data (GWLP_USERDATA); null when it cannot be made.
    HWND create(void* owner) const;

private:
    const TCHAR* name;
};

// The owner of a message-only window goes: the window forgets it first, so that a message
// still queued finds no owner, and then goes too: at once on its own thread, from any other
// by the WM_CLOSE it is posted. Does nothing for a null window.
void releaseMessageWindow(HWND window);
