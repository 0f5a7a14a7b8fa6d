// The hidden windows through which the reader thread reaches the user-interface thread.
#include <gtest/gtest.h>

#include <atomic>

#include "tests/serial/win/ui_helpers.h"
#include "threads/win/message_window.h"

namespace {

const TCHAR kClass[] = TEXT("OrbiskMessageWindowTestClass");
constexpr UINT kPing = WM_APP + 3;

struct Owner {
    int pings = 0;
};

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kPing) {
        if (auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtr(window, GWLP_USERDATA)))
            ++owner->pings;
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

BOOL CALLBACK matchWindow(HWND window, LPARAM sought) {
    if (window != reinterpret_cast<HWND>(sought)) return TRUE;
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

bool isTopLevel(HWND window) {
    return !EnumWindows(&matchWindow, reinterpret_cast<LPARAM>(window));
}

const MessageWindowClass& testClass() {
    static const MessageWindowClass windows(kClass, &procedure);
    return windows;
}

TEST(MessageWindow, ReachesItsOwnerAndNoSearchOfTheScreenFindsIt) {
    Owner owner;
    HWND window = testClass().create(&owner);
    ASSERT_NE(window, nullptr);
    SendMessage(window, kPing, 0, 0);
    EXPECT_EQ(owner.pings, 1);
    // Among the message-only windows, not the top-level windows of the screen. (Wine's
    // FindWindow also looks among the former, so the walk of the screen's windows tells.)
    EXPECT_EQ(FindWindowEx(HWND_MESSAGE, nullptr, kClass, nullptr), window);
    EXPECT_FALSE(isTopLevel(window));
    EXPECT_FALSE(IsWindowVisible(window));
    // A second window of the class registers nothing anew and works as the first.
    Owner other;
    HWND second = testClass().create(&other);
    ASSERT_NE(second, nullptr);
    SendMessage(second, kPing, 0, 0);
    EXPECT_EQ(other.pings, 1);
    releaseMessageWindow(second);
    releaseMessageWindow(window);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(IsWindow(second));
}

// Released on another thread (its owner deleted there): the owner is forgotten at once, so a
// message still queued finds nobody, and the window goes once its own thread serves its queue.
TEST(MessageWindow, ReleasedFromAnotherThreadForgetsItsOwnerAtOnce) {
    Owner owner;
    HWND window = testClass().create(&owner);
    ASSERT_NE(window, nullptr);
    PostMessage(window, kPing, 0, 0);
    struct Releaser {
        HWND window;
        std::atomic<bool> forgotten{false};
        static DWORD WINAPI run(void* p) {
            auto* r = static_cast<Releaser*>(p);
            releaseMessageWindow(r->window);
            r->forgotten = GetWindowLongPtr(r->window, GWLP_USERDATA) == 0;
            return 0;
        }
    } releaser{window};
    HANDLE thread = CreateThread(nullptr, 0, &Releaser::run, &releaser, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_TRUE(releaser.forgotten.load());
    EXPECT_TRUE(IsWindow(window)) << "only its own thread destroys it";
    EXPECT_TRUE(winui::pumpDroppingQuit([&] { return !IsWindow(window); }, 5000));
    EXPECT_EQ(owner.pings, 0) << "the queued message reached a released owner";
}

}  // namespace
