#include "tests/serial/win/ui_helpers.h"

namespace ui {

LogList::LogList() {
    // Not shown: mapping a top-level window on a display without a window manager costs Wine
    // about two seconds, and nothing here depends on pixels.
    frame_ = CreateWindowEx(0, TEXT("STATIC"), TEXT("serial log test"), WS_OVERLAPPEDWINDOW,
                            10, 10, 300, 200, nullptr, nullptr, GetModuleHandle(nullptr), nullptr);
    // The setup panel's log list: bordered, both scroll bars, not sorted, no selection.
    list_ = CreateWindowEx(0, TEXT("listbox"), nullptr,
                           WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP |
                               LBS_NOSEL,
                           10, 10, 220, 100, frame_, nullptr, GetModuleHandle(nullptr), nullptr);
}

LogList::~LogList() {
    if (frame_) DestroyWindow(frame_);
}

int LogList::count() const { return static_cast<int>(SendMessage(list_, LB_GETCOUNT, 0, 0)); }

int LogList::topIndex() const { return static_cast<int>(SendMessage(list_, LB_GETTOPINDEX, 0, 0)); }

std::string LogList::entry(int index) const {
    LRESULT length = SendMessage(list_, LB_GETTEXTLEN, index, 0);
    if (length == LB_ERR) return "<none>";
    std::basic_string<TCHAR> text(static_cast<size_t>(length) + 1, 0);
    SendMessage(list_, LB_GETTEXT, index, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(length));
    std::string narrow;
    for (TCHAR c : text) narrow.push_back(static_cast<char>(c));
    return narrow;
}

std::vector<std::string> LogList::entries() const {
    std::vector<std::string> all;
    for (int i = 0, n = count(); i < n; ++i) all.push_back(entry(i));
    return all;
}

std::wstring LogList::wideEntry(int index) const {
    LRESULT length = SendMessageW(list_, LB_GETTEXTLEN, index, 0);
    if (length == LB_ERR) return L"<none>";
    // An ANSI list box may report more units than the text converts to.
    std::wstring text(static_cast<size_t>(length) + 1, 0);
    LRESULT got = SendMessageW(list_, LB_GETTEXT, index, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(got == LB_ERR ? 0 : static_cast<size_t>(got));
    return text;
}

}  // namespace ui
