// One copy of a program at a time, also when several are started at the same moment.
//
// Looking for the running copy's frame alone leaves a gap: from that look until its own frame
// exists, a copy started alongside finds no frame either, and both go on to make one. So each
// copy first takes a named object that only one can hold; a copy that finds it held knows that
// a first copy is on its way, and waits for that copy's frame instead of making its own.
#pragma once

#include <windows.h>

// What a starting copy found.
struct RunningCopy {
    // Another copy runs or is starting: this one brings it forward and ends.
    bool found;
    // That copy's frame, or null when it showed none within the wait.
    HWND frame;
};

class FirstCopyClaim {
public:
    // How long a copy that finds the claim held waits for the first copy's frame to be shown.
    // The copy shows nothing meanwhile, so the bound only limits how long it lingers when the
    // first copy never gets that far.
    static constexpr DWORD kFrameWaitMs = 10000;

    FirstCopyClaim() = default;
    // Lets the claim go for the next copy to take, once this copy's frame is gone.
    ~FirstCopyClaim();
    FirstCopyClaim(const FirstCopyClaim&) = delete;
    FirstCopyClaim& operator=(const FirstCopyClaim&) = delete;

    // Takes the program's claim `name` (one name per program). The running copy is the one
    // that holds it, or one whose frame FindWindow finds by `className` and `title` (null: any
    // title) while nobody holds it, as it was found before there was a claim. When the claim is
    // held, this waits up to `frameWaitMs` for the holder's frame to be shown; when the holder
    // lets the claim go without one (it was ending), this copy takes it and is the first.
    // Without a running copy this one holds the claim until it is destroyed.
    RunningCopy take(const TCHAR* name, const TCHAR* className, const TCHAR* title,
                     DWORD frameWaitMs = kFrameWaitMs);

    bool held() const { return claim != nullptr; }

private:
    HANDLE claim = nullptr;
};
