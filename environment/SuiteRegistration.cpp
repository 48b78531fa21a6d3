/*
 * Notes what an IDE's registry held before an install and gives it back after the uninstall. Scope
 * derives from the version which keys and values a note may name; Record tests each of them and
 * stores the absent ones, together with the old OrnDEV value. AfterInstall then sets OrnDEV and
 * adds the registered folder to the same note. AfterUninstall checks the note against the same
 * Scope before acting on it, so the order is Record, install script, AfterInstall and, later,
 * uninstall script, AfterUninstall.
 */
#include "environment/SuiteRegistration.h"

#include <windows.h>

#include <algorithm>

#include "base/Text.h"
#include "environment/DelphiVersion.h"
#include "environment/IdePlatforms.h"
#include "registry/Registry.h"

namespace {

const wchar_t kEnvironment[] = L"Environment Variables";
const wchar_t kOrnDev[] = L"OrnDEV";

using Raw = reg::RegValue;

// Registry text may come with or without a closing null, so nulls at the end go. Callers check the
// type first.
std::wstring Text(const Raw& r) {
    std::wstring s(reinterpret_cast<const wchar_t*>(r.data.data()), r.data.size() / sizeof(wchar_t));
    while (!s.empty() && s.back() == L'\0') s.pop_back();
    return s;
}

std::wstring Base(const std::wstring& version) { return DelphiVersion::RegistryBaseKey(version) + L"\\"; }

std::wstring Folder(std::wstring suite) {
    if (!suite.empty() && suite.back() == L'\\') suite.pop_back();
    return suite;
}

// True means failure, so callers return at once or negate it; `error` is written only then and
// left alone on success.
bool Failed(LONG rc, const std::wstring& what, std::wstring& error) {
    if (rc == ERROR_SUCCESS) return false;
    error = what + L"：" + base::SystemErrorText((DWORD)rc);
    return true;
}

// Text that holds no item: empty, or nothing but separators and blanks.
bool HoldsNothing(const Raw& r) {
    // Other types never count as empty, so the clean-up in AfterUninstall leaves a number alone. A
    // text of "; ;" does count.
    if (r.type != REG_SZ && r.type != REG_EXPAND_SZ) return false;
    for (wchar_t c : Text(r))
        if (c != L';' && c != L' ') return false;
    return true;
}

bool IsTextType(const Raw& r) { return r.type == REG_SZ || r.type == REG_EXPAND_SZ; }

}  // namespace

// Names here are relative to the IDE's base key. Record walks these lists and the note is checked
// against them, so a further key the scripts touch must be added here before it can be noted and
// cleaned up.
NoteScope SuiteRegistration::Scope(const std::wstring& version) {
    const bool platform = DelphiVersion::HasPlatformLevel(version);
    const std::wstring library = platform ? L"Library\\Win32" : L"Library";
    NoteScope w;
    w.keys = {L"Known Packages", kEnvironment, L"Library"};
    if (platform) w.keys.push_back(library);
    w.values = {{kEnvironment, L"Path"}, {library, L"Search Path"}, {library, L"Browsing Path"}};
    // The Win64 option fills Library\Win64 as the Win32 one fills Library\Win32.
    if (DelphiVersion::HasWin64(version)) {
        w.keys.push_back(L"Library\\Win64");
        w.values.push_back({L"Library\\Win64", L"Search Path"});
        w.values.push_back({L"Library\\Win64", L"Browsing Path"});
    }
    // The debug units and the C++Builder files, which only the scripts
    // written from the release build.
    if (!DelphiVersion::UsesTemplates(version)) {
        w.values.push_back({library, DebugDcuPathValue});
        if (DelphiVersion::HasWin64(version)) w.values.push_back({L"Library\\Win64", DebugDcuPathValue});
        w.keys.push_back(L"C++");
        w.keys.push_back(CppPathsKey);
        for (const CppPathValues& v : CppPathValueRows) {
            const std::wstring key = CppPathsKey + L"\\" + v.platform;
            // The rows for PlatformName apply to each version that gets here, the others only
            // where Win64 exists.
            if (v.platform != PlatformName && !DelphiVersion::HasWin64(version)) continue;
            if (std::find(w.keys.begin(), w.keys.end(), key) == w.keys.end()) w.keys.push_back(key);
            w.values.push_back({key, v.includePath});
            w.values.push_back({key, v.libraryPath});
        }
    }
    if (IdePlatforms::CanHaveIde64(version)) w.keys.push_back(KnownPackages64Key);
    // Only files of the 64-bit IDE's package folder: a note names nothing
    // else that an uninstall would delete.
    w.copiesFolder = [version] {
        // Looked up when the function is called, not when Scope runs, which is why `version` is
        // captured by copy. Without a documents folder the answer is empty, not a path built on
        // nothing.
        const std::wstring documents = IdePlatforms::PublicDocumentsFolder();
        if (documents.empty()) return std::wstring();
        return IdePlatforms::StudioFolder(documents, version) + L"\\" + Ide64PackageFolder + L"\\";
    };
    return w;
}

