// The message loop both programs run once their frame is up.
#pragma once

#include <windows.h>

// Serves the thread's messages until the quit message and returns its exit code. The
// accelerators are the frame's: their commands go to `frame` wherever the keystroke was
// addressed (to the button just clicked, say), or to the message's own window when there is
// no frame. When GetMessage fails the loop ends there with 0, as every other end does, rather
// than spin on the error or hand back whatever the last message carried.
//
// `onlyFor` narrows the loop to one window's messages, as GetMessage's window filter does; the
// programs pass none.
int runMessageLoop(HWND frame, HACCEL accelerators, HWND onlyFor = nullptr);
