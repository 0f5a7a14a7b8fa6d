// The Pocket PC shell's menu-bar description, read without the platform: a data resource of
// little-endian 16-bit words. First the menu whose pop-ups the bar's buttons open and the
// number of buttons, then seven words per button: image (-2 for none), command id, state,
// style, string id of the text, a reserved word, and the index of the pop-up the button opens.
#pragma once

#include <cstddef>
#include <cstdint>

struct MenuBarButton {
    std::int16_t image;
    std::uint16_t command;
    std::uint8_t state;
    std::uint8_t style;
    std::uint16_t textId;
    std::uint16_t popupIndex;
};

// A bar across a 240-pixel screen has room for a handful of buttons; a description that asks
// for more is refused rather than cut.
inline constexpr int kMaxMenuBarButtons = 8;
inline constexpr std::size_t kMenuBarHeaderWords = 2;
inline constexpr std::size_t kMenuBarButtonWords = 7;

// Toolbar values the description uses, numbered as the platform numbers them.
inline constexpr std::int16_t kMenuBarNoImage = -2;       // I_IMAGENONE
inline constexpr std::uint8_t kMenuBarButtonEnabled = 0x04;  // TBSTATE_ENABLED
inline constexpr std::uint8_t kMenuBarDropDown = 0x08;       // TBSTYLE_DROPDOWN
inline constexpr std::uint8_t kMenuBarAutoSize = 0x10;       // TBSTYLE_AUTOSIZE

struct MenuBarDescription {
    std::uint16_t menuId;
    int buttonCount;
    MenuBarButton buttons[kMaxMenuBarButtons];
};

// Reads `size` bytes of a description into `out`. False, with `out` emptied, when the data is
// shorter than its button count says, asks for more than kMaxMenuBarButtons buttons, or gives
// a state or style that does not fit the toolbar's 8 bits. Bytes after the last button (the
// padding a resource may carry) are ignored.
bool readMenuBarDescription(const void* data, std::size_t size, MenuBarDescription* out);