std::vector<std::wstring> SuiteRegistration::BackedUpKeys(const std::wstring& version) {
    std::vector<std::wstring> keys = TouchedKeys(version);
    keys.push_back(InstallNote::Key(version));
    return keys;
}

SuiteRegistration::NoteState SuiteRegistration::CheckNote(const std::wstring& version, std::wstring& problem) {
    return InstallNote::Check(version, Scope(version), problem);
}

std::optional<bool> SuiteRegistration::NotedWin64(const std::wstring& version) {
    const std::optional<NotedInstall> note = ReadNote(version);
    if (!note) return std::nullopt;
    return note->win64;
}

std::optional<std::wstring> SuiteRegistration::NotedSuite(const std::wstring& version) {
    const std::optional<NotedInstall> note = ReadNote(version);
    if (!note || note->suite.empty()) return std::nullopt;
    return note->suite;
}

std::optional<NotedInstall> SuiteRegistration::ReadNote(const std::wstring& version) {
    std::wstring problem;
    if (CheckNote(version, problem) != NoteState::Valid) return std::nullopt;
    return InstallNote::ReadInstalled(version);
}

std::vector<std::wstring> SuiteRegistration::TouchedKeys(const std::wstring& version) {
    const std::wstring base = Base(version);
    // Full paths, unlike Scope's. Library\Win32 and Library\Win64 are not named because Library
    // stands for everything below it.
    std::vector<std::wstring> keys = {base + L"Known Packages", base + kEnvironment, base + L"Library"};
    if (!DelphiVersion::UsesTemplates(version)) keys.push_back(base + CppPathsKey);
    if (IdePlatforms::CanHaveIde64(version)) keys.push_back(base + KnownPackages64Key);
    return keys;
}

bool SuiteRegistration::Record(const std::wstring& version, std::wstring& error) {
    error.clear();
    reg::RegistryTarget& ide = reg::LiveRegistry();
    const std::wstring base = Base(version);
    Raw ornDev;
    const bool hasOrnDev = ide.Read(base + kEnvironment, kOrnDev, ornDev);
    // A new note taken now would record the suite's own keys and values as if the user had had
    // them, and the uninstall would keep them. If OrnDEV no longer equals the noted folder, that
    // install is not in place and a fresh note is taken.
    if (const std::optional<NotedInstall> note = ReadNote(version);
        note && !note->suite.empty() && hasOrnDev && IsTextType(ornDev) && base::SameIgnoringCase(Text(ornDev), note->suite))
        return true;  // our install is still in place: its note holds the user's state
    // A value that no note could give back as a text: the uninstall would
    // have to leave the IDE without it.
    if (hasOrnDev && (!IsTextType(ornDev) || !reg::IsExactText(ornDev))) {
        error = L"IDE 的 OrnDEV 不是文本（类型 " + std::to_wstring(ornDev.type) + L"），请先改正或删除它";
        return false;
    }

    const NoteScope w = Scope(version);
    NotedBefore before;
    for (const auto& k : w.keys)
        if (!ide.KeyExists(base + k)) before.absentKeys.push_back(k);
    // A value under a missing key cannot be read either, so both get noted; AfterUninstall can
    // then drop the value first and the key after it.
    for (const auto& [k, name] : w.values) {
        Raw r;
        if (!ide.Read(base + k, name, r)) before.absentValues.emplace_back(k, name);
    }
    // Left unset when the IDE had none, which AfterUninstall takes as the sign to delete OrnDEV.
    if (hasOrnDev) before.ornDev = ornDev;
    return InstallNote::WriteBefore(version, before, error);
}

