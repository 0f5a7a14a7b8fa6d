// The window and dialog binding under Wine, with real windows and dialogs.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "base/variant.h"
#include "shell/resource_ids.h"
#include "shell/win/module_values.h"
#include "shell/win/window_base.h"
#include "tests/shell/shell_test_ids.h"

namespace {

// One entry for each message. The bound handle and the handle passed in are kept apart, so that a
// test can tell whether the object was bound before the call or only later.
struct Seen {
    UINT message;
    HWND boundAtCall;  // the object's `window` when the message arrived
    HWND argument;
};

class RecordingWindow : public WindowBase {
public:
    LRESULT handleMessage(HWND w, UINT message, WPARAM wParam, LPARAM lParam) override {
        // Recorded before anything is done with the message, so nested messages sent while
        // handling it come after it in the list.
        seen.push_back({message, window, w});
        if (message == WM_CREATE) return createResult;
        // A value DefWindowProc does not give for this message, which shows that the object's own
        // result came back.
        if (message == WM_APP + 1) return 4711;
        return DefWindowProc(w, message, wParam, lParam);
    }
    std::vector<Seen> seen;
    LRESULT createResult = 0;
};

// The object travels as the creation parameter, the last argument of CreateWindowEx. A null object
// makes a window that stays unbound.
HWND createBound(const TCHAR* className, WindowBase* object, const TCHAR* title = TEXT("Bound")) {
    return CreateWindowEx(0, className, title, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                          theInstance, object);
}

class Binding : public ::testing::Test {
protected:
    void SetUp() override {
        theInstance = GetModuleHandle(nullptr);
        // Runs before each test, but a class stays registered for the life of the process. When
        // several tests run in one process, the later calls fail because the class exists, and the
        // result is ignored for that reason.
        registerPanelClass(theInstance, kClass);
    }
    static constexpr const TCHAR* kClass = TEXT("BindingTestWndClass");
};

TEST_F(Binding, MessagesBeforeCreateGoToTheDefaultProcedure) {
    RecordingWindow object;
    HWND window = createBound(kClass, &object);
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(object.seen.empty());
    // The object's first message is WM_CREATE, and it is already bound when it comes.
    EXPECT_EQ(object.seen[0].message, static_cast<UINT>(WM_CREATE));
    EXPECT_EQ(object.seen[0].boundAtCall, window);
    EXPECT_EQ(object.seen[0].argument, window);
    EXPECT_EQ(object.window, window);
    // CreateWindowEx sends both of these before WM_CREATE, so finding either in the list would
    // mean the object was bound too early.
    for (const Seen& s : object.seen) {
        EXPECT_NE(s.message, static_cast<UINT>(WM_NCCREATE));
        EXPECT_NE(s.message, static_cast<UINT>(WM_NCCALCSIZE));
    }
    // WM_NCCREATE reached DefWindowProc: it is what stores the title.
    TCHAR title[32] = {};
    GetWindowText(window, title, 32);
    EXPECT_EQ(std::basic_string<TCHAR>(title), TEXT("Bound"));

    // From now on every message reaches the object, and its result is the procedure's.
    EXPECT_EQ(SendMessage(window, WM_APP + 1, 0, 0), 4711);
    EXPECT_EQ(object.seen.back().message, static_cast<UINT>(WM_APP + 1));
    DestroyWindow(window);
    // WM_NCDESTROY is the last message a window gets, so the object was still being called at the
    // very end.
    EXPECT_EQ(object.seen.back().message, static_cast<UINT>(WM_NCDESTROY));
    // The binding is not undone: the owner clears it.
    EXPECT_EQ(object.window, window);
}

TEST_F(Binding, CreateReturningMinusOneDestroysTheNewWindow) {
    RecordingWindow object;
    object.createResult = -1;
    // A WM_CREATE result of -1 makes Windows destroy the window, and CreateWindowEx then returns
    // null.
    EXPECT_EQ(createBound(kClass, &object), nullptr);
    ASSERT_FALSE(object.seen.empty());
    EXPECT_EQ(object.seen[0].message, static_cast<UINT>(WM_CREATE));
    // Holds for a stale handle as well as for null, so it doesn't settle which of the two the
    // object is left with.
    EXPECT_FALSE(IsWindow(object.window));
}

TEST_F(Binding, AWindowWithoutAnObjectGetsTheDefaultProcedure) {
    HWND window = createBound(kClass, nullptr, TEXT("Alone"));
    ASSERT_NE(window, nullptr);
    SetWindowText(window, TEXT("Still alone"));
    TCHAR title[32] = {};
    GetWindowText(window, title, 32);
    EXPECT_EQ(std::basic_string<TCHAR>(title), TEXT("Still alone"));
    // DefWindowProc answers 0 to a message it doesn't know, against the 4711 a bound
    // RecordingWindow gives.
    EXPECT_EQ(SendMessage(window, WM_APP + 1, 0, 0), 0);
    DestroyWindow(window);
}

TEST_F(Binding, RegisteringAgainFailsQuietlyAndCreationGoesOn) {
    // Cleared first, so that the code read below comes from this registration and not from an
    // earlier call. SetUp has already registered the class.
    SetLastError(0);
    EXPECT_EQ(registerPanelClass(theInstance, kClass), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    RecordingWindow object;
    HWND window = createBound(kClass, &object);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(object.window, window);
    DestroyWindow(window);
    // A second window for the same object after its owner cleared the binding.
    object.window = nullptr;
    // The object holds one handle at a time, so the first window is destroyed and its handle
    // cleared before this one is made.
    window = createBound(kClass, &object);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(object.window, window);
    DestroyWindow(window);
}

TEST_F(Binding, PanelClassAttributes) {
    WNDCLASS c = {};
    ASSERT_TRUE(GetClassInfo(theInstance, kClass, &c));
    EXPECT_EQ(c.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(c.lpfnWndProc, &windowProcedure);
    EXPECT_EQ(c.cbClsExtra, 0);
    EXPECT_EQ(c.cbWndExtra, 0);
    EXPECT_EQ(c.hCursor, nullptr);
    EXPECT_EQ(c.hbrBackground, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(c.lpszMenuName, nullptr);
    // Pocket PC classes carry the program icon (resource 102), desktop panels none.
    EXPECT_EQ(c.hIcon != nullptr, kPocketPc);
}

// Closes itself without a user: WM_INITDIALOG queues an OK command, and that command ends the
// dialog with 42, which is neither IDOK (1) nor the failure result -1.
class RecordingDialog : public DialogBase {
public:
    INT_PTR handleMessage(HWND w, UINT message, WPARAM wParam, LPARAM) override {
        seen.push_back({message, window, w});
        if (message == WM_INITDIALOG) {
            // Posted rather than sent, so the command is handled by the running modal loop after
            // WM_INITDIALOG has returned, as a real click would be.
            PostMessage(w, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return TRUE;
        }
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            EndDialog(w, 42);
            return TRUE;
        }
        // FALSE leaves the message to the dialog manager's default handling.
        return FALSE;
    }
    std::vector<Seen> seen;
};

TEST(DialogBinding, FirstHandledMessageIsInitDialogWithTheObjectBound) {
    theInstance = GetModuleHandle(nullptr);
    RecordingDialog dialog;
    EXPECT_EQ(dialog.runModal(IDD_BINDING_TEST, nullptr), 42);
    ASSERT_FALSE(dialog.seen.empty());
    EXPECT_EQ(dialog.seen[0].message, static_cast<UINT>(WM_INITDIALOG));
    // Checked before the comparison, because two null handles would also be equal.
    EXPECT_NE(dialog.seen[0].boundAtCall, nullptr);
    EXPECT_EQ(dialog.seen[0].boundAtCall, dialog.seen[0].argument);
    // As with windows, the handle stays in the object after the dialog has ended.
    EXPECT_EQ(dialog.window, dialog.seen[0].argument);
    // The template sets a font, so WM_SETFONT came first, unseen by the object.
    for (const Seen& s : dialog.seen) EXPECT_NE(s.message, static_cast<UINT>(WM_SETFONT));
}

TEST(DialogBinding, MissingTemplateEndsAtOnce) {
    theInstance = GetModuleHandle(nullptr);
    RecordingDialog dialog;
    // The dialog fails before any window exists, so no message arrives and nothing is bound.
    EXPECT_EQ(dialog.runModal(IDD_MISSING_TEST, nullptr), -1);
    EXPECT_TRUE(dialog.seen.empty());
    EXPECT_EQ(dialog.window, nullptr);
}

// A stand-in for the tab control's own procedure: records whether, when WM_DESTROY reaches
// it, the control already points at it again.
struct ProbeRecord {
    // Kept at namespace scope because a plain window procedure has no object to hold it.
    int calls = 0;
    bool destroyed = false;
    bool restoredBeforeDestroy = false;
} probe;

LRESULT CALLBACK probeProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ++probe.calls;
    if (message == WM_DESTROY) {
        probe.destroyed = true;
        // Read while WM_DESTROY is being handled: had the subclass passed the message on first and
        // restored the pointer afterwards, its own address would still be found here.
        probe.restoredBeforeDestroy =
            GetWindowLongPtr(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&probeProcedure);
    }
    if (message == WM_APP + 2) return 99;
    return DefWindowProc(window, message, wParam, lParam);
}

TEST(TabSubclass, PassesEverythingOnAndPutsTheProcedureBackFirst) {
    WNDCLASS c = {};
    c.lpfnWndProc = probeProcedure;
    c.hInstance = GetModuleHandle(nullptr);
    c.lpszClassName = TEXT("TabProbeWndClass");
    RegisterClass(&c);
    HWND control = CreateWindowEx(0, TEXT("TabProbeWndClass"), TEXT(""), WS_POPUP, 0, 0, 50, 50,
                                  nullptr, nullptr, c.hInstance, nullptr);
    ASSERT_NE(control, nullptr);
    // Saved before the pointer is swapped, because the subclass procedure needs it to pass
    // messages on. It is one variable for the whole module, so each test sets it anew for its own
    // control.
    previousTabProcedure = reinterpret_cast<WNDPROC>(GetWindowLongPtr(control, GWLP_WNDPROC));
    SetWindowLongPtr(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&tabSubclassProcedure));

    // Creating the control already ran through the probe, so the record is cleared for the count
    // of 1 below to mean this one message, passed on once.
    probe = {};
    EXPECT_EQ(SendMessage(control, WM_APP + 2, 0, 0), 99);
    EXPECT_EQ(probe.calls, 1);
    DestroyWindow(control);
    EXPECT_TRUE(probe.destroyed);
    EXPECT_TRUE(probe.restoredBeforeDestroy);
}

TEST(TabSubclass, OnTheRealTabControl) {
    INITCOMMONCONTROLSEX init = {sizeof init, ICC_TAB_CLASSES};
    // Registers the tab control's class; without it the creation below could fail.
    ASSERT_TRUE(InitCommonControlsEx(&init));
    HWND parent = CreateWindowEx(0, TEXT("STATIC"), TEXT(""), WS_POPUP, 0, 0, 240, 200, nullptr,
                                 nullptr, GetModuleHandle(nullptr), nullptr);
    HWND tabs = CreateWindowEx(0, TEXT("SysTabControl32"), TEXT(""), WS_CHILD | WS_VISIBLE | TCS_BOTTOM,
                               0, 0, 240, 200, parent, nullptr, GetModuleHandle(nullptr), nullptr);
    ASSERT_NE(tabs, nullptr);
    WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongPtr(tabs, GWLP_WNDPROC));
    previousTabProcedure = own;
    SetWindowLongPtr(tabs, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&tabSubclassProcedure));

    TCITEM item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<TCHAR*>(TEXT("Setup"));
    // The result is the index of the new tab, or -1 on failure, so the two insertions give 0 and 1
    // through the subclass.
    EXPECT_EQ(SendMessage(tabs, TCM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)), 0);
    item.pszText = const_cast<TCHAR*>(TEXT("GPS Status"));
    EXPECT_EQ(SendMessage(tabs, TCM_INSERTITEM, 1, reinterpret_cast<LPARAM>(&item)), 1);
    EXPECT_EQ(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
    // Destroying the parent destroys its children too, so the real control gets its WM_DESTROY
    // while still subclassed.
    DestroyWindow(parent);
    EXPECT_FALSE(IsWindow(tabs));
}

}  // namespace
