#include "sourcetree/PackageFiles.h"

#include <windows.h>

#include <algorithm>

#include "sourcetree/SourceTree.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

// ASCII letters and the underscore; any other letter ends a word and makes a package name invalid.
bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_'; }
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
// Takes in every control character too, so tabs and line ends count as blanks.
bool IsBlank(wchar_t c) { return c <= L' '; }

wchar_t LowerChar(wchar_t c) { return c >= L'A' && c <= L'Z' ? (wchar_t)(c - L'A' + L'a') : c; }

// ASCII letters compared without regard to case, without copying: the
// reader meets every word of every package file.
bool SameWord(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerChar(a[i]) != LowerChar(b[i])) return false;
    return true;
}

bool StartsWithNoCase(std::wstring_view s, std::wstring_view prefix) {
    return s.size() >= prefix.size() && SameWord(s.substr(0, prefix.size()), prefix);
}

// A Pascal string literal at the start of `s` ('It''s'), quotes undone.
std::wstring PascalString(std::wstring_view s) {
    std::wstring out;
    // Text that does not open with a quote gives an empty result; a literal without a closing
    // quote runs to the end of the text.
    if (s.empty() || s[0] != L'\'') return out;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i] != L'\'') {
            out += s[i];
        } else if (i + 1 < s.size() && s[i + 1] == L'\'') {
            out += L'\'';
            ++i;
        } else {
            break;
        }
    }
    return out;
}

// "ON", nothing at all, or anything but "OFF" switches a flag directive on.
bool FlagValue(std::wstring_view arg) { return !SameWord(arg, L"OFF") && !SameWord(arg, L"-"); }

// Which platforms' compilers read the text at a point: a bit for Win32, a
// bit for Win64.
enum : unsigned { kWin32 = 1, kWin64 = 2, kBoth = kWin32 | kWin64 };

// The conditional directives, as both compilers meet them.
class Conditions {
public:
    explicit Conditions(const PlatformSymbols& symbols) {
        for (const auto& s : symbols.win32) defined_[0].push_back(base::UpperAscii(s));
        for (const auto& s : symbols.win64) defined_[1].push_back(base::UpperAscii(s));
    }
    unsigned Active() const { return frames_.empty() ? kBoth : frames_.back().active; }
    // True when `name` is one of them (and so is dealt with here).
    bool Apply(const std::wstring& name, const std::wstring& arg) {
        if (name == L"IFDEF" || name == L"IFNDEF") {
            const std::wstring symbol = FirstWord(arg);
            unsigned holds = 0;
            for (unsigned p = 0; p < 2; ++p)
                if (IsDefined(p, symbol) == (name == L"IFDEF")) holds |= 1u << p;
            frames_.push_back({Active(), holds, Active() & holds, false});
        } else if (name == L"IF" || name == L"IFOPT") {
            // Not evaluated: both branches are read, as when nothing was known.
            frames_.push_back({Active(), kBoth, Active(), true});
        } else if (name == L"ELSE" || name == L"ELSEIF") {
            if (!frames_.empty()) {
                Frame& f = frames_.back();
                f.active = f.unknown || name == L"ELSEIF" ? f.outer : f.outer & ~f.holds;
            }
        } else if (name == L"ENDIF" || name == L"IFEND") {
            if (!frames_.empty()) frames_.pop_back();
        } else if (name == L"DEFINE" || name == L"UNDEF") {
            const std::wstring symbol = FirstWord(arg);
            for (unsigned p = 0; p < 2; ++p) {
                if (!(Active() & (1u << p))) continue;
                auto& list = defined_[p];
                std::erase(list, symbol);
                if (name == L"DEFINE") list.push_back(symbol);
            }
        } else {
            return false;
        }
        return true;
    }

private:
    struct Frame {
        unsigned outer, holds, active;
        bool unknown;
    };
    static std::wstring FirstWord(const std::wstring& arg) {
        size_t n = 0;
        while (n < arg.size() && (IsLetter(arg[n]) || IsDigit(arg[n]))) ++n;
        return base::UpperAscii(std::wstring_view(arg).substr(0, n));
    }
    bool IsDefined(unsigned platform, const std::wstring& symbol) const {
        const auto& list = defined_[platform];
        return std::find(list.begin(), list.end(), symbol) != list.end();
    }
    std::vector<std::wstring> defined_[2];
    std::vector<Frame> frames_;
};

