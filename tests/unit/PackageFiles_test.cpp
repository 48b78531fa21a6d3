// Reading a suite release from its package files, and its build order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "fixtures/lib/Fixtures.h"
#include "sourcetree/BuildOrder.h"
#include "jobs/ReleaseScripts.h"
#include "sourcetree/PackageFiles.h"
#include "sourcetree/SourceTree.h"
#include "base/Text.h"

namespace {

using Names = std::vector<std::wstring>;

// Turns wide text into UTF-8 for the messages of failed checks, which are narrow streams.
std::string U8(const std::wstring& s) { return base::FromWide(s, CP_UTF8); }

// A release made of packages given directly: "name: required, ..." with a
// leading "!" for design-only; folder by index.
struct PackageLine {
    // An index into SuiteFolders, which gives the folder's name and also its rank when the build
    // order has to break a tie.
    size_t folder;
    const wchar_t* line;
};

// Builds in memory what reading a suite folder would give, so that the order tests need no files.
// "!cxDesignRS29: rtl" becomes a design-only package cxDesignRS29 that requires rtl; a line
// without a colon has no requirements.
SuiteRelease MakeRelease(std::initializer_list<PackageLine> lines, const std::wstring& suffix = L"RS29") {
    SuiteRelease r;
    r.suffix = suffix;
    for (const PackageLine& s : lines) {
        std::wstring line = s.line;
        PackageFile p;
        p.source.designOnly = line[0] == L'!';
        // The mark is removed before the name is cut out, so it never becomes part of it.
        if (p.source.designOnly) line.erase(0, 1);
        const size_t colon = line.find(L':');
        // When there is no colon, the position is npos and the whole line is the name.
        p.name = line.substr(0, colon);
        p.folderIndex = s.folder;
        p.folder = SuiteFolders[s.folder];
        if (colon != std::wstring::npos) {
            std::wstring rest = line.substr(colon + 1);
            // Splits at the commas and leaves through the break after the last item. For " rtl,
            // dxCoreRS29" the comma is at 4, which gives "rtl"; the next start is 5, no comma
            // follows, and the rest gives "dxCoreRS29".
            for (size_t start = 0; start <= rest.size();) {
                size_t comma = rest.find(L',', start);
                std::wstring item = base::Trim(rest.substr(start, comma == std::wstring::npos ? std::wstring::npos
                                                                                             : comma - start));
                // An empty item, as after a colon with nothing behind it, adds no requirement.
                if (!item.empty()) p.source.required.push_back(item);
                if (comma == std::wstring::npos) break;
                start = comma + 1;
            }
        }
        // These lines have no conditions, so both platforms require the same packages.
        p.source.required64 = p.source.required;
        r.knownBaseNames.push_back(PackageBaseName(p.name));
        r.packages.push_back(p);
    }
    // The names are looked up by binary search in a release, so they have to be in order.
    std::sort(r.knownBaseNames.begin(), r.knownBaseNames.end());
    return r;
}

// The plan holds indexes into the packages of the release it was made from, so both arguments must
// belong together.
Names OrderOf(const SuiteRelease& r, const BuildPlan& plan) {
    Names out;
    for (size_t i : plan.order) out.push_back(r.packages[i].name);
    return out;
}

// A name that is not in the order gives order.size(), a position behind every real one.
size_t Position(const Names& order, const std::wstring& name) {
    return (size_t)(std::find(order.begin(), order.end(), name) - order.begin());
}

}  // namespace

// ---- One package source ------------------------------------------------------