bool SuiteRegistration::AfterInstall(const std::wstring& version, const NotedInstall& registered, std::wstring& error,
                                     reg::RegistryTarget& t) {
    error.clear();
    if (Failed(t.Write(Base(version) + kEnvironment, kOrnDev, reg::TextValue(Folder(registered.suite))),
               L"无法设置 OrnDEV", error))
        return false;
    return InstallNote::WriteInstalled(version, registered, Scope(version), error, t);
}

bool SuiteRegistration::AfterUninstall(const std::wstring& version, const std::wstring& suiteFolder, Given& given,
                                       std::wstring& error, reg::RegistryTarget& t) {
    error.clear();
    given = Given::NoRecord;
    const std::wstring base = Base(version);
    std::wstring problem;
    // Not through CheckNote, which takes no target: on a picture of the registry the note must
    // come from that picture too.
    const NoteState state = InstallNote::Check(version, Scope(version), problem, t);
    if (state == NoteState::None) return true;
    if (state == NoteState::Invalid) {
        InstallNote::Discard(version, t);
        error = L"安装记录 HKEY_CURRENT_USER\\" + InstallNote::Key(version) + L" 无效（" + problem +
                L"），未按它改动 IDE 的注册表，该记录已删除";
        return false;
    }

    const std::wstring noted = InstallNote::ReadInstalled(version, t).suite;
    // A note without a suite goes on to the clean-up below, as does the same folder in another
    // case: d:\suite matches D:\Suite\.
    if (!noted.empty() && !base::SameIgnoringCase(noted, Folder(suiteFolder))) {
        // This uninstall took nothing of that install, but its script deleted
        // the variable that install's paths are written with.
        given = Given::OtherSuite;
        return !Failed(t.Write(base + kEnvironment, kOrnDev, reg::TextValue(noted)), L"无法恢复 OrnDEV", error);
    }

    const NotedBefore before = InstallNote::ReadBefore(version, t);
    if (before.ornDev) {
        if (Failed(t.Write(base + kEnvironment, kOrnDev, *before.ornDev), L"无法恢复用户原有的 OrnDEV", error)) return false;
    } else {
        // The script may have removed it already, so a value that is not there counts as done.
        LONG rc = t.DeleteValue(base + kEnvironment, kOrnDev);
        if (rc != ERROR_FILE_NOT_FOUND && Failed(rc, L"无法删除 OrnDEV", error)) return false;
    }
    for (const auto& [key, name] : before.absentValues) {
        Raw now;
        if (!t.Read(base + key, name, now) || !HoldsNothing(now)) continue;
        if (Failed(t.DeleteValue(base + key, name), L"无法删除安装时建立的值 " + name, error)) return false;
    }
    std::vector<std::wstring> keys = before.absentKeys;
    // Children before their parents.
    std::sort(keys.begin(), keys.end(), [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
    // Values went first because a key that still holds one is not empty. By length, Library\Win64
    // (13 characters) comes before Library (7), so the parent is tested once its child is gone.
    for (const auto& k : keys) {
        if (!t.KeyIsEmpty(base + k)) continue;
        if (Failed(t.DeleteKey(base + k), L"无法删除安装时建立的键 " + k, error)) return false;
    }
    // Last, since a failure in the steps above returns with the note still there, and a repeated
    // call can work from it.
    InstallNote::Discard(version, t);
    given = Given::Back;
    return true;
}