void ApplyDirective(std::wstring_view body, PackageSource& out, Conditions& conditions) {
    size_t n = 0;
    while (n < body.size() && IsLetter(body[n])) ++n;
    const std::wstring name = base::UpperAscii(body.substr(0, n));
    const std::wstring arg = base::Trim(body.substr(n));
    if (conditions.Apply(name, arg)) return;
    // What the Win32 compiler reads describes the package.
    if (!(conditions.Active() & kWin32)) return;
    if (name == L"DESIGNONLY") {
        out.designOnly = FlagValue(arg);
    } else if (name == L"RUNONLY") {
        out.runOnly = FlagValue(arg);
    } else if ((name == L"DESCRIPTION" || name == L"D") && !arg.empty() && arg[0] == L'\'') {
        // {$D 'text'} is the short form; {$D+} is the debug switch.
        out.description = PascalString(arg);
    } else if (name == L"LIBSUFFIX" && !arg.empty()) {
        out.libSuffix = arg[0] == L'\'' ? PascalString(arg) : (SameWord(arg, L"AUTO") ? L"AUTO" : arg);
    }
}

std::wstring Lower(std::wstring_view s) { return base::LowerAscii(s); }

// Trailing "RS<digits>" or "D<digits>" of a name, empty when there is none.
size_t SuffixLength(std::wstring_view name) {
    // Steps back over the trailing digits, leaving i at the first of them. For "cxLibraryRS29" the
    // length is 4, for "dxCoreD12" it is 3.
    size_t end = name.size(), i = end;
    while (i > 0 && IsDigit(name[i - 1])) --i;
    // A name without trailing digits, or made of digits alone, has no suffix.
    if (i == end || i == 0) return 0;
    // At least one character must stand before "RS", so "RS29" by itself has no suffix. The "D"
    // form has no such guard, and ReadSuiteRelease checks for a suffix that fills the whole name.
    if (i >= 3 && (name[i - 2] == L'R' || name[i - 2] == L'r') && (name[i - 1] == L'S' || name[i - 1] == L's'))
        return end - (i - 2);
    if (name[i - 1] == L'D' || name[i - 1] == L'd') return end - (i - 1);
    return 0;
}

}  // namespace

std::wstring DecodePackageText(std::string_view bytes) {
    auto utf16 = [](std::string_view b, bool bigEndian) {
        std::wstring out;
        for (size_t i = 0; i + 1 < b.size(); i += 2) {
            unsigned char lo = (unsigned char)b[bigEndian ? i + 1 : i], hi = (unsigned char)b[bigEndian ? i : i + 1];
            out += (wchar_t)(lo | (hi << 8));
        }
        return out;
    };
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return base::ToWide(bytes.substr(3), CP_UTF8);
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return utf16(bytes.substr(2), false);
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return utf16(bytes.substr(2), true);
    if (bytes.empty()) return {};
    int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), (int)bytes.size(), nullptr, 0);
    if (n > 0) return base::ToWide(bytes, CP_UTF8);
    return base::ToWide(bytes, 936);
}

