// The three script templates as Kestrune.exe carries them: bytes, line layout,
// and what the scripts do once filled in for a version.
#include <gtest/gtest.h>

#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures/lib/Fixtures.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace {

using Lines = std::vector<std::wstring>;
using UniqueModule = base::UniqueAny<HMODULE, ::FreeLibrary>;

// Reads a template out of the Kestrune.exe that lies beside the test program, so the tests see the
// bytes the program carries. Any failure is reported here and gives an empty string, on which the
// callers' own checks fail too.
std::string TemplateBytes(const wchar_t* name) {
    wchar_t self[MAX_PATH];
    DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The name is appended directly, so FolderOf has to hand the folder back with its trailing
    // backslash.
    std::wstring exe = base::FolderOf(std::wstring(self, n)) + L"Kestrune.exe";
    // Opened as data only: no code of the program runs and none of its imports are loaded, but its
    // resources can be found.
    UniqueModule module(
        ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
    if (!module) {
        ADD_FAILURE() << "cannot open Kestrune.exe beside the test program";
        return {};
    }
    HRSRC res = ::FindResourceW(module.get(), name, RT_RCDATA);
    // A null from one step is passed on through the next ones, so a single check below covers a
    // resource that is missing and one that cannot be loaded.
    HGLOBAL data = res ? ::LoadResource(module.get(), res) : nullptr;
    const char* bytes = data ? static_cast<const char*>(::LockResource(data)) : nullptr;
    if (!bytes) {
        ADD_FAILURE() << "no RCDATA resource " << base::FromWide(name, CP_UTF8);
        return {};
    }
    // The resource has no terminating zero, so its length comes from SizeofResource. The bytes are
    // copied because the module, and the memory with it, is released on return.
    return std::string(bytes, ::SizeofResource(module.get(), res));
}

// Code page 936, refusing bytes that are not valid there.
bool DecodeGbk(const std::string& bytes, std::wstring& out) {
    // The first call only measures. With MB_ERR_INVALID_CHARS it gives 0 for a byte sequence that
    // is not valid, where it would otherwise put in a substitute character.
    int n = ::MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), (int)bytes.size(), nullptr, 0);
    // Empty input gives 0 as well, so a template that could not be read also counts as not
    // decodable.
    if (n <= 0) return false;
    out.assign(n, L'\0');
    ::MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(), (int)bytes.size(), out.data(), n);
    return true;
}

// A text cut at its CR LF pairs, together with what the cutting would otherwise lose: how the text
// ended, and whether stray line breaks are left over.
struct SplitText {
    Lines lines;
    // Tells "a CRLF b CRLF" from "a CRLF b": both give the lines a and b, and only this flag
    // differs.
    bool finalCrLf = false;
    bool loneBreak = false;  // a CR or LF that is not part of a CR LF pair
};

// Cuts at CR LF only. A text that ends in a pair leaves an empty last piece, which becomes
// finalCrLf instead of a line. An empty text gives one empty line.
SplitText SplitCrLf(const std::wstring& text) {
    SplitText r;
    size_t pos = 0;
    for (;;) {
        size_t end = text.find(L"\r\n", pos);
        r.lines.push_back(text.substr(pos, end == std::wstring::npos ? std::wstring::npos : end - pos));
        if (end == std::wstring::npos) break;
        pos = end + 2;
    }
    // Without the first condition an empty text, whose only piece is empty too, would be reported
    // as ending in CR LF.
    if (!text.empty() && r.lines.back().empty()) {
        r.finalCrLf = true;
        r.lines.pop_back();
    }
    // All pairs are gone by now, so any CR or LF still inside a line stood alone.
    for (auto& l : r.lines)
        if (l.find_first_of(L"\r\n") != std::wstring::npos) r.loneBreak = true;
    return r;
}

Lines TemplateLines(const wchar_t* name) {
    std::wstring text;
    // EXPECT rather than ASSERT, since ASSERT can only be used in a function that returns void.
    // After a failure the result is one empty line, which the callers' size or line checks reject.
    EXPECT_TRUE(DecodeGbk(TemplateBytes(name), text));
    return SplitCrLf(text).lines;
}

// Splits the package lists of the tables at blanks. Several blanks in a row give no empty word,
// and the terminating zero closes the last word before the loop ends.
Lines Words(const wchar_t* s) {
    Lines out;
    std::wstring cur;
    for (const wchar_t* p = s;; ++p) {
        if (*p == L' ' || *p == 0) {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
            if (*p == 0) break;
        } else {
            cur += *p;
        }
    }
    return out;
}

bool StartsWith(const std::wstring& s, std::wstring_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }
bool EndsWith(const std::wstring& s, std::wstring_view suffix) {
    // The size check comes first, because the subtraction would wrap around for a text shorter
    // than the suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void ExpectSameLines(const Lines& actual, const Lines& expected) {
    // Stops before the loop would read past the shorter list. Only this helper returns; the
    // calling test goes on.
    ASSERT_EQ(actual.size(), expected.size());
    // Line numbers in messages start at 1, as an editor shows them, while the index starts at 0.
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "line " << i + 1;
}

// ---------------------------------------------------------------------------
// Compile template tables. In a package list "?" starts the part built for
// RS19 only, "|" stands for an empty line.

struct Group {
    // The text of the banner. It can differ from the folder: "ExpressBars Tab" is built from the
    // ExpressBars folder.
    const wchar_t* title;
    const wchar_t* folder;
    // Names without the version suffix, separated by blanks, in build order. A name that is listed
    // more than once stands for that many compile lines.
    const wchar_t* packages;
    // The progress value echoed after the group. The values do not rise throughout, as 24 and 27
    // both occur twice, so the tests compare them one by one and not for order.
    int marker;
};

