/*
 * Builds a menu bar window from a description resource and serves it until it is destroyed.
 * ceCreateButtonBar reads the description, loads the menu and checks its pop-ups before it creates
 * the window. The window procedure takes over the Bar record at WM_NCCREATE and adds the toolbar
 * at WM_CREATE. After that it finds the record through the window's user data, opens pop-ups,
 * relays plain commands to the owner, and frees menu and record at WM_NCDESTROY.
 */
#include "celayer/win/ce_menubar_buttons.h"

#include <commctrl.h>

#include <new>

#include "celayer/menubar_description.h"
#include "celayer/win/ce_shell.h"

// makeToolbar copies image, state and style from the description into TBBUTTON without translating
// them, so these values have to equal the toolbar's own.
static_assert(kMenuBarNoImage == I_IMAGENONE, "the description's image value for none");
static_assert(kMenuBarButtonEnabled == TBSTATE_ENABLED, "the description's state values");
static_assert(kMenuBarDropDown == BTNS_DROPDOWN && kMenuBarAutoSize == BTNS_AUTOSIZE,
              "the description's style values");

namespace {

// Differs from the empty bar's class name: under a shared name the second registration would fail
// and its windows would run the other procedure.
const TCHAR kBarClass[] = TEXT("OrbiskCeButtonBar");

// A button's text: the shell's buttons carry a word or two.
constexpr int kButtonTextCapacity = 64;

// The state of one bar window. It owns the menu; the toolbar is a child window and goes with the
// bar, and the owner is only referred to.
struct Bar {
    HWND owner = nullptr;
    HINSTANCE resources = nullptr;
    HMENU menu = nullptr;
    HWND toolbar = nullptr;
    MenuBarDescription description{};
};

// Null until WM_NCCREATE has stored the record and again once WM_NCDESTROY has cleared it;
// barProcedure leaves messages at those times to DefWindowProc.
Bar* barOf(HWND window) { return reinterpret_cast<Bar*>(GetWindowLongPtr(window, GWLP_USERDATA)); }

// Should two buttons share a command id, the first one in the description is found.
const MenuBarButton* buttonFor(const Bar& bar, int command) {
    for (int i = 0; i < bar.description.buttonCount; ++i)
        if (bar.description.buttons[i].command == command) return &bar.description.buttons[i];
    return nullptr;
}

// Runs inside WM_CREATE. A false result makes the creation of the bar fail, and the window's
// destruction then frees the record, so nothing is released here.
bool makeToolbar(HWND window, Bar& bar) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    RECT client = {};
    GetClientRect(window, &client);
    // A one-pixel rule along the top edge parts the bar from the window above it.
    bar.toolbar = CreateWindowEx(
        0, TOOLBARCLASSNAME, TEXT(""),
        WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_LIST | CCS_NODIVIDER | CCS_NORESIZE |
            CCS_NOPARENTALIGN,
        0, 1, client.right, client.bottom - 1, window,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kCeButtonBarToolbarId)),
        reinterpret_cast<HINSTANCE>(GetWindowLongPtr(window, GWLP_HINSTANCE)), nullptr);
    if (!bar.toolbar) return false;
    // The toolbar has to know the size of TBBUTTON before any button is added.
    SendMessage(bar.toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessage(bar.toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(0, 0));
    for (int i = 0; i < bar.description.buttonCount; ++i) {
        const MenuBarButton& b = bar.description.buttons[i];
        // The toolbar takes its strings as a list ended by an empty one.
        TCHAR text[kButtonTextCapacity + 1] = {};
        // LoadString writes at most 63 characters and a null into the 64 it is given, so the 65th
        // element stays zero and ends the list even after a text of full length.
        LoadString(bar.resources, b.textId, text, kButtonTextCapacity);
        const LRESULT textIndex = SendMessage(bar.toolbar, TB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        TBBUTTON button = {};
        button.iBitmap = b.image;
        button.idCommand = b.command;
        button.fsState = b.state;
        button.fsStyle = b.style;
        button.iString = textIndex;
        if (!SendMessage(bar.toolbar, TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&button))) return false;
    }
    return true;
}

// Opens the pop-up of a drop-down button above it; the command chosen goes to the owner.
void openPopup(Bar& bar, int command) {
    const MenuBarButton* button = buttonFor(bar, command);
    if (!button) return;
    HMENU popup = GetSubMenu(bar.menu, button->popupIndex);
    if (!popup) return;
    RECT rect = {};
    // TB_GETRECT looks the button up by command id, not by index, and answers in the toolbar's
    // coordinates; the menu call needs screen coordinates.
    SendMessage(bar.toolbar, TB_GETRECT, static_cast<WPARAM>(command), reinterpret_cast<LPARAM>(&rect));
    MapWindowPoints(bar.toolbar, HWND_DESKTOP, reinterpret_cast<POINT*>(&rect), 2);
    TPMPARAMS keepClear = {sizeof keepClear, rect};
    // The pop-up's bottom edge is set on the button's top edge, and the excluded rectangle keeps
    // the menu off the button. Without TPM_RETURNCMD the choice arrives at the owner as WM_COMMAND
    // and does not pass through barProcedure.
    TrackPopupMenuEx(popup, TPM_LEFTALIGN | TPM_BOTTOMALIGN | TPM_LEFTBUTTON | TPM_VERTICAL,
                     rect.left, rect.top, bar.owner, &keepClear);
}

