// Where the tabs of another process's tab control are. Its item rectangles do not cross
// processes, so a twin made here with the same class, style, size and texts says: both draw in
// the control's default font, so their tabs fall in the same places.
#pragma once

#include <windows.h>

#include <initializer_list>

namespace winui {

class TabTwin {
public:
    // A twin of `real` (a bottom tab control, as the Pocket PC frame's) with these tabs.
    TabTwin(HWND real, std::initializer_list<const wchar_t*> texts);
    ~TabTwin();
    TabTwin(const TabTwin&) = delete;
    TabTwin& operator=(const TabTwin&) = delete;

    // Tab `index` of the real control, in screen coordinates.
    RECT item(int index) const;
    // A tap at the centre of tab `index` (tapAt).
    void tap(int index) const;

private:
    POINT origin;
    HWND holder, twin;
};

}  // namespace winui
