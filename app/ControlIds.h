#pragma once
// Stable control IDs of the main window, shared with the UI test driver.
// The main window's class name is "TForm1".

#define KESTRUNE_FORM_CLASS L"TForm1"

enum ControlId : int {
    IDC_LABEL2 = 101,
    IDC_LABEL1 = 102,
    IDC_MEMO1 = 103,
    IDC_CHECKLISTBOX1 = 104,
    IDC_GROUPBOX1 = 105,
    IDC_CHK_ISSTOPWHENERROR = 106,
    IDC_CHK_ISONLYSHOWERROR = 107,
    IDC_BTN_CLEAR = 108,
    IDC_BUTTON1 = 109,
    IDC_CHK_DELETEBEFORECOMPILE = 110,
    IDC_EDT_DEVPATH = 111,
    IDC_BTN_CHOOSEDIR = 112,
    IDC_BUTTON2 = 113,
    IDC_PANEL1 = 114,
    IDC_BTN_COMPILE = 115,
    IDC_BTN_INSTALL = 116,
    IDC_BTN_UNINSTALL = 117,
    IDC_STATUSBAR1 = 118,
    IDC_JOBPROGRESSBAR = 119,
};
