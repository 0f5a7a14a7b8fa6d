// Real windows and message pumping for the serial link's Windows tests.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/win/win_ui.h"

namespace ui {

using winui::nowMs;
using winui::threadCpuMs;
using winui::threadsInProcess;

// A top-level frame (not shown) with an unsorted LISTBOX child, owned by the calling thread.
class LogList {
public:
    LogList();
    ~LogList();
    LogList(const LogList&) = delete;
    LogList& operator=(const LogList&) = delete;

    HWND list() const { return list_; }
    int count() const;
    int topIndex() const;
    // Entry `index`, each character cut to 8 bits (the tests log ASCII only); "<none>" when
    // there is no such entry.
    std::string entry(int index) const;
    std::vector<std::string> entries() const;
    // Entry `index` read through the UTF-16 calls, whichever kind the list box is.
    std::wstring wideEntry(int index) const;

private:
    HWND frame_ = nullptr;
    HWND list_ = nullptr;
};

}  // namespace ui
