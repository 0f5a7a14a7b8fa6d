// The message loop both programs run once their frame is up, and the frame's end that ends it.
#pragma once

#include <windows.h>

#include <initializer_list>

class WindowBase;

// Serves the thread's messages until the quit message and returns its exit code. The
// accelerators are the frame's: their commands go to `frame` wherever the keystroke was
// addressed (to the button just clicked, say), or to the message's own window when there is
// no frame. When GetMessage fails the loop ends there with 0, as every other end does, rather
// than spin on the error or hand back whatever the last message carried.
//
// `onlyFor` narrows the loop to one window's messages, as GetMessage's window filter does; the
// programs pass none.
int runMessageLoop(HWND frame, HACCEL accelerators, HWND onlyFor = nullptr);

// Either frame's WM_DESTROY. The panels' windows go first, in the order given, each cleared
// once destroyed: the status panel's record belongs to the engine's port, and the setup
// panel's command writer uses the port's device. Then the engine is closed when it is open
// and deleted, and the loop is told to end with exit code 0. A panel without a window is
// passed over.
void endFrame(std::initializer_list<WindowBase*> panels);

// Either frame's WM_CLOSE: true when the frame may be destroyed now. While the engine closes
// it waits for the reader serving the messages sent to this thread, so a WM_CLOSE (or File,
// Exit) that another program sends can arrive inside that close; destroying the frame then
// would delete the engine under it. The end is put off instead: a timer of the frame asks
// again shortly (retryFrameEnd), and the frame ends once the close is over.
bool frameMayEnd(HWND frame);
// Either frame's WM_TIMER: true when it was the put-off end, which has been asked again.
bool retryFrameEnd(HWND frame, WPARAM timerId);
