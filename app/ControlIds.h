#pragma once
// Stable control IDs of the main window, shared with the UI test driver.
// The main window's class name is "KestruneWindow".

#define KESTRUNE_FORM_CLASS L"KestruneWindow"

// The status bar's own record of the job progress bars the last operation
// showed, readable from outside after a bar is gone: properties on the
// status bar holding the operations started, the bars shown, and the
// highest position of bar n (1-based) under KESTRUNE_BAR_PROP + n, and the
// highest count of steps ended the status text showed; the run's total the
// count was shown of (+1), how many different totals it was shown of, and
// KESTRUNE_NAMED_PROP + "d12 32位" for each version and platform it named.
#define KESTRUNE_RUNS_PROP L"Kestrune.Runs"
#define KESTRUNE_BARS_PROP L"Kestrune.Bars"
#define KESTRUNE_BAR_PROP L"Kestrune.Bar"
#define KESTRUNE_COUNT_PROP L"Kestrune.Count"
#define KESTRUNE_TOTAL_PROP L"Kestrune.Total"
#define KESTRUNE_TOTALS_PROP L"Kestrune.Totals"
#define KESTRUNE_NAMED_PROP L"Kestrune.Named."

enum ControlId : int {
    IDC_LOG_LABEL = 101,
    IDC_VERSIONS_LABEL = 102,
    IDC_LOG = 103,
    IDC_VERSION_LIST = 104,
    IDC_OPTIONS_GROUP = 105,
    IDC_STOP_ON_ERROR = 106,
    IDC_ONLY_ERRORS = 107,
    IDC_CLEAR_LOG = 108,
    IDC_SAVE_LOG = 109,
    IDC_DELETE_OUTPUT = 110,
    IDC_SUITE_FOLDER = 111,
    IDC_CHOOSE_FOLDER = 112,
    IDC_CHECK_SOURCES = 113,
    IDC_OPERATIONS_PANEL = 114,
    IDC_COMPILE = 115,
    IDC_INSTALL = 116,
    IDC_UNINSTALL = 117,
    IDC_STATUS_BAR = 118,
    IDC_JOB_PROGRESS = 119,
    IDC_WIN64 = 120,
    IDC_CPP_BUILDER = 121,
    IDC_DEBUG_DCU = 122,
};
