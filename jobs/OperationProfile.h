#pragma once
// What tells the compile, install and uninstall operations apart: the
// frame and the per-version job are written once over this description.
#include <functional>
#include <string>
#include <vector>

#include "app/MainUnit.h"

// What a per-version pre-check decides.
enum class PreCheck { GoOn, Skip, EndLoop };

struct OperationProfile {
    int tag;
    tk::Button TForm1::*button;
    const wchar_t* idleCaption;
    const wchar_t* stopCaption;
    bool* stopFlag;
    void (TForm1::*stop)(const std::wstring&);
    const wchar_t* userStopMessage;
    std::wstring* scriptSlot;
    const wchar_t* resource;
    const wchar_t* headerPrefix;
    const wchar_t* successSuffix;
    const wchar_t* completionMessage;
    tk::Button TForm1::*focusAfter;
    // Placeholders whose values are the user's folders and files: no
    // rewrite of the script may change them.
    std::vector<std::wstring> pathPlaceholders;

    // Frame step 3 (uninstall only): false ends the click.
    std::function<bool(TForm1&)> confirm;
    // Frame step 5 (install and uninstall): false ends the click.
    std::function<bool(TForm1&)> startStep;
    // Per version: the pre-checks, then the placeholder and rewrite lists.
    std::function<PreCheck(TForm1&, int index, const std::wstring& version, ReplaceList& placeholders,
                           ReplaceList& rewrites)>
        prepare;
};

const OperationProfile& CompileProfile();
const OperationProfile& InstallProfile();
const OperationProfile& UnInstallProfile();
