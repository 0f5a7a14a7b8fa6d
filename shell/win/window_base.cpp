/*
 * Connects Windows' plain callbacks to the C++ objects behind the windows. The creator passes the
 * object's address along, the first message that carries it stores it in the window's user data,
 * and later messages read it back and go to handleMessage.
 */
#include "shell/win/window_base.h"

#include "base/variant.h"
#include "celayer/win/platform.h"
#include "shell/resource_ids.h"
#include "shell/win/module_values.h"

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowBase* object;
    // Messages sent before WM_CREATE, such as WM_NCCREATE, find no stored object and get the
    // default handling.
    if (message == WM_CREATE) {
        object = static_cast<WindowBase*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams);
        SetWindowLongPtr(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
        if (object) object->window = window;
    } else {
        object = reinterpret_cast<WindowBase*>(GetWindowLongPtr(window, GWLP_USERDATA));
    }
    if (object) return object->handleMessage(window, message, wParam, lParam);
    return DefWindowProc(window, message, wParam, lParam);
}

INT_PTR CALLBACK dialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogBase* object;
    if (message == WM_INITDIALOG) {
        object = reinterpret_cast<DialogBase*>(lParam);
        SetWindowLongPtr(window, GWLP_USERDATA, lParam);
        // Set before handleMessage runs, so that the dialog's own start-up code can use `window`.
        if (object) object->window = window;
    } else {
        object = reinterpret_cast<DialogBase*>(GetWindowLongPtr(window, GWLP_USERDATA));
    }
    if (object) return object->handleMessage(window, message, wParam, lParam);
    return FALSE;
}

INT_PTR DialogBase::runModal(int templateId, HWND owner) {
    return platform::dialogBoxParam(theInstance, templateId, owner, dialogProcedure,
                                    reinterpret_cast<LPARAM>(this));
}

ATOM registerPanelClass(HINSTANCE instance, const TCHAR* className) {
    WNDCLASS windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = kPocketPc ? LoadIcon(instance, MAKEINTRESOURCE(IDI_POCKET_PROGRAM)) : nullptr;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = className;
    // Gives 0 when the class name is registered already.
    return RegisterClass(&windowClass);
}

LRESULT CALLBACK tabSubclassProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The original procedure is put back while the window still exists, so later messages such as
    // WM_NCDESTROY go straight to it. WM_DESTROY itself is still forwarded below.
    if (message == WM_DESTROY)
        SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousTabProcedure));
    return CallWindowProc(previousTabProcedure, window, message, wParam, lParam);
}
