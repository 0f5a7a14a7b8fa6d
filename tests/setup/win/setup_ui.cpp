/*
 * Test helpers that let a test watch real windows from three sides. A thread-local CBT hook logs
 * windows as they are created, a top-level frame logs the notices posted to it, and a polling
 * thread finds a modal dialog by title and drives it while the UI thread is busy inside it. The
 * hook and the window procedure are static callbacks, so they reach their objects through a
 * thread-local pointer and the window's user data. The free functions read back what controls
 * show.
 */
#include "tests/setup/win/setup_ui.h"

#include "shell/win/app_messages.h"

namespace setupui {

namespace {

std::string narrow(const std::wstring& wide) {
    std::string s;
    for (wchar_t c : wide) s.push_back(static_cast<char>(c));
    return s;
}

}  // namespace

std::vector<std::string> comboLines(HWND combo) {
    std::vector<std::string> lines;
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, i, 0);
        if (length == CB_ERR) break;
        // One extra character for the terminator CB_GETLBTEXT writes: a line of 4 needs 5, then
        // the resize drops the null.
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
        text.resize(static_cast<size_t>(length));
        lines.push_back(narrow(text));
    }
    return lines;
}

// ---- CreationRecorder ----

namespace {
// A CBT hook gets no context argument, so it finds the list here. There is one slot per thread:
// keep one recorder at a time, and destroy it on the thread that made it.
thread_local std::vector<Creation>* activeList = nullptr;
}  // namespace

CreationRecorder::CreationRecorder() {
    activeList = &created;
    handle = SetWindowsHookExW(WH_CBT, &CreationRecorder::hook, nullptr, GetCurrentThreadId());
}

CreationRecorder::~CreationRecorder() {
    if (handle) UnhookWindowsHookEx(handle);
    activeList = nullptr;
}

LRESULT CALLBACK CreationRecorder::hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && activeList) {
        const CREATESTRUCTW* cs = reinterpret_cast<CBT_CREATEWNDW*>(lParam)->lpcs;
        Creation c{};
        c.window = reinterpret_cast<HWND>(wParam);
        c.parent = cs->hwndParent;
        // A class may be given as an atom, with a zero high word, which is not a readable pointer;
        // className then stays empty.
        if (cs->lpszClass && HIWORD(reinterpret_cast<ULONG_PTR>(cs->lpszClass)))
            c.className = narrow(cs->lpszClass);
        if (cs->lpszName) c.text = narrow(cs->lpszName);
        c.style = static_cast<DWORD>(cs->style);
        c.id = static_cast<int>(reinterpret_cast<INT_PTR>(cs->hMenu));
        c.x = cs->x;
        c.y = cs->y;
        c.width = cs->cx;
        c.height = cs->cy;
        activeList->push_back(c);
    }
    // A nonzero result would stop the window from being created, so the decision is left to the
    // next hook.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// ---- Frame ----

Frame::Frame(bool shown) {
    // The static initialiser registers the class once, however many frames are made.
    static ATOM registered = [] {
        WNDCLASSW c = {};
        c.lpfnWndProc = &Frame::procedure;
        c.hInstance = GetModuleHandleW(nullptr);
        c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        c.lpszClassName = L"SetupTestFrame";
        return RegisterClassW(&c);
    }();
    (void)registered;
    window_ = CreateWindowExW(0, L"SetupTestFrame", L"setup test frame",
                              WS_OVERLAPPED | WS_CAPTION | (shown ? WS_VISIBLE : 0), 0, 0, 500,
                              360, nullptr, nullptr, GetModuleHandleW(nullptr), this);
}

Frame::~Frame() {
    if (window_) DestroyWindow(window_);
}

LRESULT CALLBACK Frame::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null for messages that arrive before WM_NCCREATE stores the pointer; those take the default
    // path.
    auto* frame = reinterpret_cast<Frame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (frame && (message == WM_GPS_OPENED || message == WM_GPS_CLOSED)) {
        // A notice with a nonzero parameter is swallowed without being recorded.
        if (wParam == 0 && lParam == 0) frame->notices.push_back(message);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// ---- DialogWatcher ----

namespace {

struct Search {
    const std::string* title;
    HWND found;
};

BOOL CALLBACK matchDialog(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    if (classOf(window) == "#32770" && textOf(window) == *search->title) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

DialogWatcher::DialogWatcher(DWORD uiThread, std::string title, std::function<bool(HWND)> act,
                             DWORD timeoutMs, DWORD everyMs) {
    thread = std::thread([this, uiThread, title = std::move(title), act = std::move(act), timeoutMs,
                          everyMs] {
        const DWORD start = GetTickCount();
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32
        // ms.
        while (!stop.load() && GetTickCount() - start < timeoutMs) {
            Search search{&title, nullptr};
            EnumThreadWindows(uiThread, &matchDialog, reinterpret_cast<LPARAM>(&search));
            if (search.found) {
                found.store(search.found);
                if (act(search.found)) {
                    succeeded.store(true);
                    return;
                }
            }
            Sleep(everyMs);
        }
        // Given up: end the dialog, so that a failing test fails instead of hanging in it.
        if (HWND dialog = found.load()) PostMessage(dialog, WM_COMMAND, IDOK, 0);
    });
}

DialogWatcher::~DialogWatcher() {
    // Ends the polling at its next check instead of after the full timeout; the join keeps the
    // members alive until the thread has stopped using them.
    stop.store(true);
    if (thread.joinable()) thread.join();
}

bool DialogWatcher::finish() {
    if (thread.joinable()) thread.join();
    return succeeded.load();
}

std::string messageBoxText(HWND box) {
    std::string text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (classOf(child) != "Static") continue;
        std::string t = textOf(child);
        // Empty statics are skipped and the last one with text wins; with none, the result is
        // empty.
        if (!t.empty()) text = t;
    }
    return text;
}

COLORREF pixelAt(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}

}  // namespace setupui
