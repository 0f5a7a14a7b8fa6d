// Every window and dialog of the program is an object bound to its native window for the
// window's whole life. The binding is made once, here, in the shared procedures; a class
// only overrides handleMessage, which unpacks the parameters into one handler per message.
#pragma once

#include <windows.h>

// Base of the windows the program registers: the main frame and the two panels.
class WindowBase {
public:
    virtual ~WindowBase() = default;
    // The window procedure's result. Messages a class does not handle go to DefWindowProc.
    virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

    // Null until WM_CREATE binds the object. The binding is never undone by the base: an
    // owner that destroys the window clears it.
    HWND window = nullptr;
};

// Base of the modal dialogs: the About box and the port scan.
class DialogBase {
public:
    virtual ~DialogBase() = default;
    // Nonzero when the message was handled, zero to let the default dialog handling run.
    virtual INT_PTR handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

    // Runs the dialog with this object bound to it; returns the code given to EndDialog, or
    // -1 when the dialog could not be created (its template is missing, for one).
    INT_PTR runModal(int templateId, HWND owner);

    // Null until WM_INITDIALOG binds the object.
    HWND window = nullptr;
};

// The window procedure of every class the program registers. The object comes with
// WM_CREATE as the creation parameter; messages before it (WM_NCCREATE, WM_NCCALCSIZE) go
// to DefWindowProc.
LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog procedure of every dialog. The object comes with WM_INITDIALOG; messages
// before it (WM_SETFONT) get the default dialog handling.
INT_PTR CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registers a panel class served by windowProcedure. Registering a name again fails quietly
// (result 0) and creation goes on with the first registration, so the result need not be
// checked.
ATOM registerPanelClass(HINSTANCE instance, const TCHAR* className);

// Put on the Pocket PC frame's tab control in place of its own procedure, which it calls for
// every message. On WM_DESTROY it first puts that procedure back, so the control is never
// left pointing at us.
LRESULT CALLBACK tabSubclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
