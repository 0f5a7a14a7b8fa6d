/*
 * Defines the shared values, each null until other code sets it.
 */
#include "shell/win/module_values.h"

HINSTANCE theInstance = nullptr;
GpsEngine* theEngine = nullptr;
WNDPROC previousTabProcedure = nullptr;