TEST(PackageSource, ClausesDirectivesAndComments) {
    // The expected result of reading one source text. A field that the text does not set is
    // expected to be false or empty, so each row also shows that nothing else was picked up from
    // it.
    struct Case {
        const char* what;
        const wchar_t* text;
        const wchar_t* name;
        Names required;
        bool designOnly, runOnly;
        const wchar_t* description;
        const wchar_t* libSuffix;
    };
    // The rows put commas, semicolons and directives where they must not count. The comma in "{
    // not this, }" makes no package, and the semicolon in "// x;" does not end the clause. "{$D+}"
    // is a switch and leaves the description 'short form' alone, and a doubled quote in a
    // description stands for one.
    const Case cases[] = {
        {"plain", L"package dxCoreRS29;\r\n{$DESCRIPTION 'Core by Developer Express Inc.'}\r\n{$RUNONLY}\r\n"
                  L"requires\r\n  rtl,\r\n  vcl;\r\ncontains\r\n  dxCore in 'dxCore.pas';\r\nend.\r\n",
         L"dxCoreRS29", {L"rtl", L"vcl"}, false, true, L"Core by Developer Express Inc.", L""},
        {"letter case and a comment in the list",
         L"PACKAGE dclX;\n{$designonly}\nREQUIRES designide, { not this, } dxCoreRS29 (* nor; this *) , // x;\n"
         L"  cxLibraryRS29;\nCONTAINS a;\nEND.",
         L"dclX", {L"designide", L"dxCoreRS29", L"cxLibraryRS29"}, true, false, L"", L""},
        {"directives commented out do not count",
         L"package p;\n// {$DESIGNONLY}\n{ {$RUNONLY} }\n(* {$DESCRIPTION 'no'} *)\nrequires rtl;\nend.", L"p",
         {L"rtl"}, false, false, L"", L""},
        {"the (*$ *) form and ON/OFF switches",
         L"package p; (*$DESIGNONLY ON*) {$RUNONLY OFF} {$D 'short form'} {$D+} requires rtl; end.", L"p",
         {L"rtl"}, true, false, L"short form", L""},
        {"doubled quotes in the description",
         L"package p;\n{$DESCRIPTION 'It''s the ''best'' suite; really'}\nrequires rtl;\nend.", L"p", {L"rtl"},
         false, false, L"It's the 'best' suite; really", L""},
        {"library suffix quoted and AUTO",
         L"package p; {$LIBSUFFIX '290'} requires rtl; end.", L"p", {L"rtl"}, false, false, L"", L"290"},
        {"library suffix auto", L"package p; {$LIBSUFFIX auto} requires rtl; end.", L"p", {L"rtl"}, false, false, L"",
         L"AUTO"},
        {"no requires clause", L"package p;\ncontains a in 'a.pas';\nend.", L"p", {}, false, false, L"", L""},
        {"requires in a string is no clause", L"package p; {$DESCRIPTION 'requires x;'} contains a; end.", L"p", {},
         false, false, L"requires x;", L""},
        {"dotted names and conditionals in the list",
         L"package p;\nrequires\n  rtl,\n{$IFNDEF VER360}\n  Vcl.Imaging,\n{$ENDIF}\n  dxCoreRS29;\nend.", L"p",
         {L"rtl", L"Vcl.Imaging", L"dxCoreRS29"}, false, false, L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No symbols are passed here, and Vcl.Imaging inside {$IFNDEF VER360} is still listed.
        const PackageSource p = ParsePackageSource(c.text);
        EXPECT_EQ(p.declaredName, c.name);
        EXPECT_EQ(p.required, c.required);
        EXPECT_EQ(p.designOnly, c.designOnly);
        EXPECT_EQ(p.runOnly, c.runOnly);
        EXPECT_EQ(p.description, c.description);
        EXPECT_EQ(p.libSuffix, c.libSuffix);
    }
}

// Conditions are read with the symbols of the version's compilers, Win32
// and Win64 apart; an entry under a false condition is not required.
TEST(PackageSource, ConditionsReadWithTheVersionsSymbols) {
    // One source text with its two readings. The version chooses the symbols, and the expected
    // lists are apart because a condition on the platform can make them differ.
    const struct {
        const char* what;
        const wchar_t* version;
        const wchar_t* requires_;  // between "requires" and ";"
        Names win32, win64;
    } cases[] = {
        {"the version's own VER", L"d12", L"rtl, {$IFDEF VER360} dxNewRS29, {$ENDIF} vcl", {L"rtl", L"dxNewRS29", L"vcl"},
         {L"rtl", L"dxNewRS29", L"vcl"}},
        {"another version's VER", L"d11", L"rtl, {$IFDEF VER360} dxNewRS28, {$ENDIF} vcl", {L"rtl", L"vcl"},
         {L"rtl", L"vcl"}},
        {"the platform", L"d12", L"rtl {$IFDEF WIN32}, designide{$ENDIF}", {L"rtl", L"designide"}, {L"rtl"}},
        {"IFNDEF and ELSE", L"d12", L"{$IFNDEF MSWINDOWS} fmx, {$ELSE} vcl, {$ENDIF} rtl", {L"vcl", L"rtl"},
         {L"vcl", L"rtl"}},
        {"nested, letter case ignored", L"d12",
         L"{$ifdef cpux64}{$IFDEF Ver360} a64, {$ENDIF}{$ELSE} b32, {$ENDIF} rtl", {L"b32", L"rtl"}, {L"a64", L"rtl"}},
        {"a symbol of the file's own", L"d12", L"{$DEFINE KT} {$IFDEF KT} x, {$ENDIF} {$UNDEF KT} {$IFDEF KT} y, {$ENDIF} rtl",
         {L"x", L"rtl"}, {L"x", L"rtl"}},
        {"an IF expression counts both ways", L"d12", L"{$IF CompilerVersion >= 36} a, {$ELSE} b, {$IFEND} rtl",
         {L"a", L"b", L"rtl"}, {L"a", L"b", L"rtl"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Holds the symbols for both platforms, so one parse fills required and required64
        // together. In the nested row, CPUX64 is not defined for Win32, which takes the outer ELSE
        // and gets b32; Win64 takes both conditions and gets a64.
        const PlatformSymbols symbols = ReleaseSymbols(c.version);
        const PackageSource p =
            ParsePackageSource(L"package p;\nrequires " + std::wstring(c.requires_) + L";\nend.", symbols);
        // For an {$IF} expression both branches are kept, as it is not evaluated: "CompilerVersion
        // >= 36" gives a and b. A package from either branch is then known to the build order.
        EXPECT_EQ(p.required, c.win32);
        EXPECT_EQ(p.required64, c.win64);
    }
    // Directives under a false condition are not read either.
    const PackageSource d = ParsePackageSource(L"package p; {$IFDEF VER150}{$DESIGNONLY}{$ENDIF} requires rtl; end.",
                                               ReleaseSymbols(L"d12"));
    // VER150 is not defined for this version, so the directive between the conditions must leave
    // the package as it is.
    EXPECT_FALSE(d.designOnly);
}

// A package required under a condition that does not hold is not missing;
// one required for Win32 only does not keep its user from Win64.
TEST(BuildOrder, ConditionalRequirementsFollowTheSymbols) {
    // The symbols have to be the same for all the files, since the plan sees only the lists that
    // parsing leaves.
    const PlatformSymbols d12 = ReleaseSymbols(L"d12");
    SuiteRelease r;
    r.suffix = L"RS29";
    // dxGoneRS28 is in no folder and would be reported as missing if its condition counted. The
    // designide of dxUiRS29 is required for Win32 alone; counted for Win64 too, it would take the
    // package out of that build.
    const std::pair<const wchar_t*, const wchar_t*> files[] = {
        {L"dxCoreRS29", L"package dxCoreRS29; requires rtl {$IFDEF VER350}, dxGoneRS28{$ENDIF}; end."},
        {L"dxUiRS29", L"package dxUiRS29; requires rtl, dxCoreRS29 {$IFDEF WIN32}, designide{$ENDIF}; end."},
    };
    for (const auto& [name, text] : files) {
        PackageFile p;
        p.name = name;
        p.folder = SuiteFolders[0];
        p.source = ParsePackageSource(text, d12);
        r.knownBaseNames.push_back(PackageBaseName(name));
        r.packages.push_back(p);
    }
    // The files are added in the order of the table, while the known names have to be sorted for
    // the lookup.
    std::sort(r.knownBaseNames.begin(), r.knownBaseNames.end());
    const BuildPlan plan = PlanBuild(r);
    EXPECT_TRUE(plan.Ok()) << (plan.problems.empty() ? "" : base::FromWide(DescribeProblem(plan.problems[0]), CP_UTF8));
    EXPECT_EQ(OrderOf(r, plan), (Names{L"dxCoreRS29", L"dxUiRS29"}));
    // The flags follow the order of r.packages and not the build order; here the two happen to
    // agree.
    EXPECT_EQ(plan.win64, (std::vector<bool>{true, true}));
}

TEST(PackageSource, Encodings) {
    const std::wstring text = L"package p;\r\n{$DESCRIPTION '电子表格 by Developer Express Inc.'}\r\nrequires rtl;\r\nend.";
    const std::string utf8 = base::FromWide(text, CP_UTF8), gbk = base::FromWide(text, 936);
    // The first two bytes are the little-endian byte-order mark, and below each character adds its
    // low byte before its high byte.
    std::string utf16(2, '\0');
    utf16[0] = '\xFF';
    utf16[1] = '\xFE';
    for (wchar_t c : text) {
        utf16 += (char)(c & 0xFF);
        utf16 += (char)(c >> 8);
    }
    // Two of the rows carry no mark, so the decoder has to tell UTF-8 from code page 936 by the
    // bytes themselves. The Chinese words in the description make the two differ; plain ASCII
    // would pass either way.
    const std::pair<const char*, std::string> cases[] = {
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8},
        {"UTF-8 without one", utf8},
        {"code page 936", gbk},
        {"UTF-16 with a byte-order mark", utf16},
    };
    for (auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        const PackageSource p = ParsePackageSource(DecodePackageText(bytes));
        EXPECT_EQ(p.declaredName, L"p");
        EXPECT_EQ(p.description, L"电子表格 by Developer Express Inc.");
        EXPECT_EQ(p.required, Names{L"rtl"});
    }
    // An empty file is decoded to empty text, with no mark or character to look at.
    EXPECT_EQ(DecodePackageText(""), L"");
}

TEST(PackageFile, KindNamesAndBpl) {
    // The first fields are what the source says, and the last three what the package's own methods
    // make of it together with its name.
    struct Case {
        const wchar_t* name;
        bool designOnly, runOnly;
        const wchar_t* libSuffix;
        bool design, registered;
        const wchar_t* bpl;
    };
    // A name that begins with dcl, in any letter case, makes a design package whatever the
    // directives say. A package is registered when it is a design package or is not marked
    // run-only, so dxSkinBlackRS29 is registered and dxCoreRS29 is not.
    const Case cases[] = {
        {L"dxCoreRS29", false, true, L"", false, false, L"dxCoreRS29.bpl"},
        {L"dxSkinBlackRS29", false, false, L"", false, true, L"dxSkinBlackRS29.bpl"},
        {L"dcldxCoreRS29", false, false, L"", true, true, L"dcldxCoreRS29.bpl"},   // by name
        {L"DCLcxGridRS29", false, true, L"", true, true, L"DCLcxGridRS29.bpl"},    // the name wins
        {L"cxDesignRS29", true, false, L"AUTO", true, true, L"cxDesignRS29290.bpl"},
        {L"cxRunRS29", false, true, L"_x", false, false, L"cxRunRS29_x.bpl"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U8(c.name));
        PackageFile p;
        p.name = c.name;
        p.source.designOnly = c.designOnly;
        p.source.runOnly = c.runOnly;
        p.source.libSuffix = c.libSuffix;
        EXPECT_EQ(p.IsDesignTime(), c.design);
        EXPECT_EQ(p.IsRegistered(), c.registered);
        // The argument is used only where the suffix is AUTO: cxDesignRS29 becomes
        // cxDesignRS29290.bpl. A suffix written out, such as "_x", is added as it stands.
        EXPECT_EQ(p.BplFileName(L"290"), c.bpl);
    }
    // The base name is in lower case and without the version's ending, which is RS or D with
    // digits. The year in dxSkinVS2010 is no such ending and stays, so dxSkinVS2010 and
    // dxSkinVS2010RS16 have the same base name.
    const std::pair<const wchar_t*, const wchar_t*> bases[] = {
        {L"dxCoreRS29", L"dxcore"}, {L"dxCoreD7", L"dxcore"}, {L"dxSkinVS2010RS16", L"dxskinvs2010"},
        {L"dxSkinVS2010", L"dxskinvs2010"}, {L"rtl", L"rtl"}, {L"dxSkinOffice2007BlackRS37", L"dxskinoffice2007black"},
    };
    for (auto& [name, base] : bases) EXPECT_EQ(PackageBaseName(name), base) << U8(name);
    for (const wchar_t* ok : {L"dxCoreRS29", L"Vcl.Imaging", L"_a1"}) EXPECT_TRUE(IsPackageName(ok)) << U8(ok);
    // Each part between dots has to be an identifier of its own, so empty parts and a digit at the
    // start are refused, as are spaces, quotes and signs such as & and %.
    for (const wchar_t* bad : {L"", L"1dx", L"dx Core", L"dx&Core", L"dx%Core", L"a..b", L"a.", L".a", L"dx\"q"})
        EXPECT_FALSE(IsPackageName(bad)) << U8(bad);
}

// ---- A release on disk ---------------------------------------------------------

TEST(SuiteRelease, ReadsEveryFolderOfAGeneratedRelease) {
    // The generated tree holds three suffixes, so reading one of them must leave the others'
    // packages out of the list.
    fx::SuiteOptions o;
    o.suffixes = {L"RS16"};
    o.currentSuffixes = {L"RS29", L"RS37"};
    // Leaves out one whole folder and one single file. The file is left out for RS29 only, so its
    // name is still known from RS37.
    o.omit = {L"ExpressSpreadSheet", L"ExpressPrinting System\\Packages\\dxPScxSSLnkRS29.dpk"};
    // A file whose extension only begins with .dpk is no package file.
    o.extraFiles = {{L"ExpressCore Library\\Packages\\dxCoreRS29.dpkw", "not a package"}};
    const std::wstring root = fx::MakeSuiteTree(fx::NewTempFolder(L"release") + L"Dev Suite", o);

    const SuiteRelease r = ReadSuiteRelease(root, L"RS29", ReleaseSymbols(L"d12"));
    EXPECT_EQ(r.suiteFolder, root);
    EXPECT_TRUE(r.Covers());
    EXPECT_TRUE(r.unreadable.empty());
    std::map<std::wstring, const PackageFile*> byName;
    // The map points into r.packages. The release is const and outlives the map, so the pointers
    // stay good.
    for (const auto& p : r.packages) byName[p.name] = &p;
    size_t expected = 0;
    for (const auto& c : fx::CurrentPackages()) {
        // Skips just what was left out above, so that expected counts the files that are really
        // there.
        if (c.folder == L"ExpressSpreadSheet" || c.base == L"dxPScxSSLnk") continue;
        ++expected;
        SCOPED_TRACE(U8(c.base));
        auto it = byName.find(c.base + L"RS29");
        // Ends the test when a package was not found, because the next line reads through the
        // iterator.
        ASSERT_NE(it, byName.end());
        const PackageFile& p = *it->second;
        EXPECT_EQ(p.folder, c.folder);
        // The folder is joined to root without a backslash, so the root given back by the fixture
        // has to end in one.
        EXPECT_EQ(p.path, root + c.folder + L"\\Packages\\" + c.base + L"RS29.dpk");
        EXPECT_EQ(p.source.declaredName, p.name);
        EXPECT_EQ(p.source.description, c.description);
        EXPECT_EQ(p.IsDesignTime(), c.Design());
        EXPECT_EQ(p.IsRegistered(), c.Registered());
        EXPECT_EQ(p.BplFileName(L"290"), fx::CurrentBplName(c, L"RS29"));
        Names needs;
        // The fixture lists needs by base name. Suite packages get the release's suffix, while
        // those of Delphi, such as rtl, keep their name.
        for (const auto& n : c.needs) needs.push_back(fx::IsCurrentSuitePackage(n) ? n + L"RS29" : n);
        EXPECT_EQ(p.source.required, needs);
    }
    // Each expected package was found above, so an equal count means that nothing else was read,
    // neither dxCoreRS29.dpkw nor a file of another suffix.
    EXPECT_EQ(r.packages.size(), expected);
    // Folder order, then name.
    for (size_t i = 1; i < r.packages.size(); ++i) {
        const auto& a = r.packages[i - 1];
        const auto& b = r.packages[i];
        // The comparison is strict, so a name that appeared twice in one folder would fail here
        // too.
        EXPECT_TRUE(a.folderIndex < b.folderIndex ||
                    (a.folderIndex == b.folderIndex && base::LowerAscii(a.name) < base::LowerAscii(b.name)))
            << U8(a.name) << " before " << U8(b.name);
    }
    // The other suffixes' files still tell which names are the suite's.
    EXPECT_TRUE(std::binary_search(r.knownBaseNames.begin(), r.knownBaseNames.end(), L"dxpscxsslnk"));
    // The known names are in lower case and without a suffix, and must be looked up in that form.
    EXPECT_TRUE(std::binary_search(r.knownBaseNames.begin(), r.knownBaseNames.end(), L"dxfiredacservermode"));

    // The legacy files of RS16 read the same way; an uncovered suffix gives nothing.
    const SuiteRelease old = ReadSuiteRelease(root, L"RS16", ReleaseSymbols(L"xe2"));
    // The omitted link package was named with its RS29 file, so the old release loses only the two
    // packages of the spreadsheet folder.
    EXPECT_EQ(old.packages.size(), fx::PackagesBuilt(L"RS16").size() - 2);  // cxSpreadSheet, dclcxSpreadSheet
    EXPECT_FALSE(ReadSuiteRelease(root, L"RS28", ReleaseSymbols(L"d11")).Covers());
    // A folder that does not exist gives an empty release that covers nothing, the same answer as
    // for a suffix without files.
    EXPECT_FALSE(ReadSuiteRelease(root + L"nowhere", L"RS29", ReleaseSymbols(L"d12")).Covers());
    fx::RemoveTree(root);
}

// ---- Build order ----------------------------------------------------------------

TEST(BuildOrder, RequiredPackagesFirstAndStable) {
    // The fields are named so that the list of old suffixes can be emptied; the tree then holds
    // the RS29 files only.
    const fx::SuiteOptions o{.suffixes = {}, .currentSuffixes = {L"RS29"}};
    const std::wstring root = fx::MakeSuiteTree(fx::NewTempFolder(L"order") + L"Suite", o);
    const SuiteRelease r = ReadSuiteRelease(root, L"RS29", ReleaseSymbols(L"d12"));
    const BuildPlan plan = PlanBuild(r);
    ASSERT_TRUE(plan.Ok()) << U8(DescribeProblem(plan.problems[0]));
    const Names order = OrderOf(r, plan);
    ASSERT_EQ(order.size(), r.packages.size());
    // A set drops repeats, so equal sizes mean that no package is planned twice. With the count
    // checked above, each package of the release is built once.
    EXPECT_EQ(std::set<std::wstring>(order.begin(), order.end()).size(), order.size());
    size_t edges = 0;
    for (const auto& c : fx::CurrentPackages()) {
        for (const auto& n : c.needs) {
            // A requirement from outside the suite has no place in the order, since it is not
            // built here.
            if (!fx::IsCurrentSuitePackage(n)) continue;
            ++edges;
            // Checks each direct requirement. Those reached through several packages follow from
            // it, because coming before carries over from one step to the next.
            EXPECT_LT(Position(order, n + L"RS29"), Position(order, c.base + L"RS29")) << U8(n) << " for " << U8(c.base);
        }
    }
    // Guards the loop itself: had it skipped the requirements, it would have passed without
    // checking anything.
    EXPECT_GT(edges, order.size());
    // A chain several levels deep, across folders.
    EXPECT_LT(Position(order, L"dxCoreRS29"), Position(order, L"cxLibraryRS29"));
    EXPECT_LT(Position(order, L"cxLibraryRS29"), Position(order, L"cxEditorsRS29"));
    EXPECT_LT(Position(order, L"cxEditorsRS29"), Position(order, L"cxGridRS29"));
    EXPECT_LT(Position(order, L"cxGridRS29"), Position(order, L"dxPScxGridLnkRS29"));
    EXPECT_EQ(order.front(), L"dxCoreRS29");
    // Win64: runtime packages only, and none that builds on a design package.
    for (size_t i = 0; i < r.packages.size(); ++i) {
        // Cuts off the four characters of "RS29", because the fixture knows its packages by base
        // name.
        const auto* c = fx::FindCurrentPackage(r.packages[i].name.substr(0, r.packages[i].name.size() - 4));
        ASSERT_NE(c, nullptr);
        // In this release no runtime package requires a design package, so being a runtime package
        // is enough for Win64.
        EXPECT_EQ(plan.win64[i], !c->Design()) << U8(c->base);
    }
    // The same release read again plans the same.
    EXPECT_EQ(OrderOf(r, PlanBuild(ReadSuiteRelease(root, L"RS29", ReleaseSymbols(L"d12")))), order);
    fx::RemoveTree(root);
}

TEST(BuildOrder, TiesGoByFolderThenName) {
    // ExpressBars (0) needs ExpressCore Library (2); the rest is free.
    const SuiteRelease r = MakeRelease({{0, L"dxBarRS29: rtl, dxCoreRS29"},
                                        {0, L"dxBarExtRS29: dxBarRS29"},
                                        {1, L"dxComnRS29: vcl"},
                                        {2, L"dcldxCoreRS29: designide, dxCoreRS29"},
                                        {2, L"dxCoreRS29: rtl"},
                                        {27, L"dxThemeRS29: rtl"}});
    // Of the packages whose requirements are already placed, the lowest folder goes first, then
    // the name. At the start dxBarRS29 still waits, so dxComnRS29 from folder 1 leads, then
    // dxCoreRS29 from folder 2. That frees dxBarRS29, which with folder 0 goes before
    // dcldxCoreRS29, and dxBarExtRS29 follows it.
    const BuildPlan plan = PlanBuild(r);
    ASSERT_TRUE(plan.Ok());
    EXPECT_EQ(OrderOf(r, plan), (Names{L"dxComnRS29", L"dxCoreRS29", L"dxBarRS29", L"dxBarExtRS29",
                                       L"dcldxCoreRS29", L"dxThemeRS29"}));
    // In the order of the lines above, not of the build: the fourth is dcldxCoreRS29, a design
    // package by its name.
    EXPECT_EQ(plan.win64, (std::vector<bool>{true, true, true, false, true, true}));
}

TEST(BuildOrder, ProblemsNamedBeforeAnythingIsBuilt) {
    using Kind = ReleaseProblem::Kind;
    struct Case {
        const char* what;
        SuiteRelease release;
        std::vector<std::pair<Kind, std::wstring>> problems;  // kind, "package|other"
    };
    // MakeRelease cannot express a wrong declared name or an unreadable file, so these releases
    // are changed after it has built them.
    SuiteRelease mismatch = MakeRelease({{2, L"dxCoreRS29: rtl"}});
    mismatch.packages[0].source.declaredName = L"dxKernelRS29";
    SuiteRelease unreadable = MakeRelease({{2, L"dxCoreRS29: rtl"}});
    unreadable.unreadable = {L"C:\\S\\ExpressCore Library\\Packages\\dxLostRS29.dpk"};
    // "legacyTool" has no suite prefix or suffix, but the release has legacyToolD7.
    SuiteRelease otherSuffix = MakeRelease({{2, L"dxCoreRS29: rtl, legacyTool, vclx"}});
    // Replaces the names made from the packages and has to be sorted by hand. legacyTool is now
    // known to belong to the suite and is reported; vclx is neither known nor named like a suite
    // package, so it passes as one of Delphi's.
    otherSuffix.knownBaseNames = {L"dxcore", L"legacytool"};
    // In the first row, cxGoneRS29 and MyLibRS29 are reported for their suffix and dxOld, dclcxX
    // and dcldxY for their prefix, while dbrtl, vclimg and FireDAC pass. In the cycle row dxDRS29
    // only needs a member of the cycle, so it is not reported. The duplicate row shows that
    // package names are compared without regard to letter case.
    const Case cases[] = {
        {"a missing suite package, by suffix, prefix and known base name",
         MakeRelease({{2, L"dxCoreRS29: rtl, vcl, designide, dbrtl, cxGoneRS29, MyLibRS29, dxOld, dclcxX, dcldxY"},
                      {11, L"cxLibraryRS29: dxCoreRS29, vclimg, FireDAC, Vcl.Imaging"}}),
         {{Kind::MissingRequired, L"dxCoreRS29|cxGoneRS29"},
          {Kind::MissingRequired, L"dxCoreRS29|MyLibRS29"},
          {Kind::MissingRequired, L"dxCoreRS29|dxOld"},
          {Kind::MissingRequired, L"dxCoreRS29|dclcxX"},
          {Kind::MissingRequired, L"dxCoreRS29|dcldxY"}}},
        {"a name the release has for another suffix", otherSuffix, {{Kind::MissingRequired, L"dxCoreRS29|legacyTool"}}},
        {"a cycle", MakeRelease({{2, L"dxCoreRS29: rtl"}, {0, L"dxARS29: dxBRS29, dxCoreRS29"}, {0, L"dxBRS29: dxCRS29"},
                                  {0, L"dxCRS29: dxARS29"}, {0, L"dxDRS29: dxARS29"}}),
         {{Kind::Cycle, L"dxARS29|dxARS29 -> dxBRS29 -> dxCRS29 -> dxARS29"}}},
        {"a package that requires itself", MakeRelease({{2, L"dxCoreRS29: dxCoreRS29"}}),
         {{Kind::Cycle, L"dxCoreRS29|dxCoreRS29 -> dxCoreRS29"}}},
        {"the same package in two folders", MakeRelease({{2, L"dxCoreRS29: rtl"}, {5, L"DXCORERS29: rtl"}}),
         {{Kind::Duplicate, L"DXCORERS29|ExpressCore Library、ExpressDocking Library"}}},
        {"a file name that is no package name", MakeRelease({{2, L"dx Core&RS29: rtl"}}),
         {{Kind::BadName, L"dx Core&RS29|"}}},
        {"a declared name that is not the file's", mismatch, {{Kind::NameMismatch, L"dxCoreRS29|dxKernelRS29"}}},
        {"an unreadable file", unreadable,
         {{Kind::Unreadable, L"C:\\S\\ExpressCore Library\\Packages\\dxLostRS29.dpk|"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const BuildPlan plan = PlanBuild(c.release);
        EXPECT_FALSE(plan.Ok());
        std::vector<std::pair<Kind, std::wstring>> got;
        for (const auto& p : plan.problems) {
            // Joined with a bar so that one comparison covers both names; a kind without a second
            // name leaves nothing after the bar.
            got.push_back({p.kind, p.package + L"|" + p.other});
            // Every line names the packages concerned.
            const std::wstring line = DescribeProblem(p);
            EXPECT_NE(line.find(p.package), std::wstring::npos) << U8(line);
            if (!p.other.empty()) {
                EXPECT_NE(line.find(p.other), std::wstring::npos) << U8(line);
            }
        }
        // Compares the whole list, so a problem too many or in another order fails as well. A
        // missing package, for example, must not also be reported as a cycle.
        EXPECT_EQ(got, c.problems);
    }
    // The lines themselves, for the two the user meets most.
    EXPECT_EQ(DescribeProblem({Kind::MissingRequired, L"cxGridRS29", L"cxEditorsRS29"}),
              L"包cxGridRS29需要的包cxEditorsRS29在Dev源代码目录中不存在！！");
    // The chain already begins with the package, so the line does not name it a second time.
    EXPECT_EQ(DescribeProblem({Kind::Cycle, L"a", L"a -> b -> a"}), L"以下包互相依赖，无法确定编译顺序：a -> b -> a");
}

TEST(BuildOrder, Win64LeavesOutDesignAndWhatNeedsIt) {
    // Four ways out of the Win64 build: the design-only directive, a name beginning with dcl,
    // requiring designide, and requiring a package that is itself out. cxUsesEditorRS29 shows that
    // the last one carries on: it requires only cxEditorRS29, which is out because of designide.
    const SuiteRelease r = MakeRelease({{2, L"dxCoreRS29: rtl"},
                                        {2, L"!cxDesignRS29: rtl"},
                                        {2, L"cxEditorRS29: designide, dxCoreRS29"},
                                        {2, L"cxUsesEditorRS29: cxEditorRS29"},
                                        {2, L"cxUsesDesignRS29: cxDesignRS29"},
                                        {2, L"dclcxRS29: dxCoreRS29"},
                                        {2, L"dxFineRS29: dxCoreRS29, vcl"}});
    const BuildPlan plan = PlanBuild(r);
    ASSERT_TRUE(plan.Ok());
    std::map<std::wstring, bool> win64;
    // Keyed by name, so that a failure shows which package differs and the build order plays no
    // part.
    for (size_t i = 0; i < r.packages.size(); ++i) win64[r.packages[i].name] = plan.win64[i];
    EXPECT_EQ(win64, (std::map<std::wstring, bool>{{L"dxCoreRS29", true},
                                                   {L"cxDesignRS29", false},
                                                   {L"cxEditorRS29", false},
                                                   {L"cxUsesEditorRS29", false},
                                                   {L"cxUsesDesignRS29", false},
                                                   {L"dclcxRS29", false},
                                                   {L"dxFineRS29", true}}));
}
