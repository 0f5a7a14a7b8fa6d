// How Pocket PC programs draw the parts of a page that the shell leaves to them: the section
// header under the navigation bar and the larger system font of a title. Drawn by the Pocket
// PC program only (platform.h chooses where the desktop has nothing of the kind).
#pragma once

#include <windows.h>

// The stock system font at weight 600, or null when its description cannot be read. The
// caller deletes it.
HFONT createSemiboldSystemFont();

// The stock system font at 14 points, its height truncated rather than rounded; the stock
// font itself (not to be deleted, `created` false) when its description cannot be read or
// the font cannot be made.
HFONT createSystemHeaderFont(HDC dc, bool& created);

// The section header: the title in the semibold system font in the caption colour, a
// one-pixel black rule under it. Moves `rect` below the rule and returns its new bottom;
// leaves the static-text colour selected for what is drawn next.
int drawSectionHeader(HDC dc, RECT& rect, const TCHAR* title);