// Handed to the bar window with its creation: the window takes the bar over when it is
// created, and frees it when it goes, also when its creation fails later on.
struct Handover {
    Bar* bar;
    bool taken;
};

LRESULT CALLBACK barProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* handover = static_cast<Handover*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams);
        SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(handover->bar));
        // Set before the toolbar is made: if WM_CREATE then fails, WM_NCDESTROY has already
        // deleted the record, and the creator must not delete it again.
        handover->taken = true;
    }
    Bar* bar = barOf(window);
    if (!bar) return DefWindowProc(window, message, wParam, lParam);
    switch (message) {
        case WM_CREATE:
            return makeToolbar(window, *bar) ? 0 : -1;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->hwndFrom == bar->toolbar && header->code == TBN_DROPDOWN) {
                openPopup(*bar, reinterpret_cast<const NMTOOLBAR*>(lParam)->iItem);
                return TBDDRET_DEFAULT;
            }
            return 0;
        }
        case WM_COMMAND:
            // A plain button's command; a drop-down button has opened its pop-up instead.
            if (reinterpret_cast<HWND>(lParam) == bar->toolbar) {
                const MenuBarButton* button = buttonFor(*bar, LOWORD(wParam));
                // Relayed with a zero high word and a zero lParam, the form of a menu command, so
                // the owner can't tell a button from a menu item.
                if (button && !(button->style & kMenuBarDropDown))
                    SendMessage(bar->owner, WM_COMMAND, MAKEWPARAM(button->command, 0), 0);
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            RECT rule = {};
            GetClientRect(window, &rule);
            // Only the top pixel row is painted; the toolbar starts at y 1 and leaves it
            // uncovered, and the class brush fills the rest.
            rule.bottom = rule.top + 1;
            FillRect(dc, &rule, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
            EndPaint(window, &ps);
            return 0;
        }
        case WM_NCDESTROY:
            // Cleared before the delete, so a later message can't reach the freed record.
            // Destroying the menu also destroys its pop-ups.
            SetWindowLongPtr(window, GWLP_USERDATA, 0);
            if (bar->menu) DestroyMenu(bar->menu);
            delete bar;
            return DefWindowProc(window, message, wParam, lParam);
        default:
            return DefWindowProc(window, message, wParam, lParam);
    }
}

ATOM registerBarClass(HINSTANCE instance) {
    WNDCLASS barClass = {};
    barClass.lpfnWndProc = barProcedure;
    barClass.hInstance = instance;
    barClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    barClass.lpszClassName = kBarClass;
    return RegisterClass(&barClass);
}

// Each step runs only if the one before it succeeded. A missing resource and a rejected
// description both give false, which the caller reports as one error. Memory from LoadResource
// belongs to the module and isn't freed.
bool readDescription(HINSTANCE resources, UINT id, MenuBarDescription* description) {
    HRSRC found = FindResource(resources, MAKEINTRESOURCE(id), RT_RCDATA);
    HGLOBAL loaded = found ? LoadResource(resources, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    return data && readMenuBarDescription(data, SizeofResource(resources, found), description);
}

}  // namespace

// Expects a request that SHCreateMenuBar has already checked, with its menuBar set to null;
// menuBar is filled in only on success.
BOOL ceCreateButtonBar(SHMENUBARINFO* info) {
    Bar* bar = new (std::nothrow) Bar;
    if (!bar) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    bar->owner = info->parent;
    bar->resources = info->resourceInstance;
    if (!readDescription(info->resourceInstance, info->toolBarId, &bar->description)) {
        delete bar;
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    bar->menu = LoadMenu(info->resourceInstance, MAKEINTRESOURCE(bar->description.menuId));
    bool complete = bar->menu != nullptr;
    // A drop-down button whose index names no pop-up is caught here, before a window exists;
    // otherwise openPopup would silently do nothing when it is tapped.
    for (int i = 0; complete && i < bar->description.buttonCount; ++i) {
        const MenuBarButton& b = bar->description.buttons[i];
        if ((b.style & kMenuBarDropDown) && !GetSubMenu(bar->menu, b.popupIndex)) complete = false;
    }
    if (!complete) {
        if (bar->menu) DestroyMenu(bar->menu);
        delete bar;
        // Set after the clean-up, whose calls could change the last error.
        SetLastError(ERROR_RESOURCE_NOT_FOUND);
        return FALSE;
    }

    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtr(info->parent, GWLP_HINSTANCE));
    // A second registration of the class fails quietly; the first one serves.
    registerBarClass(instance);
    // Owned by the parent: it stays above it and is destroyed with it, and with it the menu.
    Handover handover{bar, false};
    HWND window = CreateWindowEx(0, kBarClass, TEXT(""), WS_POPUP, 0,
                                 kCeScreenHeight - kCeMenuBarHeight, kCeScreenWidth,
                                 kCeMenuBarHeight, info->parent, nullptr, instance, &handover);
    // The record is freed here only if the window never reached WM_NCCREATE; after that the window
    // procedure has freed it, and `bar` is dangling.
    if (!window) {
        if (!handover.taken) {
            DestroyMenu(bar->menu);
            delete bar;
        }
        return FALSE;
    }
    // Shown without taking the activation from the window it belongs to.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    info->menuBar = window;
    return TRUE;
}
