#!/usr/bin/env python3
"""Writes Compile.bat, Install.bat and UnInstall.bat beside this file.

The .bat files are committed as the exact bytes the program embeds (code page
936, CR LF); this generator only exists so that a change to a table does not
mean hand-editing 473 lines. Run it, then run ScriptTemplates_test.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

# --- Compile ---------------------------------------------------------------

# (banner title, folder, package base names, marker); group 6 and 27 have
# their own layout below.
GROUPS = [
    ("ExpressCore Library", "ExpressCore Library", ["dxCore", "dcldxCore"], 3),
    ("ExpressGDI+ Library", "ExpressGDI+ Library", ["dxGDIPlus"], 6),
    ("XP Theme Manager", "XP Theme Manager", ["dxTheme"], 9),
    ("ExpressCommon Library", "ExpressCommon Library", ["dxComn"], 12),
    ("ExpressLibrary", "ExpressLibrary", ["cxLibrary", "dclcxLibrary"], 15),
    ("ExpressDataController", "ExpressDataController",
     ["cxData", "cxADOAdapters", "cxBDEAdapters", "cxIBXAdapters", "dxServerMode", "dxADOServerMode",
      "dxDBXServerMode", "dcldxServerMode", "dcldxADOServerMode", "dcldxDBXServerMode",
      "dxFireDACServerMode", "dcldxFireDACServerMode"], 18),
    ("ExpressEditors Library", "ExpressEditors Library", ["cxEditors", "dclcxEditors", "dclcxEditorFieldLink"], 21),
    ("ExpressMemData", "ExpressMemData", ["dxmds", "dcldxmds"], 24),
    ("ExpressExport Library", "ExpressExport Library", ["cxExport"], 27),
    ("ExpressBars", "ExpressBars",
     ["dxBar", "dxBarDBNav", "dxBarExtDBItems", "dxBarExtItems", "dxRibbon", "cxBarEditItem", "dcldxBar",
      "dcldxBarDBNav", "dcldxBarExtDBItems", "dcldxBarExtItems", "dcldxRibbon", "dclcxBarEditItem"], 24),
    ("ExpressDBTree Suite", "ExpressDBTree Suite", ["dxdbtr", "dxtrmd", "dcldxdbtr", "dcldxtrmd"], 27),
    ("ExpressPageControl", "ExpressPageControl",
     ["cxPageControl", "cxPageControldxBarPopupMenu", "dclcxPageControl", "dclcxPageControldxBarPopupMenu"], 30),
    ("ExpressBars Tab", "ExpressBars", ["dxTabbedMDI", "dcldxTabbedMDI"], 33),
    ("ExpressFlowChart", "ExpressFlowChart", ["dxFlowChart", "dcldxFlowChart"], 36),
    ("ExpressDocking Library", "ExpressDocking Library", ["dxDocking", "dcldxDocking"], 39),
    ("ExpressLayout Control", "ExpressLayout Control", ["dxLayoutControl", "dcldxLayoutControl"], 42),
    ("ExpressNavBar", "ExpressNavBar", ["dxNavBar", "dxNavBarAdvancedCustomizeForm", "dcldxNavBar"], 45),
    ("ExpressOrgChart", "ExpressOrgChart",
     ["dxOrgC", "dxDBOr", "dxOrgChartAdvancedCustomizeForm", "dcldxOrgC", "dcldxDBOr"], 48),
    ("ExpressQuantumGrid", "ExpressQuantumGrid", ["cxGrid", "dclcxGrid"], 51),
    ("ExpressPivotGrid", "ExpressPivotGrid",
     ["cxPivotGrid", "cxPivotGridChart", "cxPivotGridOLAP", "dclcxPivotGrid", "dclcxPivotGridChart",
      "dclcxPivotGridOLAP"], 54),
    ("ExpressQuantumTreeList", "ExpressQuantumTreeList",
     ["cxTreeList", "cxTreeListdxBarPopupMenu", "dclcxTreeList", "dclcxTreeListdxBarPopupMenu"], 57),
    ("ExpressScheduler", "ExpressScheduler",
     ["cxScheduler", "cxSchedulerGrid", "dclcxScheduler", "dclcxSchedulerGrid", "cxSchedulerTreeBrowser",
      "dclcxSchedulerTreeBrowser"], 60),
    ("ExpressSkins Library", "ExpressSkins Library",
     ["dxSkinsCore", "dxSkinBlack", "dxSkinBlue", "dxSkinBlueprint", "dxSkinCaramel", "dxSkinCoffee",
      "dxSkinDarkRoom", "dxSkinDarkSide", "dxSkinDevExpressDarkStyle", "dxSkinDevExpressStyle", "dxSkinFoggy",
      "dxSkinGlassOceans", "dxSkinHighContrast", "dxSkiniMaginary", "dxSkinLilian", "dxSkinLiquidSky",
      "dxSkinLondonLiquidSky", "dxSkinMcSkin", "dxSkinMoneyTwins", "dxSkinOffice2007Black",
      "dxSkinOffice2007Blue", "dxSkinOffice2007Green", "dxSkinOffice2007Pink", "dxSkinOffice2007Silver",
      "dxSkinPumpkin", "dxSkinscxPCPainter", "dxSkinscxSchedulerPainter", "dxSkinsdxBarPainter",
      "dxSkinsdxBarSkinnedCustomizationForm", "dxSkinsdxDLPainter", "dxSkinsdxNavBarPainter",
      "dxSkinsdxRibbonPainter", "dxSkinSeven", "dxSkinSevenClassic", "dxSkinSharp", "dxSkinSharpPlus",
      "dxSkinSilver", "dxSkinSpringTime", "dxSkinStardust", "dxSkinVS2010", "dxSkinTheAsphaltWorld",
      "dxSkinSummer2008", "dxSkinValentine", "dxSkinXmas2008Blue", "dcldxSkinsCore", "dcldxSkinsDesignHelper",
      "dcldxSkinscxPCPainter", "dcldxSkinscxSchedulerPainter", "dcldxSkinsdxBarsPainters",
      "dcldxSkinsdxNavBarPainter", "dxSkinOffice2010Black", "dxSkinOffice2010Blue", "dxSkinOffice2010Silver",
      "dxSkinOffice2013White", "dcldxSkinscxEditorsHelper", "dcldxSkinsdxRibbonPainters", "dxSkinWhiteprint"],
     63),
    ("ExpressSpellChecker", "ExpressSpellChecker", ["dxSpellChecker", "dcldxSpellChecker"], 66),
    ("ExpressSpreadSheet", "ExpressSpreadSheet", ["cxSpreadSheet", "dclcxSpreadSheet"], 69),
    ("ExpressVerticalGrid", "ExpressVerticalGrid", ["cxVerticalGrid", "dclcxVerticalGrid"], 72),
    ("ExpressPrinting System", "ExpressPrinting System",
     ["dxPSCore", "dxPSLnks", "dxPScxCommon", "dxPScxExtCommon", "dxPSdxLCLnk", "dxPScxGridLnk", "dxPScxPCProd",
      "dxPScxPivotGridLnk", "dxPScxSchedulerLnk", "dxPScxSSLnk", "dxPScxTLLnk", "dxPScxVGridLnk", "dxPSTeeChart",
      "dxPSDBTeeChart", "dxPSdxOCLnk", "dxPSdxDBOCLnk", "dxPSdxDBTVLnk", "dxPSdxFCLnk", "dxPsPrVwAdv",
      "dxPSPrVwRibbon", "dcldxPSCore", "dcldxPSLnks", "dcldxPScxCommon", "dcldxPScxExtCommon", "dcldxPScxGridLnk",
      "dcldxPScxPivotGridLnk", "dcldxPScxSchedulerLnk", "dcldxPScxSSLnk", "dcldxPScxTLLnk", "dcldxPScxVGridLnk",
      "dcldxPSTeeChart", "dcldxPSDBTeeChart", "dcldxPSdxOCLnk", "dcldxPSdxDBOCLnk", "dcldxPSdxDBTVLnk",
      "dcldxPSdxFCLnk", "dcldxPsPrVwAdv", "dcldxPSPrVwRibbon", "dcldxPSdxLCLnk", "dcldxPScxGridLnk",
      "dcldxPSTeeChart", "dcldxPSDBTeeChart", "dcldxPSdxLCLnk", "dcldxPScxGridLnk"], 75),
    ("ExpressTile Control", "ExpressTile Control", ["dxTileControl", "dcldxTileControl"], 78),
    ("ExpressWizard Control", "ExpressWizard Control", ["dxWizardControl", "dcldxWizardControl"], 81),
]

DFM_FOLDERS = [
    "ExpressBars", "ExpressCommon Library", "ExpressCore Library", "ExpressDataController", "ExpressDBTree Suite",
    "ExpressDocking Library", "ExpressEditors Library", "ExpressExport Library", "ExpressFlowChart",
    "ExpressGDI+ Library", "ExpressLayout Control", "ExpressLibrary", "ExpressMemData", 84,
    "ExpressNavBar", "ExpressOrgChart", "ExpressPageControl", "ExpressPivotGrid", "ExpressPrinting System",
    "ExpressQuantumGrid", "ExpressQuantumTreeList", "ExpressScheduler", "ExpressSkins Library",
    "ExpressSpellChecker", "ExpressSpreadSheet", "ExpressVerticalGrid", "XP Theme Manager", 87,
]
RES_FOLDERS = [
    "ExpressBars", "ExpressCommon Library", "ExpressCore Library", "ExpressDataController", "ExpressDBTree Suite",
    "ExpressDocking Library", "ExpressEditors Library", "ExpressExport Library", "ExpressFlowChart",
    "ExpressGDI+ Library", "ExpressLayout Control", 90,
    "ExpressLibrary", "ExpressMemData", "ExpressNavBar", "ExpressOrgChart", "ExpressPageControl", "ExpressPivotGrid",
    "ExpressPrinting System", "ExpressQuantumGrid", "ExpressQuantumTreeList", "ExpressScheduler",
    "ExpressSkins Library", "ExpressSpellChecker", "ExpressSpreadSheet", "ExpressVerticalGrid", "XP Theme Manager",
    "ExpressTile Control", "ExpressWizard Control",
]
# Copy lines that carry a trailing blank (harmless to xcopy).
TRAILING_BLANK = {("dfm", "ExpressGDI+ Library"), ("dfm", "ExpressMemData"), ("dfm", "XP Theme Manager"),
                  ("res", "ExpressLayout Control"), ("res", "ExpressWizard Control")}

COMPILE_HEADER = [
    "@echo off",
    "Set Ver=%1",
    "Set VerNum=%2",
    'set dcc32="%3"',
    'subst w: "%4"',
    'set SearchPath="w:\\Library\\%Ver%\\%5\\DCU"',
    'set LibOutPath="w:\\Library\\%Ver%\\%5\\DCP"',
    'set BplOutPath="w:\\Library\\%Ver%\\%5\\BPL"',
    "md %SearchPath%",
    "md %LibOutPath%",
    "md %BplOutPath%",
    "rem 以下内容请勿修改！",
    "rem -$L+表示添加Local symbols，-$D+表示添加Debug information，这两项的目的是使Browsing path生效",
    "set CompilerOptions=-$L+ -$D+ -$C+ -$Y+ -U%SearchPath% -R%SearchPath% -N0%LibOutPath% -NH%LibOutPath% "
    "-NO%LibOutPath% -NB%LibOutPath% -LE%BplOutPath% -LN%LibOutPath% "
    "-NSWinApi;System;System.Win;Vcl;Vcl.Imaging;Data;Data.Win;Bde;Xml;Vcl.Shell;VclTee",
]
EQUALS = "echo " + "=" * 50


def dcc(folder, base):
    return (f'%dcc32% "w:\\{folder}\\Packages\\{base}%Ver%.dpk" -B -U"w:\\{folder}\\Sources" '
            f'-R"w:\\{folder}\\Sources" %CompilerOptions%')


def compile_lines():
    out = COMPILE_HEADER + [""]
    for n, (title, folder, packages, marker) in enumerate(GROUPS, 1):
        if n > 1:
            out.append("")
        if n == 7:
            out.append(":SkipDataFireDac")
        if n > 1:
            out += ["echo/", "echo\\ "]
        out += [EQUALS, "echo" + " " * 13 + "编译" + title, EQUALS]
        if n == 6:
            out += [dcc(folder, p) for p in packages[:10]]
            out += ["", "if %Ver%==RS19 goto DataFireDac", "goto SkipDataFireDac", ":DataFireDac"]
            out += [dcc(folder, p) for p in packages[10:]]
        elif n == 27:
            out += [dcc(folder, p) for p in packages[:-2]] + [""] + [dcc(folder, p) for p in packages[-2:]]
        else:
            out += [dcc(folder, p) for p in packages]
        out.append(f"echo Position:{marker}")
    out += ["", 'xcopy /y /e "w:\\cxVer.inc" %SearchPath%']
    for kind, folders in (("dfm", DFM_FOLDERS), ("res", RES_FOLDERS)):
        for f in folders:
            if isinstance(f, int):
                out.append(f"echo Position:{f}")
            else:
                blank = " " if (kind, f) in TRAILING_BLANK else ""
                out.append(f'xcopy /y /e "w:\\{f}\\Sources\\*.{kind}" %SearchPath%{blank}')
    out += ["subst w: /d", "echo Position:100", "echo 编译完成！感谢使用！--Kestrune"]
    return out


# --- Install and uninstall -------------------------------------------------

SKIN_NAME_FIX = {"DarkRoom": "Darkroom", "SpringTime": "Springtime"}

# (package, description before " by Developer Express Inc."), in script
# order; None marks a progress line. Skin descriptions are derived.
PACKAGES = [
    ("dclcxLibrary", "Express Cross Platform Library"),
    ("dcldxCore", "ExpressCoreLibrary"),
    ("dclcxBarEditItem", "ExpressBars Edit Items for ExpressEditors"),
    ("dclcxEditors", "ExpressEditors Library"),
    ("dclcxEditorFieldLink", "ExpressEditors FieldLink"),
    ("dclcxPageControl", "ExpressPageControl"),
    ("dcldxServerMode", "ExpressDataController Server Mode"),
    ("dclcxPageControldxBarPopupMenu", "ExpressPageControl ExpressBars Popup Menu"),
    ("dclcxPivotGrid", "ExpressPivotGrid"),
    ("dclcxPivotGridOLAP", "ExpressPivotGrid OLAP Data Source"),
    ("dclcxSchedulerGrid", "ExpressScheduler Grid View"),
    ("dclcxScheduler", "ExpressScheduler"),
    ("dclcxSchedulerTreeBrowser", "ExpressScheduler Tree Browser"),
    ("dclcxSpreadSheet", "ExpressSpreadSheet"),
    (None, 10),
    ("dclcxTreeListdxBarPopupMenu", "ExpressQuantumTreeList ExpressBars Popup Menu"),
    ("dclcxTreeList", "ExpressQuantumTreeList"),
    ("dclcxVerticalGrid", "ExpressVerticalGrid"),
    ("dcldxADOServerMode", "ADO Data Source for ExpressDataController Server Mode"),
    ("dcldxBarDBNav", "ExpressBars DB Navigator"),
    ("dcldxBar", "ExpressBars"),
    ("dcldxBarExtDBItems", "ExpressBars Extended DB Items"),
    ("dcldxBarExtItems", "ExpressBars Extended Items"),
    ("dcldxDBOr", "ExpressDBOrgChart"),
    ("dcldxorgc", "ExpressOrgChart"),
    ("dcldxdbtr", "ExpressDBTree Suite"),
    ("dcldxDBXServerMode", "dbExpress Data Source for ExpressDataController Server Mode"),
    ("dcldxDocking", "ExpressDocking Library"),
    ("dcldxFlowChart", "ExpressFlowChart"),
    (None, 20),
    ("dcldxLayoutControl", "ExpressLayout Control"),
    ("dcldxmds", "ExpressMemData"),
    ("dcldxNavBar", "ExpressNavBar"),
    ("dcldxPSCore", "ExpressPrinting System"),
    ("dcldxPScxCommon", "ExpressPrinting System ReportLinks for ExpressEditors"),
    ("dcldxPScxExtCommon", "ExpressPrinting System ReportLinks for Extended ExpressEditors"),
    ("dcldxPScxGridLnk", "ExpressPrinting System ReportLink for ExpressQuantumGrid"),
    ("dcldxPSdxLCLnk", "ExpressPrinting System ReportLink for ExpressLayoutControl"),
    ("dcldxPScxPivotGridLnk", "ExpressPrinting System ReportLink for ExpressPivotGrid"),
    ("dcldxPScxSchedulerLnk", "ExpressPrinting System ReportLink for ExpressScheduler"),
    ("dcldxPScxSSLnk", "ExpressPrinting System ReportLink for ExpressSpreadSheet"),
    ("dcldxPScxTLLnk", "ExpressPrinting System ReportLink for ExpressQuantumTreeList"),
    ("dcldxPScxVGridLnk", "ExpressPrinting System ReportLink for ExpressVerticalGrid"),
    ("dcldxPSdxDBOCLnk", "ExpressPrinting System ReportLinks for ExpressDBOrgChart"),
    (None, 30),
    ("dcldxPSdxDBTVLnk", "ExpressPrinting System ReportLink for ExpressDBTreeView"),
    ("dcldxPSdxFCLnk", "ExpressPrinting System ReportLink for ExpressFlowChart"),
    ("dcldxPSdxOCLnk", "ExpressPrinting System ReportLinks for ExpressOrgChart"),
    ("dcldxPSLnks", "ExpressPrinting System ReportLinks (Standard)"),
    ("dcldxPsPrVwAdv", "ExpressPrinting System Advanced Preview Window"),
    ("dcldxPSPrVwRibbon", "ExpressPrinting System Ribbon Preview Window"),
    ("dcldxRibbon", "ExpressBars Ribbon"),
    ("dcldxSkinsCore", "ExpressSkins Library"),
    ("dcldxSkinscxEditorsHelper", "ExpressSkins Library Uses Clause Auto Fill Helper for ExpressEditors"),
    ("dcldxSkinsDesignHelper", "ExpressSkins Library Uses Clause Auto Fill Helper"),
    ("dcldxSkinscxPCPainter", "ExpressSkins Library Uses Clause Auto Fill Helper for PageControl Painter"),
    ("dxSkinscxPCPainter", "ExpressSkins Library Painter for PageControl"),
    ("dcldxSkinscxSchedulerPainter", "ExpressSkins Library Uses Clause Auto Fill Helper for Scheduler Painter"),
    ("dxSkinscxSchedulerPainter", "ExpressSkins Library Painter for Scheduler"),
    (None, 40),
    ("dcldxSkinsdxBarsPainters", "ExpressSkins Library Uses Clause Auto Fill Helper for Bars Painters"),
    ("dxSkinsdxDLPainter", "ExpressSkins Library Painter for Docking Library"),
    ("dxSkinsdxBarPainter", "ExpressSkins Library Painter for Bars"),
    ("dcldxSkinsdxNavBarPainter", "ExpressSkins Library Uses Clause Auto Fill Helper for NavBar Painter"),
    ("dxSkinsdxNavBarPainter", "ExpressSkins Library Painter for NavBar"),
    ("dcldxSkinsdxRibbonPainters", "ExpressSkins Library Uses Clause Auto Fill Helper for Ribbon Painters"),
    ("dxSkinsdxRibbonPainter", "ExpressSkins Library Painter for Ribbon"),
    ("dcldxSpellChecker", "ExpressSpellChecker 2"),
    ("dcldxTabbedMDI", "ExpressBars Tabbed MDI"),
    ("dcldxtrmd", "ExpressDBTree Suite Tree MemData"),
    ("dxPScxPCProd", "ExpressPrinting System ContainerProducer for ExpressPageControl"),
    ("dxSkinBlack", None), ("dxSkinBlueprint", None), ("dxSkinBlue", None),
    (None, 50),
    ("dxSkinCaramel", None), ("dxSkinCoffee", None), ("dxSkinDarkRoom", None), ("dxSkinDarkSide", None),
    ("dxSkinDevExpressDarkStyle", None), ("dxSkinDevExpressStyle", None), ("dxSkinFoggy", None),
    ("dxSkinGlassOceans", None), ("dxSkinHighContrast", None), ("dxSkiniMaginary", None), ("dxSkinLilian", None),
    ("dxSkinLiquidSky", None), ("dxSkinLondonLiquidSky", None), ("dxSkinMcSkin", None),
    (None, 60),
    ("dxSkinMoneyTwins", None), ("dxSkinOffice2007Black", None), ("dxSkinOffice2007Blue", None),
    ("dxSkinOffice2007Green", None), ("dxSkinOffice2007Pink", None), ("dxSkinOffice2007Silver", None),
    ("dxSkinOffice2010Black", None), ("dxSkinOffice2010Blue", None), ("dxSkinOffice2010Silver", None),
    ("dxSkinOffice2013White", None), ("dxSkinPumpkin", None), ("dxSkinSevenClassic", None), ("dxSkinSeven", None),
    ("dxSkinSharpPlus", None),
    (None, 70),
    ("dxSkinSharp", None), ("dxSkinSilver", None), ("dxSkinSpringTime", None), ("dxSkinStardust", None),
    ("dxSkinSummer2008", None), ("dxSkinTheAsphaltWorld", None), ("dxSkinValentine", None), ("dxSkinVS2010", None),
    ("dxSkinWhiteprint", None), ("dxSkinXmas2008Blue", None),
    ("dcldxTileControl", "ExpressTile Control"),
    ("dcldxWizardControl", "ExpressWizard Control"),
    ("dclcxGrid", "ExpressQuantumGrid"),
]

BROWSING_FOLDERS = [
    "ExpressBars", "ExpressCommon Library", "ExpressCore Library", "ExpressDataController", "ExpressDBTree Suite",
    "ExpressDocking Library", "ExpressEditors Library", "ExpressExport Library", "ExpressFlowChart",
    "ExpressGDI+ Library", "ExpressLayout Control", "ExpressLibrary", 90,
    "ExpressMemData", "ExpressNavBar", "ExpressOrgChart", "ExpressPageControl", "ExpressPivotGrid",
    "ExpressPrinting System", "ExpressQuantumGrid", "ExpressQuantumTreeList", "ExpressScheduler",
    "ExpressSkins Library", "ExpressSpellChecker", "ExpressSpreadSheet", "ExpressVerticalGrid", "XP Theme Manager",
    "ExpressTile Control", "ExpressWizard Control",
]

BDS_KEY = "HKEY_CURRENT_USER\\Software\\Embarcadero\\BDS\\%VerNum%"
KNOWN = f'"{BDS_KEY}\\Known Packages"'
ENV = f'"{BDS_KEY}\\Environment Variables"'
LIB = f'"{BDS_KEY}\\Library\\%4"'


def description(package, text):
    if text is None:
        skin = package[len("dxSkin"):]
        text = f"ExpressSkins - {SKIN_NAME_FIX.get(skin, skin)} Skin"
    return text + " by Developer Express Inc."


def registry_lines(uninstall):
    def cmd(flag):
        return f"RegeditEx -{flag}" if uninstall else "RegeditEx"

    out = ["@echo off", "Set Ver=%1", "Set VerNum=%2", 'Set DevPath="%3"', "",
           'set SearchPath="%DevPath%\\Library\\%Ver%\\%4\\DCU"',
           'set LibOutPath="%DevPath%\\Library\\%Ver%\\%4\\DCP"',
           'set BplOutPath="%DevPath%\\Library\\%Ver%\\%4\\BPL"', ""]
    if uninstall:
        out.append("")
    for package, text in PACKAGES:
        if package is None:
            out.append(f"echo Position:{text}")
        else:
            out.append(f'{cmd("ud")} {KNOWN} "%BplOutPath%\\{package}%Ver%.bpl" "{description(package, text)}"')
    if uninstall:
        # The delete form ignores the data argument.
        out.append(f'{cmd("ud")} {ENV} "OrnDEV" "%cd%"')
    else:
        # DevPath carries its own quotes: left bare, the folder reaches the
        # tool as one argument even when it holds a blank.
        out += ["", f'{cmd("ud")} {ENV} "OrnDEV" %DevPath%']
    out.append(f'{cmd("uc")} {ENV} "Path" "%BplOutPath%"')
    out.append(f'{cmd("uc")} {LIB} "Search Path" "%BplOutPath%"')
    out.append("echo Position:80")
    out.append(f'{cmd("uc")} {LIB} "Search Path" "%LibOutPath%"')
    out.append(f'{cmd("uc")} {LIB} "Search Path" "%SearchPath%"')
    for f in BROWSING_FOLDERS:
        if isinstance(f, int):
            out.append(f"echo Position:{f}")
        else:
            out.append(f'{cmd("uc")} {LIB} "Browsing Path" "$(OrnDev)\\{f}\\Sources\\')
    out.append("echo Position:100")
    out.append("echo 卸载完毕！。" if uninstall else "echo 安装完毕，享受吧！。")
    return out


def write(name, lines, final_crlf, count):
    assert len(lines) == count, (name, len(lines))
    text = "\r\n".join(lines) + ("\r\n" if final_crlf else "")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(text.encode("gbk"))


write("Compile.bat", compile_lines(), True, 473)
write("Install.bat", registry_lines(False), False, 165)
write("UnInstall.bat", registry_lines(True), False, 165)