// Row order is the template's order. Two places depend on more than that: ExpectedCompileLines
// puts the skip label before the seventh group, and ExpectedCompileMarkers knows the group with
// the RS19 part by its marker 18. Moving or renumbering these rows means changing both.
const Group kGroups[] = {
    {L"ExpressCore Library", L"ExpressCore Library", L"dxCore dcldxCore", 3},
    {L"ExpressGDI+ Library", L"ExpressGDI+ Library", L"dxGDIPlus", 6},
    {L"XP Theme Manager", L"XP Theme Manager", L"dxTheme", 9},
    {L"ExpressCommon Library", L"ExpressCommon Library", L"dxComn", 12},
    {L"ExpressLibrary", L"ExpressLibrary", L"cxLibrary dclcxLibrary", 15},
    {L"ExpressDataController", L"ExpressDataController",
     L"cxData cxADOAdapters cxBDEAdapters cxIBXAdapters dxServerMode dxADOServerMode dxDBXServerMode "
     L"dcldxServerMode dcldxADOServerMode dcldxDBXServerMode ? dxFireDACServerMode dcldxFireDACServerMode",
     18},
    {L"ExpressEditors Library", L"ExpressEditors Library", L"cxEditors dclcxEditors dclcxEditorFieldLink", 21},
    {L"ExpressMemData", L"ExpressMemData", L"dxmds dcldxmds", 24},
    {L"ExpressExport Library", L"ExpressExport Library", L"cxExport", 27},
    {L"ExpressBars", L"ExpressBars",
     L"dxBar dxBarDBNav dxBarExtDBItems dxBarExtItems dxRibbon cxBarEditItem dcldxBar dcldxBarDBNav "
     L"dcldxBarExtDBItems dcldxBarExtItems dcldxRibbon dclcxBarEditItem",
     24},
    {L"ExpressDBTree Suite", L"ExpressDBTree Suite", L"dxdbtr dxtrmd dcldxdbtr dcldxtrmd", 27},
    {L"ExpressPageControl", L"ExpressPageControl",
     L"cxPageControl cxPageControldxBarPopupMenu dclcxPageControl dclcxPageControldxBarPopupMenu", 30},
    {L"ExpressBars Tab", L"ExpressBars", L"dxTabbedMDI dcldxTabbedMDI", 33},
    {L"ExpressFlowChart", L"ExpressFlowChart", L"dxFlowChart dcldxFlowChart", 36},
    {L"ExpressDocking Library", L"ExpressDocking Library", L"dxDocking dcldxDocking", 39},
    {L"ExpressLayout Control", L"ExpressLayout Control", L"dxLayoutControl dcldxLayoutControl", 42},
    {L"ExpressNavBar", L"ExpressNavBar", L"dxNavBar dxNavBarAdvancedCustomizeForm dcldxNavBar", 45},
    {L"ExpressOrgChart", L"ExpressOrgChart", L"dxOrgC dxDBOr dxOrgChartAdvancedCustomizeForm dcldxOrgC dcldxDBOr",
     48},
    {L"ExpressQuantumGrid", L"ExpressQuantumGrid", L"cxGrid dclcxGrid", 51},
    {L"ExpressPivotGrid", L"ExpressPivotGrid",
     L"cxPivotGrid cxPivotGridChart cxPivotGridOLAP dclcxPivotGrid dclcxPivotGridChart dclcxPivotGridOLAP", 54},
    {L"ExpressQuantumTreeList", L"ExpressQuantumTreeList",
     L"cxTreeList cxTreeListdxBarPopupMenu dclcxTreeList dclcxTreeListdxBarPopupMenu", 57},
    {L"ExpressScheduler", L"ExpressScheduler",
     L"cxScheduler cxSchedulerGrid dclcxScheduler dclcxSchedulerGrid cxSchedulerTreeBrowser "
     L"dclcxSchedulerTreeBrowser",
     60},
    {L"ExpressSkins Library", L"ExpressSkins Library",
     L"dxSkinsCore dxSkinBlack dxSkinBlue dxSkinBlueprint dxSkinCaramel dxSkinCoffee dxSkinDarkRoom "
     L"dxSkinDarkSide dxSkinDevExpressDarkStyle dxSkinDevExpressStyle dxSkinFoggy dxSkinGlassOceans "
     L"dxSkinHighContrast dxSkiniMaginary dxSkinLilian dxSkinLiquidSky dxSkinLondonLiquidSky dxSkinMcSkin "
     L"dxSkinMoneyTwins dxSkinOffice2007Black dxSkinOffice2007Blue dxSkinOffice2007Green dxSkinOffice2007Pink "
     L"dxSkinOffice2007Silver dxSkinPumpkin dxSkinscxPCPainter dxSkinscxSchedulerPainter dxSkinsdxBarPainter "
     L"dxSkinsdxBarSkinnedCustomizationForm dxSkinsdxDLPainter dxSkinsdxNavBarPainter dxSkinsdxRibbonPainter "
     L"dxSkinSeven dxSkinSevenClassic dxSkinSharp dxSkinSharpPlus dxSkinSilver dxSkinSpringTime dxSkinStardust "
     L"dxSkinVS2010 dxSkinTheAsphaltWorld dxSkinSummer2008 dxSkinValentine dxSkinXmas2008Blue dcldxSkinsCore "
     L"dcldxSkinsDesignHelper dcldxSkinscxPCPainter dcldxSkinscxSchedulerPainter dcldxSkinsdxBarsPainters "
     L"dcldxSkinsdxNavBarPainter dxSkinOffice2010Black dxSkinOffice2010Blue dxSkinOffice2010Silver "
     L"dxSkinOffice2013White dcldxSkinscxEditorsHelper dcldxSkinsdxRibbonPainters dxSkinWhiteprint",
     63},
    {L"ExpressSpellChecker", L"ExpressSpellChecker", L"dxSpellChecker dcldxSpellChecker", 66},
    {L"ExpressSpreadSheet", L"ExpressSpreadSheet", L"cxSpreadSheet dclcxSpreadSheet", 69},
    {L"ExpressVerticalGrid", L"ExpressVerticalGrid", L"cxVerticalGrid dclcxVerticalGrid", 72},
    {L"ExpressPrinting System", L"ExpressPrinting System",
     L"dxPSCore dxPSLnks dxPScxCommon dxPScxExtCommon dxPSdxLCLnk dxPScxGridLnk dxPScxPCProd dxPScxPivotGridLnk "
     L"dxPScxSchedulerLnk dxPScxSSLnk dxPScxTLLnk dxPScxVGridLnk dxPSTeeChart dxPSDBTeeChart dxPSdxOCLnk "
     L"dxPSdxDBOCLnk dxPSdxDBTVLnk dxPSdxFCLnk dxPsPrVwAdv dxPSPrVwRibbon dcldxPSCore dcldxPSLnks "
     L"dcldxPScxCommon dcldxPScxExtCommon dcldxPScxGridLnk dcldxPScxPivotGridLnk dcldxPScxSchedulerLnk "
     L"dcldxPScxSSLnk dcldxPScxTLLnk dcldxPScxVGridLnk dcldxPSTeeChart dcldxPSDBTeeChart dcldxPSdxOCLnk "
     L"dcldxPSdxDBOCLnk dcldxPSdxDBTVLnk dcldxPSdxFCLnk dcldxPsPrVwAdv dcldxPSPrVwRibbon dcldxPSdxLCLnk "
     L"dcldxPScxGridLnk dcldxPSTeeChart dcldxPSDBTeeChart | dcldxPSdxLCLnk dcldxPScxGridLnk",
     75},
    {L"ExpressTile Control", L"ExpressTile Control", L"dxTileControl dcldxTileControl", 78},
    {L"ExpressWizard Control", L"ExpressWizard Control", L"dxWizardControl dcldxWizardControl", 81},
};

// Copy section: folders in order, "=N" is a progress line.
const wchar_t* const kFormCopies[] = {
    L"ExpressBars", L"ExpressCommon Library", L"ExpressCore Library", L"ExpressDataController",
    L"ExpressDBTree Suite", L"ExpressDocking Library", L"ExpressEditors Library", L"ExpressExport Library",
    L"ExpressFlowChart", L"ExpressGDI+ Library", L"ExpressLayout Control", L"ExpressLibrary", L"ExpressMemData",
    L"=84", L"ExpressNavBar", L"ExpressOrgChart", L"ExpressPageControl", L"ExpressPivotGrid",
    L"ExpressPrinting System", L"ExpressQuantumGrid", L"ExpressQuantumTreeList", L"ExpressScheduler",
    L"ExpressSkins Library", L"ExpressSpellChecker", L"ExpressSpreadSheet", L"ExpressVerticalGrid",
    L"XP Theme Manager", L"=87",
};
// Two folders more than the dfm list, ExpressTile Control and ExpressWizard Control, which makes
// 28 against 26. CompileRunPerVersion counts on both numbers.
const wchar_t* const kResourceCopies[] = {
    L"ExpressBars", L"ExpressCommon Library", L"ExpressCore Library", L"ExpressDataController",
    L"ExpressDBTree Suite", L"ExpressDocking Library", L"ExpressEditors Library", L"ExpressExport Library",
    L"ExpressFlowChart", L"ExpressGDI+ Library", L"ExpressLayout Control", L"=90", L"ExpressLibrary",
    L"ExpressMemData", L"ExpressNavBar", L"ExpressOrgChart", L"ExpressPageControl", L"ExpressPivotGrid",
    L"ExpressPrinting System", L"ExpressQuantumGrid", L"ExpressQuantumTreeList", L"ExpressScheduler",
    L"ExpressSkins Library", L"ExpressSpellChecker", L"ExpressSpreadSheet", L"ExpressVerticalGrid",
    L"XP Theme Manager", L"ExpressTile Control", L"ExpressWizard Control",
};
// The copy lines that end with a blank; a trimming editor would lose it.
const std::set<std::wstring> kCopiesWithBlank = {L"dfm ExpressGDI+ Library", L"dfm ExpressMemData",
                                                 L"dfm XP Theme Manager", L"res ExpressLayout Control",
                                                 L"res ExpressWizard Control"};

