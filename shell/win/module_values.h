// The values every window of the program shares.
#pragma once

#include <windows.h>

class GpsEngine;

// The module the program runs from: classes are registered, windows created and resources
// loaded with it. The frame's start-up sets it; each panel's create sets it again to the
// same instance.
extern HINSTANCE theInstance;

// The single GPS engine, created by the main frame with its window and deleted with it.
// Null before, after, and when it could not be allocated: every user tests it.
extern GpsEngine* theEngine;

// The tab control's own window procedure, saved when the Pocket PC frame subclasses it. The
// program has one tab control, so one saved value.
extern WNDPROC previousTabProcedure;
