#include "shell/win/first_copy.h"

namespace {

// How often a waiting copy looks for the first copy's frame.
constexpr DWORD kLookEveryMs = 20;

// A mutex belongs to the thread that took it: the frame's thread, which also lets it go.
void letGo(HANDLE claim) {
    ReleaseMutex(claim);
    CloseHandle(claim);
}

}  // namespace

FirstCopyClaim::~FirstCopyClaim() {
    if (claim) letGo(claim);
}

RunningCopy FirstCopyClaim::take(const TCHAR* name, const TCHAR* className, const TCHAR* title,
                                 DWORD frameWaitMs) {
    // A mutex, so that the copy holding it is told apart from those that merely opened it, and
    // one that dies without letting it go still gives it up.
    HANDLE object = CreateMutex(nullptr, TRUE, name);
    if (object && GetLastError() == ERROR_ALREADY_EXISTS) {
        // Another copy holds it: on its way to its frame, or ending after its frame has gone.
        const DWORD start = GetTickCount();
        for (;;) {
            HWND frame = FindWindow(className, title);
            // A frame still being made is left alone until it is shown.
            const DWORD waited = GetTickCount() - start;
            if ((frame && IsWindowVisible(frame)) || waited >= frameWaitMs) {
                CloseHandle(object);
                return {true, frame};
            }
            const DWORD step =
                frameWaitMs - waited < kLookEveryMs ? frameWaitMs - waited : kLookEveryMs;
            const DWORD woken = WaitForSingleObject(object, step);
            // The holder let go without showing a frame: it has ended, or died.
            if (woken == WAIT_OBJECT_0 || woken == WAIT_ABANDONED) break;
            if (woken == WAIT_FAILED) Sleep(step);
        }
    }
    // This copy holds the claim (or none could be made, and the frame alone decides). A copy
    // that took no claim is still found by its frame.
    if (HWND running = FindWindow(className, title)) {
        if (object) letGo(object);
        return {true, running};
    }
    claim = object;
    return {false, nullptr};
}