// A small scanner, not a full parser: expect says what the next word means, and inRequires whether
// the scan is inside the requires clause. Units in the contains clause are passed over.
PackageSource ParsePackageSource(std::wstring_view t, const PlatformSymbols& symbols) {
    PackageSource out;
    Conditions conditions(symbols);
    enum class Expect { Any, PackageName, RequiredName, CommaOrEnd } expect = Expect::Any;
    bool inRequires = false;
    size_t i = 0;
    const size_t size = t.size();
    // An unclosed comment counts as running to the end of the text, so i lands past size and the
    // loop stops.
    auto closeAt = [&](std::wstring_view closing, size_t from) {
        size_t end = t.find(closing, from);
        return end == std::wstring_view::npos ? size : end;
    };
    // Comments, directives and literals are handled before the test for an active condition,
    // because the ELSE or ENDIF that ends skipped text stands inside that text.
    while (i < size) {
        const wchar_t c = t[i];
        if (IsBlank(c)) {
            ++i;
        } else if (c == L'{') {
            size_t end = closeAt(L"}", i + 1);
            // The offset of 2 drops "{$", leaving for example "IFDEF WIN64" as the body; the other
            // comment form drops three characters.
            if (i + 1 < size && t[i + 1] == L'$') ApplyDirective(t.substr(i + 2, end - i - 2), out, conditions);
            i = end + 1;
        } else if (c == L'(' && i + 1 < size && t[i + 1] == L'*') {
            size_t end = closeAt(L"*)", i + 2);
            if (i + 2 < size && t[i + 2] == L'$') ApplyDirective(t.substr(i + 3, end - i - 3), out, conditions);
            i = end + 2;
        } else if (c == L'/' && i + 1 < size && t[i + 1] == L'/') {
            while (i < size && t[i] != L'\n' && t[i] != L'\r') ++i;
        } else if (c == L'\'') {
            // Literals are skipped whole, so a brace or "//" inside one does not start a comment.
            ++i;
            while (i < size && t[i] != L'\'') ++i;  // '' is two literals in a row: same walk
            ++i;
        } else if (!conditions.Active()) {
            // Text under a false condition: neither compiler reads it.
            ++i;
        } else if (IsLetter(c)) {
            size_t start = i;
            while (i < size && (IsLetter(t[i]) || IsDigit(t[i]) || t[i] == L'.')) ++i;
            const std::wstring_view word = t.substr(start, i - start);
            if (expect == Expect::PackageName) {
                out.declaredName = word;
                expect = Expect::Any;
            } else if (inRequires && expect == Expect::RequiredName) {
                // A name read by both compilers goes into both lists; one under a condition that
                // holds for Win64 alone goes into required64.
                if (conditions.Active() & kWin32) out.required.emplace_back(word);
                if (conditions.Active() & kWin64) out.required64.emplace_back(word);
                expect = Expect::CommaOrEnd;
            } else if (SameWord(word, L"package") && out.declaredName.empty() && !inRequires) {
                expect = Expect::PackageName;
            } else if (SameWord(word, L"requires") && !inRequires) {
                inRequires = true;
                expect = Expect::RequiredName;
            } else if (SameWord(word, L"contains") || SameWord(word, L"end")) {
                inRequires = false;
                expect = Expect::Any;
            }
        } else {
            // For "requires rtl, vcl;" the word rtl is taken, the comma asks for another name, vcl
            // is taken and the semicolon closes the clause.
            if (inRequires && c == L',') expect = Expect::RequiredName;
            if (inRequires && c == L';') {
                inRequires = false;
                expect = Expect::Any;
            }
            ++i;
        }
    }
    return out;
}

// The "dcl" prefix is enough by itself, even when the source has no DESIGNONLY directive.
bool PackageFile::IsDesignTime() const { return source.designOnly || StartsWithNoCase(name, L"dcl"); }

// A package with neither a design-only nor a run-only flag counts as registered.
bool PackageFile::IsRegistered() const { return IsDesignTime() || !source.runOnly; }

// With AUTO and version "290", "cxLibraryRS29" gives "cxLibraryRS29290.bpl"; without a LIBSUFFIX
// it gives "cxLibraryRS29.bpl".
std::wstring PackageFile::BplFileName(const std::wstring& packageVersion) const {
    const std::wstring lib = source.libSuffix == L"AUTO" ? packageVersion : source.libSuffix;
    return name + lib + L".bpl";
}

