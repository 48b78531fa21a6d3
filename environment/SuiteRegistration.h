#pragma once
// What an install of the suite changes in an IDE's settings beyond what its
// script can undo, and how the uninstall gives it back.
//
// The scripts add and remove items, so on their own an uninstall cannot tell
// a user's own OrnDEV from ours, nor a key or value that the install created
// from one the IDE had. Before the install script runs, Record notes for the
// version what exists: the OrnDEV value (type and data) and which of the keys
// and values the scripts touch are there. The note is kept under
// HKEY_CURRENT_USER\Software\Kestrune\Installed\<version> until the uninstall.
//
//   Record(v)               before the install script
//   AfterInstall(v, suite)  after it: OrnDEV is exactly the suite folder
//   AfterUninstall(v, suite) after the uninstall script: the user's OrnDEV
//                           (or none) again; keys and values the install made
//                           go when they hold nothing of the user's
#include <string>
#include <vector>

#include "registry/ChangeList.h"

class SuiteRegistration {
public:
    SuiteRegistration() = delete;

    // Where the notes are kept, below HKEY_CURRENT_USER.
    static std::wstring RecordKey(const std::wstring& version);

    // The IDE's keys (below HKEY_CURRENT_USER) that install and uninstall
    // change, each with everything below it: what a backup must cover.
    static std::vector<std::wstring> TouchedKeys(const std::wstring& version);

    // Notes what exists now. A note of an install that is still in place (the
    // IDE's OrnDEV is the suite folder it set) is kept: what it holds is what
    // was there before the suite came. False with `error` set when the note
    // cannot be written; nothing of the IDE's is changed.
    static bool Record(const std::wstring& version, std::wstring& error);

    // Sets OrnDEV to the suite folder alone (without a trailing backslash),
    // replacing what the script made of it, and notes the folder. On a
    // picture of the registry, it shows what it would do.
    static bool AfterInstall(const std::wstring& version, const std::wstring& suiteFolder, std::wstring& error,
                             reg::RegistryTarget& target = reg::LiveRegistry());

    enum class Given { Back, NoRecord, OtherSuite };
    // After the uninstall script of `suiteFolder`: with a note of that suite's
    // install, the OrnDEV value the user had is put back (or none is left),
    // values and keys that the install created and that are empty now are
    // removed (deepest first), and the note goes (Back). Without a note
    // nothing changes (NoRecord). When the note belongs to an install from
    // another folder, that install is still registered: OrnDEV is set to its
    // folder again and the note stays (OtherSuite). False with `error` set
    // when the registry refuses a change.
    static bool AfterUninstall(const std::wstring& version, const std::wstring& suiteFolder, Given& given,
                               std::wstring& error, reg::RegistryTarget& target = reg::LiveRegistry());
};
