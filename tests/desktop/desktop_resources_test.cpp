// The resources of the built orbisk-desktop.exe, read from the file: each one the frame, the
// panels and the dialogs load, with its content, and every resource in language 1028.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/win/program_resources.h"

namespace {

using programresources::kTraditionalChinese;
using programresources::Program;
using programresources::wordAt;

struct Wanted {
    const wchar_t* type;
    int id;
    const char* what;
};
// String ids 103 and 109 are both in block 7 (ids 96 to 111).
const Wanted kWanted[] = {
    {RT_STRING, 7, "strings 103 and 109"}, {RT_GROUP_ICON, 107, "icon"},
    {RT_MENU, 109, "menu"},                {RT_ACCELERATOR, 109, "accelerators"},
    {RT_DIALOG, 103, "About dialog"},      {RT_DIALOG, 104, "port scan dialog"},
    {RT_BITMAP, 129, "status picture"},
};

class DesktopResources : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(program.loaded()) << ORBISK_DESKTOP_EXE; }
    Program program{ORBISK_DESKTOP_EXE};
};

TEST_F(DesktopResources, EachOneTheProgramLoadsIsThereInLanguage1028Only) {
    for (const Wanted& w : kWanted)
        EXPECT_EQ(program.languages(w.type, w.id), std::vector<WORD>{kTraditionalChinese}) << w.what;
}

TEST_F(DesktopResources, EveryResourceIsInLanguage1028) {
    const std::vector<programresources::Entry> all = program.everything();
    EXPECT_GE(all.size(), std::size(kWanted));
    for (const programresources::Entry& e : all)
        EXPECT_EQ(e.language, kTraditionalChinese) << "type " << e.type << " name " << e.name;
}

TEST_F(DesktopResources, TitleAndClassName) {
    EXPECT_EQ(program.string(103), "Orbisk");
    EXPECT_EQ(program.string(109), "OrbiskClass");
}

TEST_F(DesktopResources, MenuHasFileExitAndHelpAbout) {
    HMENU menu = LoadMenuW(program.handle(), MAKEINTRESOURCEW(109));
    ASSERT_NE(menu, nullptr);
    struct Item {
        const wchar_t* popup;
        const wchar_t* text;
        UINT command;
    };
    const Item items[] = {{L"&File", L"E&xit", 105}, {L"&Help", L"&About ...", 104}};
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    for (int i = 0; i < 2; ++i) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, i, text, 63, MF_BYPOSITION);
        EXPECT_STREQ(text, items[i].popup);
        HMENU popup = GetSubMenu(menu, i);
        ASSERT_NE(popup, nullptr);
        ASSERT_EQ(GetMenuItemCount(popup), 1);
        GetMenuStringW(popup, 0, text, 63, MF_BYPOSITION);
        EXPECT_STREQ(text, items[i].text);
        EXPECT_EQ(GetMenuItemID(popup, 0), items[i].command);
    }
    DestroyMenu(menu);
}

// As stored: flags, key, command and padding, 8 bytes each. Character accelerators (no
// FVIRTKEY) with Alt; the last entry is marked with 0x80.
TEST_F(DesktopResources, AcceleratorsAreAltQuestionMarkAndAltSlashForAbout) {
    const std::vector<std::uint8_t> keys = program.bytes(RT_ACCELERATOR, 109);
    ASSERT_EQ(keys.size(), 16u);
    const std::uint16_t words[2][3] = {{0x10, 0x3F, 104}, {0x90, 0x2F, 104}};
    for (std::size_t entry = 0; entry < 2; ++entry)
        for (std::size_t field = 0; field < 3; ++field)
            EXPECT_EQ(wordAt(keys, 4 * entry + field), words[entry][field])
                << "entry " << entry << " field " << field;
}

// The dialogs' headers: caption, system menu, modal frame and own font, and their places.
TEST_F(DesktopResources, DialogsAreTheAboutBoxAndThePortScan) {
    struct Dialog {
        int id, x, y, cx, cy;
    };
    for (const Dialog d : {Dialog{103, 22, 17, 119, 120}, Dialog{104, 22, 17, 134, 145}}) {
        const std::vector<std::uint8_t> t = program.bytes(RT_DIALOG, d.id);
        ASSERT_GE(t.size(), 18u) << d.id;
        const std::uint32_t style = wordAt(t, 0) | static_cast<std::uint32_t>(wordAt(t, 1)) << 16;
        EXPECT_EQ(style, 0x00C800C0u) << d.id;
        EXPECT_EQ(wordAt(t, 5), d.x) << d.id;
        EXPECT_EQ(wordAt(t, 6), d.y) << d.id;
        EXPECT_EQ(wordAt(t, 7), d.cx) << d.id;
        EXPECT_EQ(wordAt(t, 8), d.cy) << d.id;
    }
}

// The background picture, 242 x 244 at 8 bits a pixel.
TEST_F(DesktopResources, StatusPictureIs242By244At8Bits) {
    const std::vector<std::uint8_t> picture = program.bytes(RT_BITMAP, 129);
    ASSERT_GE(picture.size(), 16u);
    EXPECT_EQ(wordAt(picture, 2), 242);
    EXPECT_EQ(wordAt(picture, 4), 244);
    EXPECT_EQ(wordAt(picture, 7), 8);
}

}  // namespace
