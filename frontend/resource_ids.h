// Ids of the setup dialog, its controls and the program icon. Plain macros:
// the resource script includes this header too.
#pragma once

#define IDD_INSTALL_DIALOG 101
#define IDI_PROGRAM_ICON 88

#define IDC_CHANGE_BUTTON 1001
#define IDC_INSTALL_BUTTON 1002
#define IDC_PROGRESS_BAR 1003
#define IDC_DESKTOP_ICON_BOX 1005
#define IDC_CLOSE_BUTTON 1006
#define IDC_LAUNCH_BUTTON 1007
#define IDC_LOCATION_TEXT 1008
#define IDC_STATUS_LINE 1009
#define IDC_LOCATION_GROUP 1010
#define IDC_32BIT_BOX 1011

// The Esc key and the close box arrive as this command.
#define IDC_CANCEL_COMMAND 2