// The path variables stay unexpanded here, as in the template. cmd.exe expands them when it reads
// the set line, so the three paths have to be set before it.
const wchar_t kCompilerOptions[] =
    L"-$L+ -$D+ -$C+ -$Y+ -U%SearchPath% -R%SearchPath% -N0%LibOutPath% -NH%LibOutPath% -NO%LibOutPath% "
    L"-NB%LibOutPath% -LE%BplOutPath% -LN%LibOutPath% "
    L"-NSWinApi;System;System.Win;Vcl;Vcl.Imaging;Data;Data.Win;Bde;Xml;Vcl.Shell;VclTee";

// One compile call as the template holds it. For dxCore in ExpressCore Library the package is
// "w:\ExpressCore Library\Packages\dxCore%Ver%.dpk", and the Sources folder beside Packages serves
// for both -U and -R.
std::wstring CompilerLine(const std::wstring& folder, const std::wstring& base) {
    return L"%dcc32% \"w:\\" + folder + L"\\Packages\\" + base + L"%Ver%.dpk\" -B -U\"w:\\" + folder +
           L"\\Sources\" -R\"w:\\" + folder + L"\\Sources\" %CompilerOptions%";
}

// Builds the whole compile template from the tables: 15 fixed lines, a block per group, the file
// copies and the closing lines. A change to the template has to be made in the tables too, or the
// line comparison fails.
Lines ExpectedCompileLines() {
    Lines out = {
        L"@echo off",
        L"Set Ver=%1",
        L"Set VerNum=%2",
        L"set dcc32=\"%3\"",
        L"subst w: \"%4\"",
        L"set SearchPath=\"w:\\Library\\%Ver%\\%5\\DCU\"",
        L"set LibOutPath=\"w:\\Library\\%Ver%\\%5\\DCP\"",
        L"set BplOutPath=\"w:\\Library\\%Ver%\\%5\\BPL\"",
        L"md %SearchPath%",
        L"md %LibOutPath%",
        L"md %BplOutPath%",
        L"rem 以下内容请勿修改！",
        L"rem -$L+表示添加Local symbols，-$D+表示添加Debug information，这两项的目的是使Browsing path生效",
        std::wstring(L"set CompilerOptions=") + kCompilerOptions,
        L"",
    };
    const std::wstring rule = L"echo " + std::wstring(50, L'=');
    // Number of the current group, counted from 1. The header ends in an empty line of its own, so
    // group 1 gets no separator.
    int n = 0;
    for (const Group& g : kGroups) {
        ++n;
        if (n > 1) out.push_back(L"");
        // The label stands behind the marker line of group 6. A version that jumps here skips the
        // FireDAC packages and the echo of 18 together.
        if (n == 7) out.push_back(L":SkipDataFireDac");
        if (n > 1) out.insert(out.end(), {L"echo/", L"echo\\ "});
        out.insert(out.end(), {rule, L"echo" + std::wstring(13, L' ') + L"编译" + g.title, rule});
        // For "?" the script branches: RS19 jumps over the next goto to DataFireDac and builds
        // what follows, while any other version falls into the goto and leaves the group.
        for (const auto& p : Words(g.packages)) {
            if (p == L"?")
                out.insert(out.end(), {L"", L"if %Ver%==RS19 goto DataFireDac", L"goto SkipDataFireDac",
                                       L":DataFireDac"});
            else if (p == L"|")
                out.push_back(L"");
            else
                out.push_back(CompilerLine(g.folder, p));
        }
        // Comes after the packages, so the value appears only once the group has been worked
        // through.
        out.push_back(L"echo Position:" + std::to_wstring(g.marker));
    }
    out.push_back(L"");
    out.push_back(L"xcopy /y /e \"w:\\cxVer.inc\" %SearchPath%");
    // Writes the copy lines for one kind of file. An entry such as "=84" becomes "echo
    // Position:84" at that very place, and any other entry is a folder.
    auto copies = [&](const std::wstring& kind, auto& folders) {
        for (std::wstring f : folders) {
            if (f[0] == L'=') {
                out.push_back(L"echo Position:" + f.substr(1));
                continue;
            }
            // Looked up by kind and folder together, since the same folder can have the blank in
            // one list and not in the other: "dfm ExpressMemData" has it, "res ExpressMemData"
            // does not.
            std::wstring blank = kCopiesWithBlank.count(kind + L" " + f) ? L" " : L"";
            out.push_back(L"xcopy /y /e \"w:\\" + f + L"\\Sources\\*." + kind + L"\" %SearchPath%" + blank);
        }
    };
    // The dfm copies come first; the progress values 84 and 87 in their list precede the 90 in the
    // other.
    copies(L"dfm", kFormCopies);
    copies(L"res", kResourceCopies);
    out.insert(out.end(), {L"subst w: /d", L"echo Position:100", L"echo 编译完成！感谢使用！--Kestrune"});
    return out;
}

// ---------------------------------------------------------------------------
// Install template tables. A null description is a skin's: "ExpressSkins - "
// + the name after dxSkin + " Skin".

struct Package {
    // Without the version suffix; the expected line puts %Ver%.bpl behind it.
    const wchar_t* name;
    // Without the maker's ending, which Description adds. Left out for a skin whose text follows
    // from its name.
    const wchar_t* description;
};

