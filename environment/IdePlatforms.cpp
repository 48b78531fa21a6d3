/*
 * Tells what an installed IDE has and where its public folders lie. A version's number decides
 * what is possible, and a file test on disk decides what is there; no result is kept, so each call
 * looks again.
 */
#include "environment/IdePlatforms.h"

#include <windows.h>

#include "base/Exceptions.h"
#include "base/SystemDlls.h"
#include "base/Text.h"
#include "environment/DelphiVersion.h"

bool IdePlatforms::CanHaveIde64(const std::wstring& version) {
    // The name is checked first, so no number is asked for a version that is not known.
    return DelphiVersion::GetVersionNameEnum(version) != NoVersion &&
           DelphiVersion::BdsNumber(version) >= kFirstIde64SuffixNumber;
}

bool IdePlatforms::HasIde64(const std::wstring& version, const std::wstring& binFolder) {
    if (!CanHaveIde64(version)) return false;
    // "C:\S\bin\" is cut to "C:\S\bin", so that the folder above it, not bin itself, gets
    // "bin64\bds.exe" appended.
    std::wstring bin = binFolder;
    while (!bin.empty() && bin.back() == L'\\') bin.pop_back();
    // bin64 lies beside bin, in the install folder.
    return base::FileExists(base::FolderOf(bin) + Ide64ExeRelative);
}

bool IdePlatforms::HasCppBuilder(const std::wstring& binFolder) {
    std::wstring bin = binFolder;
    // An empty folder stays empty instead of turning into the root "\".
    if (!bin.empty() && bin.back() != L'\\') bin += L'\\';
    for (const auto& name : CppCompilerNames)
        if (base::FileExists(bin + name)) return true;
    return false;
}

std::wstring IdePlatforms::StudioFolder(const std::wstring& publicDocuments, const std::wstring& version) {
    std::wstring folder = publicDocuments;
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder + L"\\" + StudioPublicFolder + L"\\" +
           DelphiVersion::RegistryKeyNumber(DelphiVersion::GetVersionNameEnum(version));
}

std::wstring IdePlatforms::PublicDocumentsFolder() {
    wchar_t path[MAX_PATH] = {};
    try {
        // S_FALSE, a valid folder id whose folder does not exist, also counts as no answer.
        if (base::sys::SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
            return {};
    } catch (const base::Exception&) {
        return {};  // a shell that cannot be loaded names no folder
    }
    return path;
}
