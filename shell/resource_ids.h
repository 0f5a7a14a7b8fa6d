/* Resource ids of both programs, shared by their resource scripts and the code. Plain
   defines only above the C++ part: the resource compiler reads this file too. Each program
   has its own numbers (they came from two separate projects); resources both programs show
   are in shell/win/shared_resources.rc. */
#ifndef ORBISK_SHELL_RESOURCE_IDS_H
#define ORBISK_SHELL_RESOURCE_IDS_H

/* Desktop program */
#define IDS_DESKTOP_TITLE 103
#define IDS_DESKTOP_CLASS_NAME 109
#define IDI_DESKTOP_PROGRAM 107
#define IDM_DESKTOP_MENU 109
#define IDA_DESKTOP_ACCELERATORS 109
#define IDD_DESKTOP_ABOUT 103
#define IDD_DESKTOP_PORT_SCAN 104
#define IDB_DESKTOP_STATUS_BACKGROUND 129
#define IDC_DESKTOP_ABOUT_ICON 2
#define IDM_DESKTOP_ABOUT 104
#define IDM_DESKTOP_EXIT 105
/* the setup panel's controls */
#define IDC_DESKTOP_SCAN 10110
#define IDC_DESKTOP_OPEN_CLOSE 10111
#define IDC_DESKTOP_HOT_START 10112
#define IDC_DESKTOP_COLD_START 10113
#define IDC_DESKTOP_WARM_START 10114
#define IDC_DESKTOP_PORT_LIST 10119
#define IDC_DESKTOP_BAUD_LIST 10120
#define IDC_DESKTOP_LOG 10124
#define IDC_DESKTOP_POWER_SAVE 10125
#define IDC_DESKTOP_SBAS 10126
/* the port scan dialog's list, made by the dialog itself */
#define IDC_DESKTOP_SCAN_LIST 131

/* Pocket PC program */
#define IDS_POCKET_CLASS_NAME 101
#define IDS_POCKET_TITLE 102
#define IDS_POCKET_TOOLS 40010
#define IDI_POCKET_PROGRAM 102
#define IDM_POCKET_MENU 103
#define IDR_POCKET_MENU_BAR 103
#define IDA_POCKET_ACCELERATORS 101
#define IDD_POCKET_ABOUT 104
#define IDD_POCKET_PORT_SCAN 107
#define IDB_POCKET_STATUS_BACKGROUND 106
#define IDC_POCKET_ABOUT_ICON (-1)
#define IDC_POCKET_TABS 10110
#define IDM_POCKET_ABOUT 40001
#define IDM_POCKET_QUIT 40004
#define IDM_POCKET_EXIT 40005
#define IDM_POCKET_TOOLS 40008
/* the setup page's controls */
#define IDC_POCKET_PORT_LIST 10102
#define IDC_POCKET_BAUD_LIST 10103
#define IDC_POCKET_SCAN 10111
#define IDC_POCKET_OPEN_CLOSE 10112
#define IDC_POCKET_HOT_START 10113
#define IDC_POCKET_COLD_START 10114
#define IDC_POCKET_WARM_START 10115
#define IDC_POCKET_POWER_SAVE 10118
#define IDC_POCKET_SBAS 10119
#define IDC_POCKET_LOG 10121
/* the port scan dialog's list, made by the dialog itself */
#define IDC_POCKET_SCAN_LIST 11120

#ifndef RC_INVOKED
#include "base/variant.h"

/* The ids of this program's copy of each resource and control both programs have. */
struct ProgramResources {
    int statusBackground, aboutDialog, programIcon, scanDialog, scanList;
};
inline constexpr ProgramResources kDesktopResources = {
    IDB_DESKTOP_STATUS_BACKGROUND, IDD_DESKTOP_ABOUT, IDI_DESKTOP_PROGRAM, IDD_DESKTOP_PORT_SCAN,
    IDC_DESKTOP_SCAN_LIST};
inline constexpr ProgramResources kPocketResources = {
    IDB_POCKET_STATUS_BACKGROUND, IDD_POCKET_ABOUT, IDI_POCKET_PROGRAM, IDD_POCKET_PORT_SCAN,
    IDC_POCKET_SCAN_LIST};
inline constexpr ProgramResources kResources = kPocketPc ? kPocketResources : kDesktopResources;

inline constexpr int kStatusBackgroundBitmap = kResources.statusBackground;
inline constexpr int kAboutDialogTemplate = kResources.aboutDialog;
inline constexpr int kProgramIcon = kResources.programIcon;
inline constexpr int kScanDialogTemplate = kResources.scanDialog;
#endif

#endif