// Rows stand in the order of the template. Since a progress line follows every 14th row, inserting
// or removing a row shifts all later progress lines. Skins whose text is spelled differently from
// the name, such as dxSkinDarkRoom with "Darkroom", carry their description.
const Package kPackages[] = {
    {L"dclcxLibrary", L"Express Cross Platform Library"},
    {L"dcldxCore", L"ExpressCoreLibrary"},
    {L"dclcxBarEditItem", L"ExpressBars Edit Items for ExpressEditors"},
    {L"dclcxEditors", L"ExpressEditors Library"},
    {L"dclcxEditorFieldLink", L"ExpressEditors FieldLink"},
    {L"dclcxPageControl", L"ExpressPageControl"},
    {L"dcldxServerMode", L"ExpressDataController Server Mode"},
    {L"dclcxPageControldxBarPopupMenu", L"ExpressPageControl ExpressBars Popup Menu"},
    {L"dclcxPivotGrid", L"ExpressPivotGrid"},
    {L"dclcxPivotGridOLAP", L"ExpressPivotGrid OLAP Data Source"},
    {L"dclcxSchedulerGrid", L"ExpressScheduler Grid View"},
    {L"dclcxScheduler", L"ExpressScheduler"},
    {L"dclcxSchedulerTreeBrowser", L"ExpressScheduler Tree Browser"},
    {L"dclcxSpreadSheet", L"ExpressSpreadSheet"},
    {L"dclcxTreeListdxBarPopupMenu", L"ExpressQuantumTreeList ExpressBars Popup Menu"},
    {L"dclcxTreeList", L"ExpressQuantumTreeList"},
    {L"dclcxVerticalGrid", L"ExpressVerticalGrid"},
    {L"dcldxADOServerMode", L"ADO Data Source for ExpressDataController Server Mode"},
    {L"dcldxBarDBNav", L"ExpressBars DB Navigator"},
    {L"dcldxBar", L"ExpressBars"},
    {L"dcldxBarExtDBItems", L"ExpressBars Extended DB Items"},
    {L"dcldxBarExtItems", L"ExpressBars Extended Items"},
    {L"dcldxDBOr", L"ExpressDBOrgChart"},
    {L"dcldxorgc", L"ExpressOrgChart"},
    {L"dcldxdbtr", L"ExpressDBTree Suite"},
    {L"dcldxDBXServerMode", L"dbExpress Data Source for ExpressDataController Server Mode"},
    {L"dcldxDocking", L"ExpressDocking Library"},
    {L"dcldxFlowChart", L"ExpressFlowChart"},
    {L"dcldxLayoutControl", L"ExpressLayout Control"},
    {L"dcldxmds", L"ExpressMemData"},
    {L"dcldxNavBar", L"ExpressNavBar"},
    {L"dcldxPSCore", L"ExpressPrinting System"},
    {L"dcldxPScxCommon", L"ExpressPrinting System ReportLinks for ExpressEditors"},
    {L"dcldxPScxExtCommon", L"ExpressPrinting System ReportLinks for Extended ExpressEditors"},
    {L"dcldxPScxGridLnk", L"ExpressPrinting System ReportLink for ExpressQuantumGrid"},
    {L"dcldxPSdxLCLnk", L"ExpressPrinting System ReportLink for ExpressLayoutControl"},
    {L"dcldxPScxPivotGridLnk", L"ExpressPrinting System ReportLink for ExpressPivotGrid"},
    {L"dcldxPScxSchedulerLnk", L"ExpressPrinting System ReportLink for ExpressScheduler"},
    {L"dcldxPScxSSLnk", L"ExpressPrinting System ReportLink for ExpressSpreadSheet"},
    {L"dcldxPScxTLLnk", L"ExpressPrinting System ReportLink for ExpressQuantumTreeList"},
    {L"dcldxPScxVGridLnk", L"ExpressPrinting System ReportLink for ExpressVerticalGrid"},
    {L"dcldxPSdxDBOCLnk", L"ExpressPrinting System ReportLinks for ExpressDBOrgChart"},
    {L"dcldxPSdxDBTVLnk", L"ExpressPrinting System ReportLink for ExpressDBTreeView"},
    {L"dcldxPSdxFCLnk", L"ExpressPrinting System ReportLink for ExpressFlowChart"},
    {L"dcldxPSdxOCLnk", L"ExpressPrinting System ReportLinks for ExpressOrgChart"},
    {L"dcldxPSLnks", L"ExpressPrinting System ReportLinks (Standard)"},
    {L"dcldxPsPrVwAdv", L"ExpressPrinting System Advanced Preview Window"},
    {L"dcldxPSPrVwRibbon", L"ExpressPrinting System Ribbon Preview Window"},
    {L"dcldxRibbon", L"ExpressBars Ribbon"},
    {L"dcldxSkinsCore", L"ExpressSkins Library"},
    {L"dcldxSkinscxEditorsHelper", L"ExpressSkins Library Uses Clause Auto Fill Helper for ExpressEditors"},
    {L"dcldxSkinsDesignHelper", L"ExpressSkins Library Uses Clause Auto Fill Helper"},
    {L"dcldxSkinscxPCPainter", L"ExpressSkins Library Uses Clause Auto Fill Helper for PageControl Painter"},
    {L"dxSkinscxPCPainter", L"ExpressSkins Library Painter for PageControl"},
    {L"dcldxSkinscxSchedulerPainter", L"ExpressSkins Library Uses Clause Auto Fill Helper for Scheduler Painter"},
    {L"dxSkinscxSchedulerPainter", L"ExpressSkins Library Painter for Scheduler"},
    {L"dcldxSkinsdxBarsPainters", L"ExpressSkins Library Uses Clause Auto Fill Helper for Bars Painters"},
    {L"dxSkinsdxDLPainter", L"ExpressSkins Library Painter for Docking Library"},
    {L"dxSkinsdxBarPainter", L"ExpressSkins Library Painter for Bars"},
    {L"dcldxSkinsdxNavBarPainter", L"ExpressSkins Library Uses Clause Auto Fill Helper for NavBar Painter"},
    {L"dxSkinsdxNavBarPainter", L"ExpressSkins Library Painter for NavBar"},
    {L"dcldxSkinsdxRibbonPainters", L"ExpressSkins Library Uses Clause Auto Fill Helper for Ribbon Painters"},
    {L"dxSkinsdxRibbonPainter", L"ExpressSkins Library Painter for Ribbon"},
    {L"dcldxSpellChecker", L"ExpressSpellChecker 2"},
    {L"dcldxTabbedMDI", L"ExpressBars Tabbed MDI"},
    {L"dcldxtrmd", L"ExpressDBTree Suite Tree MemData"},
    {L"dxPScxPCProd", L"ExpressPrinting System ContainerProducer for ExpressPageControl"},
    {L"dxSkinBlack"}, {L"dxSkinBlueprint"}, {L"dxSkinBlue"}, {L"dxSkinCaramel"}, {L"dxSkinCoffee"},
    {L"dxSkinDarkRoom", L"ExpressSkins - Darkroom Skin"}, {L"dxSkinDarkSide"}, {L"dxSkinDevExpressDarkStyle"},
    {L"dxSkinDevExpressStyle"}, {L"dxSkinFoggy"}, {L"dxSkinGlassOceans"}, {L"dxSkinHighContrast"},
    {L"dxSkiniMaginary"}, {L"dxSkinLilian"}, {L"dxSkinLiquidSky"}, {L"dxSkinLondonLiquidSky"}, {L"dxSkinMcSkin"},
    {L"dxSkinMoneyTwins"}, {L"dxSkinOffice2007Black"}, {L"dxSkinOffice2007Blue"}, {L"dxSkinOffice2007Green"},
    {L"dxSkinOffice2007Pink"}, {L"dxSkinOffice2007Silver"}, {L"dxSkinOffice2010Black"},
    {L"dxSkinOffice2010Blue"}, {L"dxSkinOffice2010Silver"}, {L"dxSkinOffice2013White"}, {L"dxSkinPumpkin"},
    {L"dxSkinSevenClassic"}, {L"dxSkinSeven"}, {L"dxSkinSharpPlus"}, {L"dxSkinSharp"}, {L"dxSkinSilver"},
    {L"dxSkinSpringTime", L"ExpressSkins - Springtime Skin"}, {L"dxSkinStardust"}, {L"dxSkinSummer2008"},
    {L"dxSkinTheAsphaltWorld"}, {L"dxSkinValentine"}, {L"dxSkinVS2010"}, {L"dxSkinWhiteprint"},
    {L"dxSkinXmas2008Blue"},
    {L"dcldxTileControl", L"ExpressTile Control"},
    {L"dcldxWizardControl", L"ExpressWizard Control"},
    {L"dclcxGrid", L"ExpressQuantumGrid"},
};


