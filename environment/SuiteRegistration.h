#pragma once
// What an install of the suite changes in an IDE's settings beyond what its
// script can undo, and how the uninstall gives it back.
//
// The scripts add and remove items, so on their own an uninstall cannot tell
// a user's own OrnDEV from ours, nor a key or value that the install created
// from one the IDE had. Before the install script runs, Record notes for the
// version what exists: the OrnDEV value (type and data) and which of the keys
// and values the scripts touch are there. The note (keptstate/InstallNote)
// is kept until the uninstall; what it may name is said here (Scope).
//
//   Record(v)               before the install script
//   AfterInstall(v, suite)  after it: OrnDEV is exactly the suite folder
//   AfterUninstall(v, suite) after the uninstall script: the user's OrnDEV
//                           (or none) again; keys and values the install made
//                           go when they hold nothing of the user's
#include <optional>
#include <string>
#include <vector>

#include "keptstate/InstallNote.h"
#include "registry/ChangeList.h"

class SuiteRegistration {
public:
    SuiteRegistration() = delete;

    // What the version's note may name: the keys and values its scripts
    // touch, the 64-bit IDE's package folder.
    static NoteScope Scope(const std::wstring& version);

    // The IDE's keys (below HKEY_CURRENT_USER) that install and uninstall
    // change, each with everything below it.
    static std::vector<std::wstring> TouchedKeys(const std::wstring& version);
    // What a backup of the version covers and a restore accepts, nothing
    // else: the touched keys and the version's note, which must come back
    // with them for a later uninstall to give back the user's state.
    static std::vector<std::wstring> BackedUpKeys(const std::wstring& version);

    // A note is read whole and checked before anything of it is used: each
    // value of the type and shape Record writes, every key and value it names
    // one of those the scripts touch. `problem` says what is wrong.
    using NoteState = InstallNote::State;
    static NoteState CheckNote(const std::wstring& version, std::wstring& problem);
    // Whether the install noted that it registered the Win64 folders; empty
    // without a valid note that says.
    static std::optional<bool> NotedWin64(const std::wstring& version);
    // The suite folder a valid note says the install registered (no trailing
    // backslash); empty without one.
    static std::optional<std::wstring> NotedSuite(const std::wstring& version);
    // The note, when it is valid.
    static std::optional<NotedInstall> ReadNote(const std::wstring& version);

    // Notes what exists now. A note of an install that is still in place (the
    // IDE's OrnDEV is the suite folder it set) is kept: what it holds is what
    // was there before the suite came. False with `error` set when the note
    // cannot be written; nothing of the IDE's is changed.
    static bool Record(const std::wstring& version, std::wstring& error);

    // Sets OrnDEV to the suite folder alone (without a trailing backslash),
    // replacing what the script made of it, and notes the folder and whether
    // the Win64 folders were registered too (kept once noted: an install
    // again over it leaves them in place).
    // On a picture of the registry, it shows what it would do.
    // The parts and lists of `registered` go into the note beside those it
    // holds already (an install again over it adds to them).
    static bool AfterInstall(const std::wstring& version, const NotedInstall& registered, std::wstring& error,
                             reg::RegistryTarget& target = reg::LiveRegistry());
    // The folder and Win64 alone, no lists.
    static bool AfterInstall(const std::wstring& version, const std::wstring& suiteFolder, bool win64,
                             std::wstring& error, reg::RegistryTarget& target = reg::LiveRegistry()) {
        NotedInstall n;
        n.suite = suiteFolder;
        n.win64 = win64;
        return AfterInstall(version, n, error, target);
    }

    enum class Given { Back, NoRecord, OtherSuite };
    // After the uninstall script of `suiteFolder`: with a note of that suite's
    // install, the OrnDEV value the user had is put back (or none is left),
    // values and keys that the install created and that are empty now are
    // removed (deepest first), and the note goes (Back). Without a note
    // nothing changes (NoRecord). When the note belongs to an install from
    // another folder, that install is still registered: OrnDEV is set to its
    // folder again and the note stays (OtherSuite). False with `error` set
    // when the registry refuses a change, or when the note is not as Record
    // writes it: then nothing of it is written into the IDE and it goes.
    static bool AfterUninstall(const std::wstring& version, const std::wstring& suiteFolder, Given& given,
                               std::wstring& error, reg::RegistryTarget& target = reg::LiveRegistry());
};
