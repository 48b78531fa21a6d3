// The pure pieces of a script job.
#include <gtest/gtest.h>

#include <set>

#include "jobs/ScriptJob.h"
#include "base/Text.h"

TEST(ScriptJob, RandomNamesHaveTheirShapeAndDiffer) {
    std::mt19937 random(42);
    std::set<std::wstring> seen;
    bool digit = false, upper = false, lower = false;
    for (int i = 0; i < 200; ++i) {
        std::wstring name = RandomScriptName(random);
        ASSERT_EQ(name.size(), 12u);
        ASSERT_EQ(name[8], L'.');
        for (size_t k = 0; k < name.size(); ++k) {
            if (k == 8) continue;
            wchar_t c = name[k];
            ASSERT_TRUE(iswalnum(c) && c < 128) << name;
            digit |= c >= L'0' && c <= L'9';
            upper |= c >= L'A' && c <= L'Z';
            lower |= c >= L'a' && c <= L'z';
        }
        seen.insert(name);
    }
    EXPECT_TRUE(digit && upper && lower);
    EXPECT_EQ(seen.size(), 200u);
}

TEST(ScriptJob, PlaceholdersComeBeforeTheRewritesButPathsAreLeftAlone) {
    // %3 holds the suite folder's text (%4) as a value that is no path.
    const std::wstring text =
        L"subst w: \"%4\"\r\nset SearchPath=\"w:\\Library\\%Ver%\\%5\\DCU\"\r\necho %3\r\n";
    const std::wstring folder = L"C:\\DCU\\Win32\\src";
    const ReplaceList values = {{L"%3", folder}, {L"%5", L"Win32"}};
    const struct {
        const wchar_t* version;
        const wchar_t* searchPath;  // the template's own text, rewritten
        const wchar_t* value;       // %3, rewritten as well
    } cases[] = {
        // d7: "\DCU" becomes "\DCP" and the platform level goes.
        {L"d7", L"w:\\Library\\%Ver%\\DCP", L"C:\\DCP\\src"},
        // xe2 keeps both.
        {L"xe2", L"w:\\Library\\%Ver%\\Win32\\DCU", L"C:\\DCU\\Win32\\src"},
        // xe: platform level removed, DCU kept.
        {L"xe", L"w:\\Library\\%Ver%\\DCU", L"C:\\DCU\\src"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(base::FromWide(c.version, CP_UTF8));
        // The suite folder is put in after the rewrites: it keeps its "\DCU"
        // and "\Win32".
        EXPECT_EQ(FillScript(text, c.version, L"%4", folder, values, {}),
                  L"subst w: \"" + folder + L"\"\r\nset SearchPath=\"" + c.searchPath + L"\"\r\necho " + c.value +
                      L"\r\n");
    }
    // Every path placeholder is put in after the rewrites too.
    EXPECT_EQ(FillScript(L"%4\\DCU %3 %1", L"d7", L"%1", L"D:\\DCU", {{L"%3", L"C:\\DCU"}, {L"%4", L"X"}}, {}, {L"%3"}),
              L"X\\DCP C:\\DCU D:\\DCU");
    // Extra rewrites run after the placeholders, in their order.
    EXPECT_EQ(FillScript(L"%1 A %2", L"xe2", L"%2", L"D:\\A", {{L"%1", L"A"}}, {{L"A", L"B"}, {L"B", L"C"}}),
              L"C C D:\\A");
}

TEST(ScriptJob, ScriptValues) {
    std::wstring out;
    ASSERT_TRUE(ToScriptValue(L"C:\\100% Suite\\%PATH%", 936, out));
    EXPECT_EQ(out, L"C:\\100%% Suite\\%%PATH%%");
    ASSERT_TRUE(ToScriptValue(L"C:\\中文目录", 936, out));
    EXPECT_EQ(out, L"C:\\中文目录");
    EXPECT_EQ(EscapePercent(L"RS16"), L"RS16");

    EXPECT_TRUE(HasUnsafeBatchChars(L"C:\\a&b"));
    EXPECT_TRUE(HasUnsafeBatchChars(L"C:\\a^b"));
    EXPECT_TRUE(HasUnsafeBatchChars(L"C:\\a|b<c>"));
    EXPECT_FALSE(HasUnsafeBatchChars(L"C:\\My Suite (x86)\\100%\\ExpressGDI+ Library"));
}

TEST(ScriptJob, AFolderOutsideTheCodePageUsesItsShortName) {
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"한글 폴더";
    ::CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring out;
    bool ok = ToScriptValue(folder, 936, out);
    if (ok) {
        EXPECT_TRUE(base::FitsCodePage(out, 936));
        EXPECT_TRUE(base::DirectoryExists(base::ReplaceAll(out, L"%%", L"%")));
    }
    // A path that does not exist has no short name: refused.
    EXPECT_FALSE(ToScriptValue(std::wstring(temp) + L"없는 폴더", 936, out));
    ::RemoveDirectoryW(folder.c_str());
}