const std::wstring kSuffix = L" by Developer Express Inc.";
// %VerNum% stays as a variable here; WalkScript expands it when a filled script is walked.
const std::wstring kBds = L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\%VerNum%";

// substr(6) drops "dxSkin": dxSkinBlack gives "ExpressSkins - Black Skin by Developer Express
// Inc.", and dxSkiniMaginary keeps its small i. A row without a description must therefore have a
// name that starts with dxSkin.
std::wstring Description(const Package& p) {
    if (p.description) return p.description + kSuffix;
    return L"ExpressSkins - " + std::wstring(p.name).substr(6) + L" Skin" + kSuffix;
}

Lines ExpectedInstallLines() {
    Lines out = {
        L"@echo off",
        L"Set Ver=%1",
        L"Set VerNum=%2",
        L"Set DevPath=\"%3\"",
        L"",
        L"set SearchPath=\"%DevPath%\\Library\\%Ver%\\%4\\DCU\"",
        L"set LibOutPath=\"%DevPath%\\Library\\%Ver%\\%4\\DCP\"",
        L"set BplOutPath=\"%DevPath%\\Library\\%Ver%\\%4\\BPL\"",
        L"",
    };
    // The three prefixes differ only in the key. Just the library key has the platform placeholder
    // %4, which is why that placeholder is missing from the package lines.
    const std::wstring known = L"RegeditEx \"" + kBds + L"\\Known Packages\" ";
    const std::wstring env = L"RegeditEx \"" + kBds + L"\\Environment Variables\" ";
    const std::wstring lib = L"RegeditEx \"" + kBds + L"\\Library\\%4\" ";
    int count = 0;
    for (const Package& p : kPackages) {
        out.push_back(known + L"\"%BplOutPath%\\" + p.name + L"%Ver%.bpl\" \"" + Description(p) + L"\"");
        // Row 14 gives 14 / 14 * 10 = 10 and row 98 gives 70. The 111 rows therefore bring seven
        // progress lines, and the last 13 rows have none after them.
        if (++count % 14 == 0) out.push_back(L"echo Position:" + std::to_wstring(count / 14 * 10));
    }
    out.push_back(L"");
    // The suite folder passed with its own quotes only: one argument even
    // when it holds a blank.
    out.push_back(env + L"\"OrnDEV\" %DevPath%");
    out.push_back(env + L"\"Path\" \"%BplOutPath%\"");
    out.push_back(lib + L"\"Search Path\" \"%BplOutPath%\"");
    out.push_back(L"echo Position:80");
    // 80 is echoed between the first and the second Search Path entry, so the three lines cannot
    // be written in one go.
    out.push_back(lib + L"\"Search Path\" \"%LibOutPath%\"");
    out.push_back(lib + L"\"Search Path\" \"%SearchPath%\"");
    count = 0;
    for (const wchar_t* f : fx::ResourceCopyFolders()) {
        // The item ends in its backslash, and the line has no closing quote. The splitting rule in
        // SplitLikeTheTool ends the argument at the end of the line.
        out.push_back(lib + L"\"Browsing Path\" \"$(OrnDev)\\" + f + L"\\Sources\\");
        // After the twelfth folder, which leaves 16 more before the closing 100.
        if (++count == 12) out.push_back(L"echo Position:90");
    }
    out.push_back(L"echo Position:100");
    out.push_back(L"echo 安装完毕，享受吧！。");
    return out;
}

// ---------------------------------------------------------------------------
// Filling and walking a template the way the job runner and cmd.exe do.

struct Version {
    const wchar_t* name;  // version name
    const wchar_t* ver;   // package suffix
    // Decides on the platform folder: below 16 the "\Win32" level is taken out of the script.
    int suffixNumber;
    // The version part of the registry key, which differs from the suffix: RS16 goes with 9.0.
    const wchar_t* verNum;
    const wchar_t* compiler;
};

// Chosen so that each path through the template is taken: d7 gets both rewrites, d2007 only loses
// the platform level, xe2 gets neither, and xe5 is RS19 with the FireDAC part.
// RegistryCallsPerVersion picks rows 0 and 2 by index, so the order matters.
const Version kVersions[] = {
    {L"d7", L"D7", 7, L"7.0", L"C:\\Program Files (x86)\\Borland\\Delphi7\\Bin\\DCC32.exe"},
    {L"d2007", L"RS11", 11, L"5.0", L"C:\\Program Files (x86)\\CodeGear\\RAD Studio\\5.0\\bin\\DCC32.exe"},
    {L"xe2", L"RS16", 16, L"9.0", L"C:\\Program Files (x86)\\Embarcadero\\RAD Studio\\9.0\\bin\\DCC32.exe"},
    {L"xe5", L"RS19", 19, L"12.0", L"C:\\Program Files (x86)\\Embarcadero\\RAD Studio\\12.0\\bin\\DCC32.exe"},
};

// Placeholders in order, then the version rewrites, each over the whole text.
Lines Fill(const Lines& lines, const Lines& values, const Version& v) {
    std::wstring text;
    for (auto& l : lines) text += l + L"\r\n";
    // Value 0 replaces %1, value 1 replaces %2 and so on. Each pass covers the whole text, so a
    // value that itself held a later placeholder would be filled in again.
    for (size_t i = 0; i < values.size(); ++i) text = base::ReplaceAll(text, L"%" + std::to_wstring(i + 1), values[i]);
    // The rewrites run after the values are in and would change the suite folder as well. The
    // suite folders used by the tests therefore contain neither "\DCU" nor "\Win32".
    if (std::wstring(v.name) == L"d7") text = base::ReplaceAll(text, L"\\DCU", L"\\DCP");
    // This also reaches the registry key: "\Library\Win32" becomes "\Library" for the older
    // versions.
    if (v.suffixNumber < 16) text = base::ReplaceAll(text, L"\\Win32", L"");
    return SplitCrLf(text).lines;
}

struct Walk {
    Lines commands;  // lines run as commands, variables expanded
    Lines echoes;    // texts of the echo lines that ran
    // Set when a % was left standing, either a single one or a name without a variable. The tests
    // expect false, which shows that each placeholder and variable was filled.
    bool unexpanded = false;
};

