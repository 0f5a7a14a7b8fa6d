/*
 * Decodes the words byte by byte, so neither alignment nor the host's byte order matters, and
 * fills a local copy that reaches the caller only once every button has passed.
 */
#include "celayer/menubar_description.h"

namespace {

std::uint16_t wordAt(const unsigned char* bytes, std::size_t index) {
    return static_cast<std::uint16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8);
}

}  // namespace

bool readMenuBarDescription(const void* data, std::size_t size, MenuBarDescription* out) {
    if (!out) return false;
    *out = MenuBarDescription{};
    if (!data || size < 2 * kMenuBarHeaderWords) return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const std::size_t words = size / 2;
    const std::uint16_t count = wordAt(bytes, 1);
    // Checked before the loop, since count bounds the index into the fixed buttons array.
    if (count > kMaxMenuBarButtons) return false;
    // Two buttons need 2 + 2 * 7 = 16 words, or 32 bytes; an odd last byte is not counted.
    if (words < kMenuBarHeaderWords + count * kMenuBarButtonWords) return false;

    MenuBarDescription read{};
    read.menuId = wordAt(bytes, 0);
    for (int i = 0; i < count; ++i) {
        const std::size_t at = kMenuBarHeaderWords + static_cast<std::size_t>(i) * kMenuBarButtonWords;
        const std::uint16_t state = wordAt(bytes, at + 2);
        const std::uint16_t style = wordAt(bytes, at + 3);
        if (state > 0xFF || style > 0xFF) return false;
        MenuBarButton& b = read.buttons[i];
        // The cast restores the sign: 0xFFFE becomes -2, no image.
        b.image = static_cast<std::int16_t>(wordAt(bytes, at));
        b.command = wordAt(bytes, at + 1);
        b.state = static_cast<std::uint8_t>(state);
        b.style = static_cast<std::uint8_t>(style);
        b.textId = wordAt(bytes, at + 4);
        // at + 5 is reserved
        b.popupIndex = wordAt(bytes, at + 6);
    }
    read.buttonCount = count;
    *out = read;
    return true;
}
