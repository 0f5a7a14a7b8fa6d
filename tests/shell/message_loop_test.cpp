// The programs' message loop under Wine: how it ends, and where the accelerators' commands go.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "shell/win/message_loop.h"

namespace {

// WM_APP destroys the window; WM_APP + 1 posts the quit message with wParam as its code.
constexpr UINT kDestroyYourself = WM_APP;
constexpr UINT kQuitWith = WM_APP + 1;

std::vector<int>* commands = nullptr;
std::vector<WPARAM>* handled = nullptr;
std::vector<UINT>* keyMessages = nullptr;  // (message << 16) | wParam of key and character messages

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kDestroyYourself:
            if (handled) handled->push_back(wParam);
            DestroyWindow(window);
            return 0;
        case kQuitWith:
            if (handled) handled->push_back(wParam);
            PostQuitMessage(static_cast<int>(wParam));
            return 0;
        case WM_COMMAND:
            if (commands) commands->push_back(LOWORD(wParam));
            return 0;
        case WM_KEYDOWN:
        case WM_CHAR:
            if (keyMessages) keyMessages->push_back((message << 16) | static_cast<UINT>(wParam));
            return 0;
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

class MessageLoop : public ::testing::Test {
protected:
    void SetUp() override {
        static ATOM registered = [] {
            WNDCLASS c = {};
            c.lpfnWndProc = &procedure;
            c.hInstance = GetModuleHandle(nullptr);
            c.lpszClassName = TEXT("MessageLoopTestWindow");
            return RegisterClass(&c);
        }();
        ASSERT_NE(registered, 0);
        frame = make();
        other = make();
        commands = &commandsSeen;
        handled = &handledSeen;
        keyMessages = &keysSeen;
    }
    void TearDown() override {
        for (HWND w : {frame, other})
            if (IsWindow(w)) DestroyWindow(w);
        commands = nullptr;
        handled = nullptr;
        keyMessages = nullptr;
        MSG left;
        while (PeekMessage(&left, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    static HWND make() {
        return CreateWindow(TEXT("MessageLoopTestWindow"), TEXT(""), WS_POPUP, 0, 0, 10, 10, nullptr,
                            nullptr, GetModuleHandle(nullptr), nullptr);
    }

    HWND frame = nullptr;
    HWND other = nullptr;
    std::vector<int> commandsSeen;
    std::vector<WPARAM> handledSeen;
    std::vector<UINT> keysSeen;
};

TEST_F(MessageLoop, EndsWithTheQuitMessagesCodeOrWithZeroWhenGetMessageFails) {
    struct Case {
        const char* name;
        UINT last;           // the last message posted to `frame`
        WPARAM wParam;       // and its wParam
        bool onlyForFrame;   // the loop narrowed to the frame's messages
        int exitCode;
    };
    const Case cases[] = {
        {"quit with 0", kQuitWith, 0, false, 0},
        // Not a code the programs use, but the loop hands over whatever the quit carries.
        {"quit with 7", kQuitWith, 7, false, 7},
        // Once the frame is gone, GetMessage narrowed to it fails (-1): the loop ends with 0,
        // not with the 7 of the message before nor with a code of its own.
        {"GetMessage fails", kDestroyYourself, 7, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!IsWindow(frame)) frame = make();
        handledSeen.clear();
        PostMessage(frame, c.last, c.wParam, 0);
        EXPECT_EQ(runMessageLoop(frame, nullptr, c.onlyForFrame ? frame : nullptr), c.exitCode);
        EXPECT_EQ(handledSeen, std::vector<WPARAM>{c.wParam});
    }
}

TEST_F(MessageLoop, TheFrameGetsTheAcceleratorsCommandsWhereverTheKeyWent) {
    ACCEL keys[] = {{FVIRTKEY, VK_F5, 40001}};
    HACCEL table = CreateAcceleratorTable(keys, 1);
    ASSERT_NE(table, nullptr);
    PostMessage(other, WM_KEYDOWN, VK_F5, 0);
    PostMessage(frame, kQuitWith, 0, 0);
    EXPECT_EQ(runMessageLoop(frame, table), 0);
    EXPECT_EQ(commandsSeen, std::vector<int>{40001});
    DestroyAcceleratorTable(table);
}

// A key-down of virtual key 1, the left mouse button's, which names no key of a keyboard,
// reaches its window and is the only thing that comes of it; a real key is translated.
TEST_F(MessageLoop, TheLeftButtonsKeyDownIsDispatchedAndAKeyStillBecomesACharacter) {
    ACCEL keys[] = {{FVIRTKEY, VK_F5, 40001}};
    HACCEL table = CreateAcceleratorTable(keys, 1);
    ASSERT_NE(table, nullptr);
    PostMessage(other, WM_KEYDOWN, VK_LBUTTON, 0);
    PostMessage(other, WM_KEYDOWN, 'A', 0x001E0001);  // the A key, scan code 0x1E
    PostMessage(frame, kQuitWith, 0, 0);
    EXPECT_EQ(runMessageLoop(frame, table), 0);
    const std::vector<UINT> expected = {(WM_KEYDOWN << 16) | 1, (WM_KEYDOWN << 16) | 'A', (WM_CHAR << 16) | 'a'};
    EXPECT_EQ(keysSeen, expected);
    EXPECT_TRUE(commandsSeen.empty());
    DestroyAcceleratorTable(table);
}

}  // namespace