// Runs the batch logic the templates use: set, echo, labels, goto and
// "if A==B goto L"; %name% is expanded when the line is read, as cmd does.
Walk WalkScript(const Lines& lines, std::map<std::wstring, std::wstring> vars) {
    Walk w;
    // Kept and looked up in lower case, since cmd.exe does not tell case apart in labels. They are
    // gathered before the run because the jumps go forward.
    std::map<std::wstring, size_t> labels;
    for (size_t i = 0; i < lines.size(); ++i)
        if (StartsWith(lines[i], L":")) labels[base::LowerAscii(lines[i].substr(1))] = i;
    // Replaces %name% by its variable. If the name is unknown, the % itself is kept and reading
    // goes on with the next character, so a stray % does not swallow the variables behind it.
    auto expand = [&](const std::wstring& s) {
        std::wstring out;
        for (size_t i = 0; i < s.size(); ++i) {
            size_t close = s[i] == L'%' ? s.find(L'%', i + 1) : std::wstring::npos;
            auto it = vars.end();
            // Variable names are compared without regard to case: "Set Ver" and "%ver%" mean the
            // same one.
            if (close != std::wstring::npos) it = vars.find(base::LowerAscii(s.substr(i + 1, close - i - 1)));
            if (it == vars.end()) {
                if (s[i] == L'%') w.unexpanded = true;
                out += s[i];
            } else {
                out += it->second;
                // Moves to the closing %, which the loop's own step then passes.
                i = close;
            }
        }
        return out;
    };
    // Returns the line after the label. An unknown label is reported and sends the walk past the
    // end, so it stops there.
    auto jump = [&](const std::wstring& label) {
        auto it = labels.find(base::LowerAscii(label));
        EXPECT_NE(it, labels.end()) << "no label " << base::FromWide(label, CP_UTF8);
        return it == labels.end() ? lines.size() : it->second + 1;
    };
    // The step limit ends a script whose gotos run in a circle, so a faulty template fails the
    // test and does not hang it.
    for (size_t pc = 0, steps = 0; pc < lines.size() && steps < 10000; ++steps) {
        // pc already points to the next line while this one is carried out; a jump simply
        // overwrites it.
        std::wstring line = expand(lines[pc++]);
        std::wstring lower = base::LowerAscii(line);
        if (line.empty() || line[0] == L':' || lower == L"@echo off" || lower == L"echo/" || lower == L"echo\\ " ||
            StartsWith(lower, L"rem "))
            continue;
        if (StartsWith(lower, L"set ")) {
            size_t eq = line.find(L'=');
            // Everything after the first = is the value, quotes included. That is why "md
            // %SearchPath%" comes out with a quoted path although the md line has no quotes.
            vars[base::LowerAscii(line.substr(4, eq - 4))] = line.substr(eq + 1);
        } else if (StartsWith(lower, L"echo ")) {
            w.echoes.push_back(line.substr(5));
        } else if (StartsWith(lower, L"goto ")) {
            pc = jump(line.substr(5));
        } else if (StartsWith(lower, L"if ")) {
            // Compares the text between "if " and "==" with the text up to " goto ", with regard
            // to case. "if RS19==RS19 goto DataFireDac" jumps, and with RS16 on the left the walk
            // goes on to the next line.
            size_t eq = line.find(L"=="), go = line.find(L" goto ");
            if (line.substr(3, eq - 3) == line.substr(eq + 2, go - eq - 2)) pc = jump(line.substr(go + 6));
        } else {
            // Everything not handled above is taken to be a command and is only recorded, never
            // run.
            w.commands.push_back(line);
        }
    }
    return w;
}

// The registry edit tool's splitting rule, which the script lines are written
// for: blanks outside quotes separate, every quote toggles and is dropped.
Lines SplitLikeTheTool(const std::wstring& s) {
    Lines out;
    std::wstring cur;
    // Kept apart from the text in cur, so that a bare pair of quotes still counts as an argument,
    // an empty one.
    bool inArg = false, quoted = false;
    for (wchar_t c : s) {
        if (c == L'"') {
            // Toggling copes with the nested quotes of the scripts. DevPath brings one pair,
            // BplOutPath adds a second and the line a third, so """C:\My Suite" opens with three
            // quotes: quoting is on at the blank, and the path stays in one piece.
            quoted = !quoted;
            inArg = true;
        } else if (!quoted && (c == L' ' || c == L'\t')) {
            if (inArg) out.push_back(cur);
            cur.clear();
            inArg = false;
        } else {
            cur += c;
            inArg = true;
        }
    }
    // The last argument counts even while a quote is still open, as on the Browsing Path lines.
    if (inArg) out.push_back(cur);
    return out;
}

// The echoes a run should give: a marker per group, without 18 unless the version is RS19, because
// the goto passes that line. The copy section and the end add 84, 87, 90 and 100.
std::vector<int> ExpectedCompileMarkers(bool rs19) {
    std::vector<int> m;
    for (const Group& g : kGroups)
        if (g.marker != 18 || rs19) m.push_back(g.marker);
    m.insert(m.end(), {84, 87, 90, 100});
    return m;
}

}  // namespace

// ---------------------------------------------------------------------------

TEST(ScriptTemplates, BytesCodePageAndLineEnds) {
    // The layout expected of one template. The line count does not include an empty piece behind a
    // final CR LF.
    struct Case {
        const wchar_t* resource;
        size_t lines;
        bool finalCrLf;
        const wchar_t* lastLine;  // null: not checked here
    };
    const Case cases[] = {
        {L"rc_Compile", 473, true, nullptr},
        {L"rc_Install", 165, false, L"echo 安装完毕，享受吧！。"},
        {L"rc_UnInstall", 165, false, L"echo 卸载完毕！。"},
        {L"RC_INSTALL", 165, false, L"echo 安装完毕，享受吧！。"},  // names match without regard to case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(base::FromWide(c.resource, CP_UTF8));
        std::string bytes = TemplateBytes(c.resource);
        ASSERT_FALSE(bytes.empty());
        // cmd.exe would read the mark as part of the first command, and "@echo off" would not take
        // effect.
        EXPECT_NE(bytes.compare(0, 3, "\xEF\xBB\xBF"), 0) << "byte-order mark";
        std::wstring text;
        ASSERT_TRUE(DecodeGbk(bytes, text)) << "not valid code page 936";
        // Encoding the decoded text again must give the same bytes, which shows that decoding lost
        // nothing.
        EXPECT_EQ(base::FromWide(text, 936), bytes);
        SplitText split = SplitCrLf(text);
        EXPECT_FALSE(split.loneBreak);
        EXPECT_EQ(split.lines.size(), c.lines);
        EXPECT_EQ(split.finalCrLf, c.finalCrLf);
        size_t nonAscii = 0;
        for (size_t i = 0; i < split.lines.size(); ++i) {
            const std::wstring& l = split.lines[i];
            bool wide = false;
            // A zero character counts too, so one inside a command line is caught by the same
            // check.
            for (wchar_t ch : l) wide |= ch > 0x7F || ch == 0;
            if (!wide) continue;
            ++nonAscii;
            // Chinese only in comments and echoes; in the registry scripts only the last line.
            EXPECT_TRUE(StartsWith(l, L"rem ") || StartsWith(l, L"echo ")) << "line " << i + 1;
            if (c.lastLine) {
                // For the registry scripts, any such line before the last one fails here by its
                // number.
                EXPECT_EQ(i + 1, c.lines) << "line " << i + 1;
            }
        }
        if (c.lastLine) {
            EXPECT_EQ(nonAscii, 1u);
            EXPECT_EQ(split.lines.back(), c.lastLine);
        } else {
            // With the 29 groups of the table this comes to 2 + 29 + 1 = 32 lines.
            EXPECT_EQ(nonAscii, 2u + std::size(kGroups) + 1u);  // two comments, the banners, the closing line
        }
    }
}

TEST(ScriptTemplates, CompileLinesFollowGroupTable) {
    Lines lines = TemplateLines(L"rc_Compile");
    ExpectSameLines(lines, ExpectedCompileLines());
    // The blanks that must survive: the blank echo and a few copy lines.
    size_t trailing = 0;
    for (auto& l : lines) trailing += EndsWith(l, L" ");
    // 28 blank echoes, one before each of the 29 groups except the first, and the 5 listed copy
    // lines make 33. An editor that trims line ends would bring this down to 0.
    EXPECT_EQ(trailing, 28u + kCopiesWithBlank.size());
}

