// The claim a starting copy takes, under Wine with a real named mutex and real windows: an
// earlier copy is played by a thread of this process that takes the same claim and shows (or
// does not show) its frame, and lets the claim go, when each case says.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "shell/win/first_copy.h"

namespace {

const TCHAR* const kFrameClass = TEXT("FirstCopyTestFrame");
const TCHAR* const kFrameTitle = TEXT("Orbisk");
constexpr int kNever = -1;

// A name of this test process's own, so that no other run on the machine shares the claim.
std::basic_string<TCHAR> claimName(const char* program) {
    const std::string text = std::string("OrbiskFirstCopyTest.") + program + "." +
                             std::to_string(GetCurrentProcessId());
    return std::basic_string<TCHAR>(text.begin(), text.end());
}

// What the earlier copy does, in milliseconds after it has taken its claim.
struct Earlier {
    bool takesClaim;
    int framesAfter;  // makes its frame then (kNever: no frame)
    bool frameShown;
    int letsGoAfter;  // lets the claim go then (kNever: holds it to the end)
};

class EarlierCopy {
public:
    explicit EarlierCopy(const Earlier& plan) {
        ended = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
        thread = std::thread([this, plan, ready] {
            auto claim = std::make_unique<FirstCopyClaim>();
            if (plan.takesClaim)
                tookClaim = !claim->take(claimName("orbisk").c_str(), kFrameClass, kFrameTitle, 0)
                                 .found;
            SetEvent(ready);
            const DWORD start = GetTickCount();
            const auto at = [&](int ms) {
                const DWORD elapsed = GetTickCount() - start;
                if (elapsed < static_cast<DWORD>(ms)) Sleep(static_cast<DWORD>(ms) - elapsed);
            };
            if (plan.framesAfter != kNever) {
                at(plan.framesAfter);
                frame = CreateWindowEx(0, kFrameClass, kFrameTitle, WS_POPUP, 0, 0, 60, 40, nullptr,
                                       nullptr, GetModuleHandle(nullptr), nullptr);
                // Not activated: Wine would then wait for a window manager when it goes.
                if (plan.frameShown) ShowWindow(frame, SW_SHOWNOACTIVATE);
            }
            if (plan.letsGoAfter != kNever) {
                at(plan.letsGoAfter);
                claim.reset();
            }
            while (MsgWaitForMultipleObjects(1, &ended, FALSE, INFINITE, QS_ALLINPUT) !=
                   WAIT_OBJECT_0) {
                MSG message;
                while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
            }
            if (frame) DestroyWindow(frame);
        });
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
    }
    ~EarlierCopy() {
        SetEvent(ended);
        thread.join();
        CloseHandle(ended);
    }
    std::atomic<bool> tookClaim{false};
    std::atomic<HWND> frame{nullptr};

private:
    HANDLE ended;
    std::thread thread;
};

TEST(FirstCopyClaim, TheCopyThatHoldsTheClaimOrShowsItsFrameIsTheRunningOne) {
    static ATOM registered = [] {
        WNDCLASS c = {};
        c.lpfnWndProc = DefWindowProc;
        c.hInstance = GetModuleHandle(nullptr);
        c.lpszClassName = kFrameClass;
        return RegisterClass(&c);
    }();
    ASSERT_NE(registered, 0);

    enum class Found { none, itsFrame, noFrame };
    struct Case {
        const char* what;
        Earlier earlier;
        DWORD waitMs;
        Found found;  // none: this copy is the first and holds the claim
    };
    const Case cases[] = {
        {"no other copy", {false, kNever, false, kNever}, 5000, Found::none},
        {"a copy with its frame shown", {true, 0, true, kNever}, 5000, Found::itsFrame},
        {"a copy that shows its frame a moment later",
         {true, 300, true, kNever}, 5000, Found::itsFrame},
        {"a copy whose frame is still hidden when the wait ends",
         {true, 0, false, kNever}, 400, Found::itsFrame},
        {"a copy that never shows a frame", {true, kNever, false, kNever}, 400, Found::noFrame},
        {"a copy that ends without a frame while this one waits",
         {true, kNever, false, 300}, 5000, Found::none},
        {"a copy that took no claim, with its frame",
         {false, 0, true, kNever}, 5000, Found::itsFrame},
    };
    for (const Case& c : cases) {
        EarlierCopy earlier(c.earlier);
        EXPECT_EQ(earlier.tookClaim.load(), c.earlier.takesClaim) << c.what;
        // Until the frame the plan makes at once exists.
        while (c.earlier.framesAfter == 0 && !earlier.frame.load()) Sleep(5);

        FirstCopyClaim mine;
        const RunningCopy running =
            mine.take(claimName("orbisk").c_str(), kFrameClass, kFrameTitle, c.waitMs);
        EXPECT_EQ(running.found, c.found != Found::none) << c.what;
        EXPECT_EQ(running.frame, c.found == Found::itsFrame ? earlier.frame.load() : nullptr)
            << c.what;
        EXPECT_EQ(mine.held(), c.found == Found::none) << c.what;
    }

    // The claim belongs to one program: another program's held claim leaves this one free.
    FirstCopyClaim otherProgram;
    ASSERT_FALSE(
        otherProgram.take(claimName("other").c_str(), kFrameClass, TEXT("Other"), 0).found);
    FirstCopyClaim mine;
    EXPECT_FALSE(mine.take(claimName("orbisk").c_str(), kFrameClass, kFrameTitle, 400).found);
    EXPECT_TRUE(mine.held());
}

}  // namespace