// Drops the version suffix and lowers the rest, so the same package for different suffixes gives
// one name: "cxLibraryRS29" and "cxLibraryD12" both become "cxlibrary".
std::wstring PackageBaseName(std::wstring_view name) {
    return Lower(name.substr(0, name.size() - SuffixLength(name)));
}

// Accepts dotted identifiers. atStart is true at the beginning and after a dot, so an empty name,
// a leading or trailing dot, two dots in a row and a part that begins with a digit are all
// refused.
bool IsPackageName(std::wstring_view name) {
    bool atStart = true;
    for (wchar_t c : name) {
        if (c == L'.') {
            if (atStart) return false;
            atStart = true;
        } else if (IsLetter(c) || (!atStart && IsDigit(c))) {
            atStart = false;
        } else {
            return false;
        }
    }
    return !atStart;
}

SuiteRelease ReadSuiteRelease(const std::wstring& suiteFolder, const std::wstring& suffix,
                              const PlatformSymbols& symbols) {
    SuiteRelease release;
    release.suiteFolder = suiteFolder;
    if (!release.suiteFolder.empty() && release.suiteFolder.back() != L'\\') release.suiteFolder += L'\\';
    release.suffix = suffix;
    const std::wstring wanted = Lower(suffix);
    for (size_t f = 0; f < SuiteFolders.size(); ++f) {
        const std::wstring dir = release.suiteFolder + SuiteFolders[f] + L"\\Packages\\";
        WIN32_FIND_DATAW fd;
        base::UniqueFind find(::FindFirstFileW((dir + L"*.dpk").c_str(), &fd));
        if (!find) continue;
        do {
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            const std::wstring fileName = fd.cFileName;
            // "*.dpk" also matches longer extensions through short names.
            if (fileName.size() <= 4 || Lower(fileName.substr(fileName.size() - 4)) != L".dpk") continue;
            const std::wstring name = fileName.substr(0, fileName.size() - 4);
            release.knownBaseNames.push_back(PackageBaseName(name));
            const size_t suffixLength = SuffixLength(name);
            if (suffixLength == 0 || suffixLength == name.size() ||
                Lower(std::wstring_view(name).substr(name.size() - suffixLength)) != wanted)
                continue;
            PackageFile p;
            p.name = name;
            p.folderIndex = f;
            p.folder = SuiteFolders[f];
            p.path = dir + fileName;
            std::string bytes;
            if (!base::ReadFileBytes(p.path, bytes)) {
                release.unreadable.push_back(p.path);
                continue;
            }
            p.source = ParsePackageSource(DecodePackageText(bytes), symbols);
            release.packages.push_back(std::move(p));
        } while (::FindNextFileW(find.get(), &fd));
    }
    // Each folder's files are already together, in folder order.
    std::vector<std::wstring> keys;
    for (const auto& p : release.packages) keys.push_back(Lower(p.name));
    std::vector<size_t> index(release.packages.size());
    for (size_t i = 0; i < index.size(); ++i) index[i] = i;
    std::stable_sort(index.begin(), index.end(), [&](size_t a, size_t b) {
        const auto& pa = release.packages[a];
        const auto& pb = release.packages[b];
        if (pa.folderIndex != pb.folderIndex) return pa.folderIndex < pb.folderIndex;
        return keys[a] < keys[b];
    });
    std::vector<PackageFile> sorted;
    sorted.reserve(index.size());
    for (size_t i : index) sorted.push_back(std::move(release.packages[i]));
    release.packages = std::move(sorted);
    std::sort(release.knownBaseNames.begin(), release.knownBaseNames.end());
    release.knownBaseNames.erase(std::unique(release.knownBaseNames.begin(), release.knownBaseNames.end()),
                                 release.knownBaseNames.end());
    return release;
}