// Fills the compile template for each version, walks it, and compares the commands left after
// expansion with a list built from the tables. This covers the branches and rewrites, which the
// line comparison cannot see.
TEST(ScriptTemplates, CompileRunPerVersion) {
    const Lines tmpl = TemplateLines(L"rc_Compile");
    const std::wstring suite = L"C:\\Dev Suite";
    for (const Version& v : kVersions) {
        SCOPED_TRACE(base::FromWide(v.name, CP_UTF8));
        const std::wstring ver = v.ver;
        const bool rs19 = ver == L"RS19";
        // The order of the values is that of the placeholders: suffix, version number, compiler,
        // suite folder, platform. No variables are given beforehand, so each one the script uses
        // has to be set by the script itself.
        Walk w = WalkScript(Fill(tmpl, {ver, v.verNum, v.compiler, suite, L"Win32"}, v), {});
        EXPECT_FALSE(w.unexpanded);

        // For xe2 this is w:\Library\RS16\Win32, for d7 w:\Library\D7.
        const std::wstring root = L"w:\\Library\\" + ver + (v.suffixNumber >= 16 ? L"\\Win32" : L"");
        // For d7 the DCU folder turns into the DCP folder, so its list below expects the same md
        // command twice.
        const std::wstring dcu = L"\"" + root + (v.suffixNumber == 7 ? L"\\DCP\"" : L"\\DCU\"");
        const std::wstring dcp = L"\"" + root + L"\\DCP\"", bpl = L"\"" + root + L"\\BPL\"";
        const std::wstring options = L"-$L+ -$D+ -$C+ -$Y+ -U" + dcu + L" -R" + dcu + L" -N0" + dcp + L" -NH" + dcp +
                                     L" -NO" + dcp + L" -NB" + dcp + L" -LE" + bpl + L" -LN" + dcp +
                                     L" -NSWinApi;System;System.Win;Vcl;Vcl.Imaging;Data;Data.Win;Bde;Xml;"
                                     L"Vcl.Shell;VclTee";
        Lines expected = {L"subst w: \"" + suite + L"\"", L"md " + dcu, L"md " + dcp, L"md " + bpl};
        for (const Group& g : kGroups) {
            // Becomes false at "?" for every version but RS19, and the rest of that group is then
            // not expected.
            bool built = true;
            for (const auto& p : Words(g.packages)) {
                if (p == L"?") built = rs19;
                if (p == L"?" || p == L"|" || !built) continue;
                std::wstring src = L"\"w:\\" + std::wstring(g.folder) + L"\\Sources\"";
                expected.push_back(L"\"" + std::wstring(v.compiler) + L"\" \"w:\\" + g.folder + L"\\Packages\\" + p +
                                   ver + L".dpk\" -B -U" + src + L" -R" + src + L" " + options);
            }
        }
        expected.push_back(L"xcopy /y /e \"w:\\cxVer.inc\" " + dcu);
        // Marks where the folder copies start. They are not in the list, so the indices agree only
        // up to here.
        size_t copyStart = expected.size();
        expected.push_back(L"subst w: /d");
        // The 26 dfm and 28 res copies are counted but not listed. This has to hold before the
        // loops below index the commands.
        ASSERT_EQ(w.commands.size(), expected.size() + 26 + 28);
        for (size_t i = 0; i < copyStart; ++i) EXPECT_EQ(w.commands[i], expected[i]) << "command " << i + 1;
        // Only the form of the 54 copies is checked, since CompileLinesFollowGroupTable already
        // compares their folders and order.
        for (size_t i = copyStart; i < copyStart + 54; ++i) {
            EXPECT_TRUE(StartsWith(w.commands[i], L"xcopy /y /e \"w:\\")) << "command " << i + 1;
            // Trimmed because five of these lines end in a blank.
            EXPECT_TRUE(EndsWith(base::Trim(w.commands[i]), L"\" " + dcu)) << "command " << i + 1;
        }
        EXPECT_EQ(w.commands.back(), L"subst w: /d");

        std::vector<int> markers;
        for (auto& e : w.echoes)
            if (StartsWith(e, L"Position:")) markers.push_back(std::stoi(e.substr(9)));
        // Shows that the jump also passed the echo: 18 appears for RS19 alone.
        EXPECT_EQ(markers, ExpectedCompileMarkers(rs19));
        EXPECT_EQ(w.echoes.back(), L"编译完成！感谢使用！--Kestrune");
    }
}

// Checks the table first, then the template against the table, then the positions. The numbers
// given here do not come from the table, so a row lost from table and template alike is still
// noticed.
TEST(ScriptTemplates, InstallLinesFollowPackageTable) {
    size_t dcl = 0, dx = 0;
    for (const Package& p : kPackages) {
        std::wstring name = p.name;
        dcl += StartsWith(name, L"dcl");
        dx += StartsWith(name, L"dx");
    }
    EXPECT_EQ(std::size(kPackages), 111u);
    EXPECT_EQ(dcl, 63u);
    // 63 + 48 = 111, so each package name begins with either dcl or dx.
    EXPECT_EQ(dx, 48u);

    Lines lines = TemplateLines(L"rc_Install");
    ExpectSameLines(lines, ExpectedInstallLines());
    ASSERT_EQ(lines.size(), 165u);
    // Progress lines where the layout puts them.
    const std::map<size_t, int> markers = {{24, 10}, {39, 20}, {54, 30}, {69, 40}, {84, 50}, {99, 60},
                                           {114, 70}, {132, 80}, {147, 90}, {164, 100}};
    size_t packages = 0, browsing = 0;
    for (size_t n = 1; n <= lines.size(); ++n) {
        const std::wstring& l = lines[n - 1];
        auto m = markers.find(n);
        // Compares two truth values, so a progress line at another place fails just as a missing
        // one does.
        EXPECT_EQ(StartsWith(l, L"echo Position:"), m != markers.end()) << "line " << n;
        if (m != markers.end()) {
            EXPECT_EQ(l, L"echo Position:" + std::to_wstring(m->second));
        }
        if (l.find(L"\\Known Packages\"") != std::wstring::npos) {
            ++packages;
            EXPECT_TRUE(n >= 10 && n <= 127) << "line " << n;
            EXPECT_TRUE(EndsWith(l, kSuffix + L"\"")) << "line " << n;
        }
        if (l.find(L"\"Browsing Path\"") != std::wstring::npos) {
            ++browsing;
            EXPECT_TRUE((n >= 135 && n <= 146) || (n >= 148 && n <= 163)) << "line " << n;
            EXPECT_TRUE(EndsWith(l, L"\\Sources\\")) << "line " << n << ": no closing quote";
        }
    }
    EXPECT_EQ(packages, 111u);
    EXPECT_EQ(browsing, 28u);
}

