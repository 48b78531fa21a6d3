// What Kestrune.exe and its console companion Kestrune.com tell about
// themselves: their version resources, read back as Explorer reads them, and
// their icon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "KestruneVersion.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

using UniqueModule = base::UniqueAny<HMODULE, ::FreeLibrary>;

// The shipped programs, beside the test programs.
const wchar_t* const kPrograms[] = {L"Kestrune.exe", L"Kestrune.com"};

std::wstring ProgramFile(const std::wstring& name) {
    wchar_t self[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    return base::FolderOf(std::wstring(self, n)) + name;
}

// Holds a copy of a file's version resource and looks values up in it. Check Loaded() before the
// other methods. Fixed() points into the copy and is valid only while the object lives; Text() and
// Translations() return values of their own, so they may be called on a temporary.
class VersionInfo {
public:
    explicit VersionInfo(const std::wstring& file) {
        DWORD ignored = 0, size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
        if (size == 0) return;
        data_.resize(size);
        // A failed read empties the buffer again, so Loaded() can't mistake a block of zeros for a
        // resource.
        if (!::GetFileVersionInfoW(file.c_str(), 0, size, data_.data())) data_.clear();
    }
    bool Loaded() const { return !data_.empty(); }
    const VS_FIXEDFILEINFO* Fixed() const {
        void* p = nullptr;
        UINT n = 0;
        // The path "\\" asks for the root block; the length is checked before the cast so that a
        // short block is never read as the full structure.
        if (!::VerQueryValueW(data_.data(), L"\\", &p, &n) || n < sizeof(VS_FIXEDFILEINFO)) return nullptr;
        return static_cast<const VS_FIXEDFILEINFO*>(p);
    }
    std::vector<std::pair<WORD, WORD>> Translations() const {
        void* p = nullptr;
        UINT n = 0;
        std::vector<std::pair<WORD, WORD>> out;
        if (!::VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", &p, &n)) return out;
        auto* pairs = static_cast<const WORD*>(p);
        // n counts bytes and a pair takes two WORDs: 4 bytes give one pair. An odd WORD at the end
        // is passed over.
        for (UINT i = 0; i + 1 < n / sizeof(WORD); i += 2) out.emplace_back(pairs[i], pairs[i + 1]);
        return out;
    }
    // A text of the string table of the first translation; empty when absent.
    std::wstring Text(const std::wstring& name) const {
        auto translations = Translations();
        if (translations.empty()) return {};
        wchar_t block[64];
        // The table's name is language and code page in four hex digits each: 0x0804 and 1200,
        // which is 0x04B0, give 080404b0.
        swprintf(block, 64, L"\\StringFileInfo\\%04x%04x\\", translations[0].first, translations[0].second);
        void* p = nullptr;
        UINT n = 0;
        if (!::VerQueryValueW(data_.data(), (block + name).c_str(), &p, &n) || n == 0) return {};
        // For texts n counts characters and can include the closing null, which is trimmed so that
        // comparisons with plain strings hold.
        std::wstring s(static_cast<const wchar_t*>(p), n);
        while (!s.empty() && s.back() == L'\0') s.pop_back();
        return s;
    }

private:
    std::vector<char> data_;
};

bool HasChinese(const std::wstring& s) {
    return std::any_of(s.begin(), s.end(), [](wchar_t c) { return c >= 0x4E00 && c <= 0x9FFF; });
}

#pragma pack(push, 2)
// One entry of an icon group as stored in the resource: 14 bytes. Without the packing the compiler
// would round it up to 16, and every entry after the first would be read from the wrong place.
struct GroupIconEntry {
    BYTE width, height, colors, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR out) {
    auto* names = reinterpret_cast<std::vector<std::wstring>*>(out);
    // A resource may be known by a number instead of a text, and the pointer is then no string to
    // read; number 5 is listed as "#5".
    names->push_back(IS_INTRESOURCE(name) ? L"#" + std::to_wstring((UINT_PTR)name) : std::wstring(name));
    // TRUE asks for the next name, FALSE would stop the listing.
    return TRUE;
}

}  // namespace

TEST(VersionResource, NumbersAreTheBuildsVersion) {
    for (const wchar_t* program : kPrograms) {
        SCOPED_TRACE(base::FromWide(program, CP_UTF8));
        VersionInfo info(ProgramFile(program));
        ASSERT_TRUE(info.Loaded()) << "no version resource";
        const VS_FIXEDFILEINFO* fixed = info.Fixed();
        ASSERT_NE(fixed, nullptr);
        EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
        const DWORD ms = MAKELONG(KESTRUNE_VERSION_MINOR, KESTRUNE_VERSION_MAJOR),
                    ls = MAKELONG(0, KESTRUNE_VERSION_PATCH);
        EXPECT_EQ(fixed->dwFileVersionMS, ms);
        EXPECT_EQ(fixed->dwFileVersionLS, ls);
        EXPECT_EQ(fixed->dwProductVersionMS, ms);
        EXPECT_EQ(fixed->dwProductVersionLS, ls);
        EXPECT_EQ(fixed->dwFileType, (DWORD)VFT_APP);
        EXPECT_EQ(fixed->dwFileFlags & VS_FF_DEBUG, 0u);
    }
}

TEST(VersionResource, TextsInChinese) {
    for (const wchar_t* program : kPrograms) {
        SCOPED_TRACE(base::FromWide(program, CP_UTF8));
        VersionInfo info(ProgramFile(program));
        ASSERT_TRUE(info.Loaded());
        auto translations = info.Translations();
        ASSERT_FALSE(translations.empty());
        EXPECT_EQ(translations[0].first, 0x0804) << "Chinese (PRC)";
        EXPECT_EQ(translations[0].second, 1200) << "UTF-16 texts";

        EXPECT_EQ(info.Text(L"ProductName"), L"Kestrune");
        EXPECT_EQ(info.Text(L"CompanyName"), L"Kestrune 开发组");
        EXPECT_EQ(info.Text(L"FileVersion"), KESTRUNE_VERSION_QUAD_TEXT);
        EXPECT_EQ(info.Text(L"ProductVersion"), KESTRUNE_VERSION_TEXT);
        EXPECT_EQ(info.Text(L"OriginalFilename"), program);
        std::wstring copyright = info.Text(L"LegalCopyright");
        EXPECT_NE(copyright.find(L"Kestrune 开发组"), std::wstring::npos) << base::FromWide(copyright, CP_UTF8);
    }
    // Explorer tells the two apart by their descriptions.
    std::wstring window = VersionInfo(ProgramFile(L"Kestrune.exe")).Text(L"FileDescription");
    std::wstring console = VersionInfo(ProgramFile(L"Kestrune.com")).Text(L"FileDescription");
    EXPECT_TRUE(HasChinese(window)) << base::FromWide(window, CP_UTF8);
    EXPECT_EQ(window.find(L"命令行"), std::wstring::npos) << base::FromWide(window, CP_UTF8);
    EXPECT_NE(console.find(L"命令行"), std::wstring::npos) << base::FromWide(console, CP_UTF8);
}

TEST(ProgramIcon, FirstIconGroupHoldsFourSizes) {
    for (const wchar_t* program : kPrograms) {
        SCOPED_TRACE(base::FromWide(program, CP_UTF8));
        UniqueModule module(::LoadLibraryExW(ProgramFile(program).c_str(), nullptr,
                                             LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
        ASSERT_TRUE(module) << "cannot open the program";
        std::vector<std::wstring> groups;
        ::EnumResourceNamesW(module.get(), RT_GROUP_ICON, CollectName, (LONG_PTR)&groups);
        ASSERT_FALSE(groups.empty()) << "no icon";
        // Explorer shows the first group; the window loads it by this name.
        EXPECT_EQ(groups[0], L"MAINICON");

        HRSRC res = ::FindResourceW(module.get(), L"MAINICON", RT_GROUP_ICON);
        ASSERT_NE(res, nullptr);
        auto* dir = static_cast<const WORD*>(::LockResource(::LoadResource(module.get(), res)));
        ASSERT_NE(dir, nullptr);
        ASSERT_EQ(dir[1], 1) << "an icon group";
        auto* entries = reinterpret_cast<const GroupIconEntry*>(dir + 3);
        std::set<int> sizes;
        for (WORD i = 0; i < dir[2]; ++i) {
            const GroupIconEntry& e = entries[i];
            int size = e.width ? e.width : 256;
            sizes.insert(size);
            EXPECT_EQ(e.bitCount, 32) << size << " px";
            HRSRC image = ::FindResourceW(module.get(), MAKEINTRESOURCEW(e.id), RT_ICON);
            ASSERT_NE(image, nullptr) << size << " px";
            ASSERT_EQ(::SizeofResource(module.get(), image), e.bytes);
            auto* bytes = static_cast<const unsigned char*>(::LockResource(::LoadResource(module.get(), image)));
            bool isPng = bytes && e.bytes >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0;
            // The large picture is PNG, as Windows wants it; the small ones bitmaps.
            EXPECT_EQ(isPng, size == 256) << size << " px";
        }
        EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 256}));

        // Windows makes an icon of each size from it.
        for (int size : {16, 32, 48, 256}) {
            HICON icon = (HICON)::LoadImageW(module.get(), L"MAINICON", IMAGE_ICON, size, size, 0);
            EXPECT_NE(icon, nullptr) << size << " px";
            if (icon) ::DestroyIcon(icon);
        }
    }
}
