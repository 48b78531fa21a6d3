#pragma once
// The note an install keeps, below
// HKEY_CURRENT_USER\Software\Kestrune\Installed\<version>: what the IDE's
// settings held before the suite came (its OrnDEV value, which of the keys
// and values the scripts touch were absent) and what the install registered
// and how (NotedInstall). Here is its form: it is written, read and checked
// whole. What a note may name is the IDE's business and comes with each
// call (NoteScope, from environment/SuiteRegistration, which also does what
// install and uninstall change in the IDE's own keys).
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "registry/Registry.h"

// What an install registered and how, as its note keeps it: the folder,
// the parts (Win64, C++Builder files, debug units), and (from notes that
// list them) each Known Packages entry, each list item the install added
// (not those the user had before) and each file it copied for the 64-bit
// IDE with the digest of the bytes it wrote.
struct NotedInstall {
    std::wstring suite;  // without a trailing backslash
    bool win64 = false, cpp = false, debugDcu = false;
    bool listed = false;  // the lists below are the install's
    std::vector<std::wstring> known, known64;  // value names: the .bpl files
    struct Item {
        std::wstring key, valueName, item;  // key relative to the version's base key
    };
    std::vector<Item> items;
    struct Copy {
        std::wstring path, digest;
    };
    std::vector<Copy> copies;
};

// What the IDE's settings held before the install, as the note keeps it.
struct NotedBefore {
    std::vector<std::wstring> absentKeys;                              // relative to the version's base key
    std::vector<std::pair<std::wstring, std::wstring>> absentValues;  // key (relative), value name
    std::optional<reg::RegValue> ornDev;                              // none: the IDE had no OrnDEV
};

// What a version's note may name, nothing else: the keys and values the
// scripts touch (relative to the version's base key) and the folder whose
// files an uninstall may delete (the 64-bit IDE's package folder, with a
// trailing backslash; empty when the version has none). The folder is asked
// for only when a note lists copies: finding it may load the shell.
struct NoteScope {
    std::vector<std::wstring> keys;                              // parents before children
    std::vector<std::pair<std::wstring, std::wstring>> values;  // key, value name
    std::function<std::wstring()> copiesFolder;
};

class InstallNote {
public:
    InstallNote() = delete;

    // The note's key, below HKEY_CURRENT_USER.
    static std::wstring Key(const std::wstring& version);

    // Each value of the type and shape this class writes, every key, value
    // and file it names one of `scope`'s. `problem` says what is wrong.
    enum class State { None, Valid, Invalid };
    static State Check(const std::wstring& version, const NoteScope& scope, std::wstring& problem,
                       reg::RegistryTarget& target = reg::LiveRegistry());

    // What a note holds; read only once Check has said it is valid.
    static NotedInstall ReadInstalled(const std::wstring& version, reg::RegistryTarget& target = reg::LiveRegistry());
    static NotedBefore ReadBefore(const std::wstring& version, reg::RegistryTarget& target = reg::LiveRegistry());

    // A new note of what was there before (an old one goes first). False
    // with `error` set when it cannot be written.
    static bool WriteBefore(const std::wstring& version, const NotedBefore& before, std::wstring& error);
    // Adds what an install of `registered.suite` registered: a valid note
    // of that folder keeps what it holds (its parts and lists grow), one of
    // another folder starts again from these.
    static bool WriteInstalled(const std::wstring& version, const NotedInstall& registered, const NoteScope& scope,
                               std::wstring& error, reg::RegistryTarget& target = reg::LiveRegistry());
    static void Discard(const std::wstring& version, reg::RegistryTarget& target = reg::LiveRegistry());

    // What identifies a file's bytes in a note; empty when it cannot be read.
    static std::wstring FileDigest(const std::wstring& path);
};