// Derives each uninstall line from the install line. A line added to one template therefore needs
// its counterpart at the matching place in the other.
TEST(ScriptTemplates, UnInstallMirrorsInstallLineForLine) {
    const Lines in = TemplateLines(L"rc_Install"), un = TemplateLines(L"rc_UnInstall");
    ASSERT_EQ(in.size(), 165u);
    ASSERT_EQ(un.size(), 165u);
    auto flagged = [](const std::wstring& line, const wchar_t* flag) {
        // substr(9) keeps the blank after the program name, so the flag fits in between: RegeditEx
        // "K" becomes RegeditEx -ud "K". Lines that are no registry calls come back unchanged.
        return StartsWith(line, L"RegeditEx ") ? L"RegeditEx " + std::wstring(flag) + line.substr(9) : line;
    };
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(un[i], in[i]) << "line " << i + 1;
    EXPECT_EQ(in[8], L"");
    EXPECT_EQ(un[8], L"");
    EXPECT_EQ(un[9], L"");
    // Packages and their progress lines one line further down, with the delete flag.
    for (size_t i = 9; i < 127; ++i) EXPECT_EQ(un[i + 1], flagged(in[i], L"-ud")) << "install line " << i + 1;
    EXPECT_EQ(in[127], L"");
    // The environment variable: the delete form, with the current folder as its ignored data.
    const std::wstring installData = L" %DevPath%", uninstallData = L" \"%cd%\"";
    ASSERT_TRUE(EndsWith(in[128], installData));
    ASSERT_TRUE(EndsWith(un[128], uninstallData));
    // The data is cut off on both sides, because only key, value name and flag have to correspond.
    EXPECT_EQ(un[128].substr(0, un[128].size() - uninstallData.size()),
              flagged(in[128].substr(0, in[128].size() - installData.size()), L"-ud"));
    for (size_t i = 129; i < 164; ++i) EXPECT_EQ(un[i], flagged(in[i], L"-uc")) << "line " << i + 1;
    EXPECT_EQ(un[164], L"echo 卸载完毕！。");
}

TEST(ScriptTemplates, PlaceholdersOnlyWhereListed) {
    using Where = std::map<wchar_t, std::set<size_t>>;
    // The lines with a library key: three for Search Path and the Browsing Path block. 132 and 147
    // are progress lines and hold no placeholder.
    std::set<size_t> library = {131, 133, 134};
    for (size_t n = 135; n <= 163; ++n)
        if (n != 147) library.insert(n);
    std::set<size_t> platform = library;
    // The three lines that set the output folders use the platform as well.
    platform.insert({6, 7, 8});
    // The same number means different things: %3 is the compiler and %4 the suite folder in the
    // compile template, while in the registry scripts %3 is the suite folder and %4 the platform.
    // Values must be passed in the order of the template they fill.
    const Where compile = {{L'1', {2}}, {L'2', {3}}, {L'3', {4}}, {L'4', {5}}, {L'5', {6, 7, 8}}};
    const Where registry = {{L'1', {2}}, {L'2', {3}}, {L'3', {4}}, {L'4', platform}};
    const std::pair<const wchar_t*, const Where*> cases[] = {
        {L"rc_Compile", &compile}, {L"rc_Install", &registry}, {L"rc_UnInstall", &registry}};
    for (auto& [resource, expected] : cases) {
        SCOPED_TRACE(base::FromWide(resource, CP_UTF8));
        Lines lines = TemplateLines(resource);
        Where found;
        for (size_t n = 1; n <= lines.size(); ++n) {
            const std::wstring& l = lines[n - 1];
            for (size_t p = l.find(L'%'); p != std::wstring::npos; p = l.find(L'%', p + 1))
                if (p + 1 < l.size() && iswdigit(l[p + 1])) found[l[p + 1]].insert(n);
        }
        // Comparing the whole map also catches a number that is not listed at all, such as a %6,
        // and a listed one on a wrong line.
        EXPECT_EQ(found, *expected);
    }
}

// What the registry edit tool receives from each line, once the template is
// filled for a version and cmd.exe has expanded the variables.
TEST(ScriptTemplates, RegistryCallsPerVersion) {
    // A version and a suite folder with the texts that must result from them. The folders are
    // written out in full, so the rewrites in Fill are checked against fixed values and not
    // against a second computation.
    struct Case {
        Version version;
        std::wstring suite;
        std::wstring bpl, dcp, dcu, library;
    };
    const std::wstring bds = L"HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\";
    // xe2 comes with a blank in the suite folder to try the quoting. d7 tries the rewrites: dcp
    // and dcu are the same folder, and the library key has no platform level.
    const Case cases[] = {
        {kVersions[2], L"C:\\My Suite", L"C:\\My Suite\\Library\\RS16\\Win32\\BPL",
         L"C:\\My Suite\\Library\\RS16\\Win32\\DCP", L"C:\\My Suite\\Library\\RS16\\Win32\\DCU",
         bds + L"9.0\\Library\\Win32"},
        {kVersions[0], L"C:\\Suite", L"C:\\Suite\\Library\\D7\\BPL", L"C:\\Suite\\Library\\D7\\DCP",
         L"C:\\Suite\\Library\\D7\\DCP", bds + L"7.0\\Library"},
    };
    // cmd.exe supplies %cd% by itself, but WalkScript knows only what it is given. The blank in
    // the path shows that the line quotes it.
    const std::wstring cd = L"C:\\users\\some user\\Temp";
    for (bool uninstall : {false, true}) {
        const Lines tmpl = TemplateLines(uninstall ? L"rc_UnInstall" : L"rc_Install");
        for (const Case& c : cases) {
            SCOPED_TRACE(base::FromWide(std::wstring(c.version.name) + (uninstall ? L" uninstall" : L" install"),
                                      CP_UTF8));
            const std::wstring ver = c.version.ver, key = bds + c.version.verNum;
            // Four values here against five for the compile template: the registry scripts take no
            // compiler.
            Walk w = WalkScript(Fill(tmpl, {ver, c.version.verNum, c.suite, L"Win32"}, c.version), {{L"cd", cd}});
            EXPECT_FALSE(w.unexpanded);

            std::vector<Lines> expected;
            // Adds one expected call. The flag goes right behind the program name and only for
            // uninstall, so one list of calls serves both scripts.
            auto call = [&](const wchar_t* flag, Lines args) {
                args.insert(args.begin(), L"RegeditEx");
                if (uninstall) args.insert(args.begin() + 1, flag);
                expected.push_back(args);
            };
            for (const Package& p : kPackages)
                call(L"-ud", {key + L"\\Known Packages", c.bpl + L"\\" + p.name + ver + L".bpl", Description(p)});
            // Uninstall carries the current folder in place of the suite folder, as it only has to
            // fill the place of the data.
            call(L"-ud", {key + L"\\Environment Variables", L"OrnDEV", uninstall ? cd : c.suite});
            call(L"-uc", {key + L"\\Environment Variables", L"Path", c.bpl});
            // BPL, DCP, DCU, in the order of the template. For d7 the last two calls are alike.
            for (auto& item : {c.bpl, c.dcp, c.dcu}) call(L"-uc", {c.library, L"Search Path", item});
            for (const wchar_t* f : fx::ResourceCopyFolders())
                call(L"-uc", {c.library, L"Browsing Path", L"$(OrnDev)\\" + std::wstring(f) + L"\\Sources\\"});

            // Checked first, because the loop reads both lists by the same index.
            ASSERT_EQ(w.commands.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(SplitLikeTheTool(w.commands[i]), expected[i]) << base::FromWide(w.commands[i], CP_UTF8);

            Lines echoes;
            for (int m = 10; m <= 100; m += 10) echoes.push_back(L"Position:" + std::to_wstring(m));
            echoes.push_back(uninstall ? L"卸载完毕！。" : L"安装完毕，享受吧！。");
            // All echo lines are compared, so the scripts may print nothing besides the ten
            // progress values and the closing text.
            EXPECT_EQ(w.echoes, echoes);
        }
    }
}
