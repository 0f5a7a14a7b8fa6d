// The Pocket PC shell's menu bar made from a menu-bar description: the bar's buttons, and
// the pop-ups of the bar's menu that they open. Part of the SHCreateMenuBar stand-in
// (ce_menubar.h).
//
// What the program relies on: the description names the menu and the buttons (ids, texts,
// state and style, the pop-up each one opens); the bar shows the buttons with their texts at
// the bottom of the screen. Tapping a drop-down button opens its pop-up above it, and the
// command chosen there reaches the bar's owner as WM_COMMAND, as a menu of its own would. A
// plain button sends its command to the owner in the same way. The bar loads the menu when
// it is made and frees it when it goes, with its owner.
#pragma once

#include <windows.h>

#include "celayer/win/ce_menubar.h"

// The description is the data resource `info->toolBarId` (RT_RCDATA) of
// `info->resourceInstance`. FALSE when it is missing or malformed (ERROR_INVALID_DATA), when
// its menu or a pop-up a drop-down button names is missing (ERROR_RESOURCE_NOT_FOUND), or when
// the bar cannot be made.
BOOL ceCreateButtonBar(SHMENUBARINFO* info);

// The child id, in the bar, of the toolbar that holds the buttons.
inline constexpr int kCeButtonBarToolbarId = 1;
