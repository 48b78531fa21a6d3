@echo off
Set Ver=%1
Set VerNum=%2
set dcc32="%3"
subst w: "%4"
set SearchPath="w:\Library\%Ver%\%5\DCU"
set LibOutPath="w:\Library\%Ver%\%5\DCP"
set BplOutPath="w:\Library\%Ver%\%5\BPL"
md %SearchPath%
md %LibOutPath%
md %BplOutPath%
rem “‘œ¬ƒ⁄»›«ÎŒ–ﬁ∏ƒ£°
rem -$L+±Ì æÃÌº”Local symbols£¨-$D+±Ì æÃÌº”Debug information£¨’‚¡ΩœÓµƒƒøµƒ « πBrowsing path…˙–ß
set CompilerOptions=-$L+ -$D+ -$C+ -$Y+ -U%SearchPath% -R%SearchPath% -N0%LibOutPath% -NH%LibOutPath% -NO%LibOutPath% -NB%LibOutPath% -LE%BplOutPath% -LN%LibOutPath% -NSWinApi;System;System.Win;Vcl;Vcl.Imaging;Data;Data.Win;Bde;Xml;Vcl.Shell;VclTee

echo ==================================================
echo             ±‡“ÎExpressCore Library
echo ==================================================
%dcc32% "w:\ExpressCore Library\Packages\dxCore%Ver%.dpk" -B -U"w:\ExpressCore Library\Sources" -R"w:\ExpressCore Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressCore Library\Packages\dcldxCore%Ver%.dpk" -B -U"w:\ExpressCore Library\Sources" -R"w:\ExpressCore Library\Sources" %CompilerOptions%
echo Position:3

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressGDI+ Library
echo ==================================================
%dcc32% "w:\ExpressGDI+ Library\Packages\dxGDIPlus%Ver%.dpk" -B -U"w:\ExpressGDI+ Library\Sources" -R"w:\ExpressGDI+ Library\Sources" %CompilerOptions%
echo Position:6

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎXP Theme Manager
echo ==================================================
%dcc32% "w:\XP Theme Manager\Packages\dxTheme%Ver%.dpk" -B -U"w:\XP Theme Manager\Sources" -R"w:\XP Theme Manager\Sources" %CompilerOptions%
echo Position:9

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressCommon Library
echo ==================================================
%dcc32% "w:\ExpressCommon Library\Packages\dxComn%Ver%.dpk" -B -U"w:\ExpressCommon Library\Sources" -R"w:\ExpressCommon Library\Sources" %CompilerOptions%
echo Position:12

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressLibrary
echo ==================================================
%dcc32% "w:\ExpressLibrary\Packages\cxLibrary%Ver%.dpk" -B -U"w:\ExpressLibrary\Sources" -R"w:\ExpressLibrary\Sources" %CompilerOptions%
%dcc32% "w:\ExpressLibrary\Packages\dclcxLibrary%Ver%.dpk" -B -U"w:\ExpressLibrary\Sources" -R"w:\ExpressLibrary\Sources" %CompilerOptions%
echo Position:15

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressDataController
echo ==================================================
%dcc32% "w:\ExpressDataController\Packages\cxData%Ver%.dpk" -B -U"w:\ExpressDataController\Sources" -R"w:\ExpressDataController\Sources" %CompilerOptions%
%dcc32% "w:\ExpressDataController\Packages\cxADOAdapters%Ver%.dpk" -B -U"w:\ExpressDataController\Sources" -R"w:\ExpressDataController\Sources" %CompilerOptions%
%dcc32% "w:\ExpressDataController\Packages\cxBDEAdapters%Ver%.dpk" -B -U"w:\ExpressDataController\Sources" -R"w:\ExpressDataController\Sources" %CompilerOptions%
%dcc32% "w:\ExpressDataController\Packages\cxIBXAdapters%Ver%.dpk" -B -U"w:\ExpressDataController\Sources" -R"w:\ExpressDataController\Sources" %CompilerOptions%
%dcc32% "w:\ExpressDataController\Packages\dxServerMode%Ver%.dpk" -B -U"w:\ExpressDataController\Sources" -R"w:\ExpressDataController\Sources" %CompilerOptions%
%dcc32% "w:\ExpressDataController\Packages\dxADOServerMode%Ver%.dpk" -B -U"w:\ExpressDataController\Sources" -R"w:\ExpressDataController\Sources" %CompilerOptions%
%dcc32% "w:\ExpressDataController\Packages\dxDBXServerMode%Ver%.dpk" -B -U"w:\ExpressDataController\Sources" -R"w:\ExpressDataController\Sources" %CompilerOptions%
%dcc32% "w:\ExpressDataController\Packages\dcldxServerMode%Ver%.dpk" -B -U"w:\ExpressDataController\Sources" -R"w:\ExpressDataController\Sources" %CompilerOptions%
%dcc32% "w:\ExpressDataController\Packages\dcldxADOServerMode%Ver%.dpk" -B -U"w:\ExpressDataController\Sources" -R"w:\ExpressDataController\Sources" %CompilerOptions%
%dcc32% "w:\ExpressDataController\Packages\dcldxDBXServerMode%Ver%.dpk" -B -U"w:\ExpressDataController\Sources" -R"w:\ExpressDataController\Sources" %CompilerOptions%

if %Ver%==RS19 goto DataFireDac
goto SkipDataFireDac
:DataFireDac
%dcc32% "w:\ExpressDataController\Packages\dxFireDACServerMode%Ver%.dpk" -B -U"w:\ExpressDataController\Sources" -R"w:\ExpressDataController\Sources" %CompilerOptions%
%dcc32% "w:\ExpressDataController\Packages\dcldxFireDACServerMode%Ver%.dpk" -B -U"w:\ExpressDataController\Sources" -R"w:\ExpressDataController\Sources" %CompilerOptions%
echo Position:18

:SkipDataFireDac
echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressEditors Library
echo ==================================================
%dcc32% "w:\ExpressEditors Library\Packages\cxEditors%Ver%.dpk" -B -U"w:\ExpressEditors Library\Sources" -R"w:\ExpressEditors Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressEditors Library\Packages\dclcxEditors%Ver%.dpk" -B -U"w:\ExpressEditors Library\Sources" -R"w:\ExpressEditors Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressEditors Library\Packages\dclcxEditorFieldLink%Ver%.dpk" -B -U"w:\ExpressEditors Library\Sources" -R"w:\ExpressEditors Library\Sources" %CompilerOptions%
echo Position:21

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressMemData
echo ==================================================
%dcc32% "w:\ExpressMemData\Packages\dxmds%Ver%.dpk" -B -U"w:\ExpressMemData\Sources" -R"w:\ExpressMemData\Sources" %CompilerOptions%
%dcc32% "w:\ExpressMemData\Packages\dcldxmds%Ver%.dpk" -B -U"w:\ExpressMemData\Sources" -R"w:\ExpressMemData\Sources" %CompilerOptions%
echo Position:24

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressExport Library
echo ==================================================
%dcc32% "w:\ExpressExport Library\Packages\cxExport%Ver%.dpk" -B -U"w:\ExpressExport Library\Sources" -R"w:\ExpressExport Library\Sources" %CompilerOptions%
echo Position:27

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressBars
echo ==================================================
%dcc32% "w:\ExpressBars\Packages\dxBar%Ver%.dpk" -B -U"w:\ExpressBars\Sources" -R"w:\ExpressBars\Sources" %CompilerOptions%
%dcc32% "w:\ExpressBars\Packages\dxBarDBNav%Ver%.dpk" -B -U"w:\ExpressBars\Sources" -R"w:\ExpressBars\Sources" %CompilerOptions%
%dcc32% "w:\ExpressBars\Packages\dxBarExtDBItems%Ver%.dpk" -B -U"w:\ExpressBars\Sources" -R"w:\ExpressBars\Sources" %CompilerOptions%
%dcc32% "w:\ExpressBars\Packages\dxBarExtItems%Ver%.dpk" -B -U"w:\ExpressBars\Sources" -R"w:\ExpressBars\Sources" %CompilerOptions%
%dcc32% "w:\ExpressBars\Packages\dxRibbon%Ver%.dpk" -B -U"w:\ExpressBars\Sources" -R"w:\ExpressBars\Sources" %CompilerOptions%
%dcc32% "w:\ExpressBars\Packages\cxBarEditItem%Ver%.dpk" -B -U"w:\ExpressBars\Sources" -R"w:\ExpressBars\Sources" %CompilerOptions%
%dcc32% "w:\ExpressBars\Packages\dcldxBar%Ver%.dpk" -B -U"w:\ExpressBars\Sources" -R"w:\ExpressBars\Sources" %CompilerOptions%
%dcc32% "w:\ExpressBars\Packages\dcldxBarDBNav%Ver%.dpk" -B -U"w:\ExpressBars\Sources" -R"w:\ExpressBars\Sources" %CompilerOptions%
%dcc32% "w:\ExpressBars\Packages\dcldxBarExtDBItems%Ver%.dpk" -B -U"w:\ExpressBars\Sources" -R"w:\ExpressBars\Sources" %CompilerOptions%
%dcc32% "w:\ExpressBars\Packages\dcldxBarExtItems%Ver%.dpk" -B -U"w:\ExpressBars\Sources" -R"w:\ExpressBars\Sources" %CompilerOptions%
%dcc32% "w:\ExpressBars\Packages\dcldxRibbon%Ver%.dpk" -B -U"w:\ExpressBars\Sources" -R"w:\ExpressBars\Sources" %CompilerOptions%
%dcc32% "w:\ExpressBars\Packages\dclcxBarEditItem%Ver%.dpk" -B -U"w:\ExpressBars\Sources" -R"w:\ExpressBars\Sources" %CompilerOptions%
echo Position:24

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressDBTree Suite
echo ==================================================
%dcc32% "w:\ExpressDBTree Suite\Packages\dxdbtr%Ver%.dpk" -B -U"w:\ExpressDBTree Suite\Sources" -R"w:\ExpressDBTree Suite\Sources" %CompilerOptions%
%dcc32% "w:\ExpressDBTree Suite\Packages\dxtrmd%Ver%.dpk" -B -U"w:\ExpressDBTree Suite\Sources" -R"w:\ExpressDBTree Suite\Sources" %CompilerOptions%
%dcc32% "w:\ExpressDBTree Suite\Packages\dcldxdbtr%Ver%.dpk" -B -U"w:\ExpressDBTree Suite\Sources" -R"w:\ExpressDBTree Suite\Sources" %CompilerOptions%
%dcc32% "w:\ExpressDBTree Suite\Packages\dcldxtrmd%Ver%.dpk" -B -U"w:\ExpressDBTree Suite\Sources" -R"w:\ExpressDBTree Suite\Sources" %CompilerOptions%
echo Position:27

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressPageControl
echo ==================================================
%dcc32% "w:\ExpressPageControl\Packages\cxPageControl%Ver%.dpk" -B -U"w:\ExpressPageControl\Sources" -R"w:\ExpressPageControl\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPageControl\Packages\cxPageControldxBarPopupMenu%Ver%.dpk" -B -U"w:\ExpressPageControl\Sources" -R"w:\ExpressPageControl\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPageControl\Packages\dclcxPageControl%Ver%.dpk" -B -U"w:\ExpressPageControl\Sources" -R"w:\ExpressPageControl\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPageControl\Packages\dclcxPageControldxBarPopupMenu%Ver%.dpk" -B -U"w:\ExpressPageControl\Sources" -R"w:\ExpressPageControl\Sources" %CompilerOptions%
echo Position:30

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressBars Tab
echo ==================================================
%dcc32% "w:\ExpressBars\Packages\dxTabbedMDI%Ver%.dpk" -B -U"w:\ExpressBars\Sources" -R"w:\ExpressBars\Sources" %CompilerOptions%
%dcc32% "w:\ExpressBars\Packages\dcldxTabbedMDI%Ver%.dpk" -B -U"w:\ExpressBars\Sources" -R"w:\ExpressBars\Sources" %CompilerOptions%
echo Position:33

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressFlowChart
echo ==================================================
%dcc32% "w:\ExpressFlowChart\Packages\dxFlowChart%Ver%.dpk" -B -U"w:\ExpressFlowChart\Sources" -R"w:\ExpressFlowChart\Sources" %CompilerOptions%
%dcc32% "w:\ExpressFlowChart\Packages\dcldxFlowChart%Ver%.dpk" -B -U"w:\ExpressFlowChart\Sources" -R"w:\ExpressFlowChart\Sources" %CompilerOptions%
echo Position:36

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressDocking Library
echo ==================================================
%dcc32% "w:\ExpressDocking Library\Packages\dxDocking%Ver%.dpk" -B -U"w:\ExpressDocking Library\Sources" -R"w:\ExpressDocking Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressDocking Library\Packages\dcldxDocking%Ver%.dpk" -B -U"w:\ExpressDocking Library\Sources" -R"w:\ExpressDocking Library\Sources" %CompilerOptions%
echo Position:39

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressLayout Control
echo ==================================================
%dcc32% "w:\ExpressLayout Control\Packages\dxLayoutControl%Ver%.dpk" -B -U"w:\ExpressLayout Control\Sources" -R"w:\ExpressLayout Control\Sources" %CompilerOptions%
%dcc32% "w:\ExpressLayout Control\Packages\dcldxLayoutControl%Ver%.dpk" -B -U"w:\ExpressLayout Control\Sources" -R"w:\ExpressLayout Control\Sources" %CompilerOptions%
echo Position:42

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressNavBar
echo ==================================================
%dcc32% "w:\ExpressNavBar\Packages\dxNavBar%Ver%.dpk" -B -U"w:\ExpressNavBar\Sources" -R"w:\ExpressNavBar\Sources" %CompilerOptions%
%dcc32% "w:\ExpressNavBar\Packages\dxNavBarAdvancedCustomizeForm%Ver%.dpk" -B -U"w:\ExpressNavBar\Sources" -R"w:\ExpressNavBar\Sources" %CompilerOptions%
%dcc32% "w:\ExpressNavBar\Packages\dcldxNavBar%Ver%.dpk" -B -U"w:\ExpressNavBar\Sources" -R"w:\ExpressNavBar\Sources" %CompilerOptions%
echo Position:45

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressOrgChart
echo ==================================================
%dcc32% "w:\ExpressOrgChart\Packages\dxOrgC%Ver%.dpk" -B -U"w:\ExpressOrgChart\Sources" -R"w:\ExpressOrgChart\Sources" %CompilerOptions%
%dcc32% "w:\ExpressOrgChart\Packages\dxDBOr%Ver%.dpk" -B -U"w:\ExpressOrgChart\Sources" -R"w:\ExpressOrgChart\Sources" %CompilerOptions%
%dcc32% "w:\ExpressOrgChart\Packages\dxOrgChartAdvancedCustomizeForm%Ver%.dpk" -B -U"w:\ExpressOrgChart\Sources" -R"w:\ExpressOrgChart\Sources" %CompilerOptions%
%dcc32% "w:\ExpressOrgChart\Packages\dcldxOrgC%Ver%.dpk" -B -U"w:\ExpressOrgChart\Sources" -R"w:\ExpressOrgChart\Sources" %CompilerOptions%
%dcc32% "w:\ExpressOrgChart\Packages\dcldxDBOr%Ver%.dpk" -B -U"w:\ExpressOrgChart\Sources" -R"w:\ExpressOrgChart\Sources" %CompilerOptions%
echo Position:48

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressQuantumGrid
echo ==================================================
%dcc32% "w:\ExpressQuantumGrid\Packages\cxGrid%Ver%.dpk" -B -U"w:\ExpressQuantumGrid\Sources" -R"w:\ExpressQuantumGrid\Sources" %CompilerOptions%
%dcc32% "w:\ExpressQuantumGrid\Packages\dclcxGrid%Ver%.dpk" -B -U"w:\ExpressQuantumGrid\Sources" -R"w:\ExpressQuantumGrid\Sources" %CompilerOptions%
echo Position:51

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressPivotGrid
echo ==================================================
%dcc32% "w:\ExpressPivotGrid\Packages\cxPivotGrid%Ver%.dpk" -B -U"w:\ExpressPivotGrid\Sources" -R"w:\ExpressPivotGrid\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPivotGrid\Packages\cxPivotGridChart%Ver%.dpk" -B -U"w:\ExpressPivotGrid\Sources" -R"w:\ExpressPivotGrid\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPivotGrid\Packages\cxPivotGridOLAP%Ver%.dpk" -B -U"w:\ExpressPivotGrid\Sources" -R"w:\ExpressPivotGrid\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPivotGrid\Packages\dclcxPivotGrid%Ver%.dpk" -B -U"w:\ExpressPivotGrid\Sources" -R"w:\ExpressPivotGrid\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPivotGrid\Packages\dclcxPivotGridChart%Ver%.dpk" -B -U"w:\ExpressPivotGrid\Sources" -R"w:\ExpressPivotGrid\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPivotGrid\Packages\dclcxPivotGridOLAP%Ver%.dpk" -B -U"w:\ExpressPivotGrid\Sources" -R"w:\ExpressPivotGrid\Sources" %CompilerOptions%
echo Position:54

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressQuantumTreeList
echo ==================================================
%dcc32% "w:\ExpressQuantumTreeList\Packages\cxTreeList%Ver%.dpk" -B -U"w:\ExpressQuantumTreeList\Sources" -R"w:\ExpressQuantumTreeList\Sources" %CompilerOptions%
%dcc32% "w:\ExpressQuantumTreeList\Packages\cxTreeListdxBarPopupMenu%Ver%.dpk" -B -U"w:\ExpressQuantumTreeList\Sources" -R"w:\ExpressQuantumTreeList\Sources" %CompilerOptions%
%dcc32% "w:\ExpressQuantumTreeList\Packages\dclcxTreeList%Ver%.dpk" -B -U"w:\ExpressQuantumTreeList\Sources" -R"w:\ExpressQuantumTreeList\Sources" %CompilerOptions%
%dcc32% "w:\ExpressQuantumTreeList\Packages\dclcxTreeListdxBarPopupMenu%Ver%.dpk" -B -U"w:\ExpressQuantumTreeList\Sources" -R"w:\ExpressQuantumTreeList\Sources" %CompilerOptions%
echo Position:57

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressScheduler
echo ==================================================
%dcc32% "w:\ExpressScheduler\Packages\cxScheduler%Ver%.dpk" -B -U"w:\ExpressScheduler\Sources" -R"w:\ExpressScheduler\Sources" %CompilerOptions%
%dcc32% "w:\ExpressScheduler\Packages\cxSchedulerGrid%Ver%.dpk" -B -U"w:\ExpressScheduler\Sources" -R"w:\ExpressScheduler\Sources" %CompilerOptions%
%dcc32% "w:\ExpressScheduler\Packages\dclcxScheduler%Ver%.dpk" -B -U"w:\ExpressScheduler\Sources" -R"w:\ExpressScheduler\Sources" %CompilerOptions%
%dcc32% "w:\ExpressScheduler\Packages\dclcxSchedulerGrid%Ver%.dpk" -B -U"w:\ExpressScheduler\Sources" -R"w:\ExpressScheduler\Sources" %CompilerOptions%
%dcc32% "w:\ExpressScheduler\Packages\cxSchedulerTreeBrowser%Ver%.dpk" -B -U"w:\ExpressScheduler\Sources" -R"w:\ExpressScheduler\Sources" %CompilerOptions%
%dcc32% "w:\ExpressScheduler\Packages\dclcxSchedulerTreeBrowser%Ver%.dpk" -B -U"w:\ExpressScheduler\Sources" -R"w:\ExpressScheduler\Sources" %CompilerOptions%
echo Position:60

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressSkins Library
echo ==================================================
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinsCore%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinBlack%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinBlue%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinBlueprint%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinCaramel%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinCoffee%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinDarkRoom%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinDarkSide%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinDevExpressDarkStyle%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinDevExpressStyle%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinFoggy%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinGlassOceans%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinHighContrast%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkiniMaginary%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinLilian%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinLiquidSky%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinLondonLiquidSky%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinMcSkin%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinMoneyTwins%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinOffice2007Black%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinOffice2007Blue%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinOffice2007Green%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinOffice2007Pink%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinOffice2007Silver%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinPumpkin%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinscxPCPainter%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinscxSchedulerPainter%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinsdxBarPainter%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinsdxBarSkinnedCustomizationForm%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinsdxDLPainter%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinsdxNavBarPainter%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinsdxRibbonPainter%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinSeven%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinSevenClassic%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinSharp%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinSharpPlus%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinSilver%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinSpringTime%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinStardust%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinVS2010%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinTheAsphaltWorld%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinSummer2008%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinValentine%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinXmas2008Blue%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dcldxSkinsCore%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dcldxSkinsDesignHelper%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dcldxSkinscxPCPainter%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dcldxSkinscxSchedulerPainter%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dcldxSkinsdxBarsPainters%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dcldxSkinsdxNavBarPainter%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinOffice2010Black%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinOffice2010Blue%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinOffice2010Silver%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinOffice2013White%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dcldxSkinscxEditorsHelper%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dcldxSkinsdxRibbonPainters%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSkins Library\Packages\dxSkinWhiteprint%Ver%.dpk" -B -U"w:\ExpressSkins Library\Sources" -R"w:\ExpressSkins Library\Sources" %CompilerOptions%
echo Position:63

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressSpellChecker
echo ==================================================
%dcc32% "w:\ExpressSpellChecker\Packages\dxSpellChecker%Ver%.dpk" -B -U"w:\ExpressSpellChecker\Sources" -R"w:\ExpressSpellChecker\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSpellChecker\Packages\dcldxSpellChecker%Ver%.dpk" -B -U"w:\ExpressSpellChecker\Sources" -R"w:\ExpressSpellChecker\Sources" %CompilerOptions%
echo Position:66

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressSpreadSheet
echo ==================================================
%dcc32% "w:\ExpressSpreadSheet\Packages\cxSpreadSheet%Ver%.dpk" -B -U"w:\ExpressSpreadSheet\Sources" -R"w:\ExpressSpreadSheet\Sources" %CompilerOptions%
%dcc32% "w:\ExpressSpreadSheet\Packages\dclcxSpreadSheet%Ver%.dpk" -B -U"w:\ExpressSpreadSheet\Sources" -R"w:\ExpressSpreadSheet\Sources" %CompilerOptions%
echo Position:69

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressVerticalGrid
echo ==================================================
%dcc32% "w:\ExpressVerticalGrid\Packages\cxVerticalGrid%Ver%.dpk" -B -U"w:\ExpressVerticalGrid\Sources" -R"w:\ExpressVerticalGrid\Sources" %CompilerOptions%
%dcc32% "w:\ExpressVerticalGrid\Packages\dclcxVerticalGrid%Ver%.dpk" -B -U"w:\ExpressVerticalGrid\Sources" -R"w:\ExpressVerticalGrid\Sources" %CompilerOptions%
echo Position:72

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressPrinting System
echo ==================================================
%dcc32% "w:\ExpressPrinting System\Packages\dxPSCore%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPSLnks%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPScxCommon%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPScxExtCommon%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPSdxLCLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPScxGridLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPScxPCProd%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPScxPivotGridLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPScxSchedulerLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPScxSSLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPScxTLLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPScxVGridLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPSTeeChart%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPSDBTeeChart%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPSdxOCLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPSdxDBOCLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPSdxDBTVLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPSdxFCLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPsPrVwAdv%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dxPSPrVwRibbon%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPSCore%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPSLnks%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPScxCommon%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPScxExtCommon%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPScxGridLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPScxPivotGridLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPScxSchedulerLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPScxSSLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPScxTLLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPScxVGridLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPSTeeChart%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPSDBTeeChart%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPSdxOCLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPSdxDBOCLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPSdxDBTVLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPSdxFCLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPsPrVwAdv%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPSPrVwRibbon%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPSdxLCLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPScxGridLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPSTeeChart%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPSDBTeeChart%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%

%dcc32% "w:\ExpressPrinting System\Packages\dcldxPSdxLCLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
%dcc32% "w:\ExpressPrinting System\Packages\dcldxPScxGridLnk%Ver%.dpk" -B -U"w:\ExpressPrinting System\Sources" -R"w:\ExpressPrinting System\Sources" %CompilerOptions%
echo Position:75

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressTile Control
echo ==================================================
%dcc32% "w:\ExpressTile Control\Packages\dxTileControl%Ver%.dpk" -B -U"w:\ExpressTile Control\Sources" -R"w:\ExpressTile Control\Sources" %CompilerOptions%
%dcc32% "w:\ExpressTile Control\Packages\dcldxTileControl%Ver%.dpk" -B -U"w:\ExpressTile Control\Sources" -R"w:\ExpressTile Control\Sources" %CompilerOptions%
echo Position:78

echo/
echo\ 
echo ==================================================
echo             ±‡“ÎExpressWizard Control
echo ==================================================
%dcc32% "w:\ExpressWizard Control\Packages\dxWizardControl%Ver%.dpk" -B -U"w:\ExpressWizard Control\Sources" -R"w:\ExpressWizard Control\Sources" %CompilerOptions%
%dcc32% "w:\ExpressWizard Control\Packages\dcldxWizardControl%Ver%.dpk" -B -U"w:\ExpressWizard Control\Sources" -R"w:\ExpressWizard Control\Sources" %CompilerOptions%
echo Position:81

xcopy /y /e "w:\cxVer.inc" %SearchPath%
xcopy /y /e "w:\ExpressBars\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressCommon Library\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressCore Library\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressDataController\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressDBTree Suite\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressDocking Library\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressEditors Library\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressExport Library\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressFlowChart\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressGDI+ Library\Sources\*.dfm" %SearchPath% 
xcopy /y /e "w:\ExpressLayout Control\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressLibrary\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressMemData\Sources\*.dfm" %SearchPath% 
echo Position:84
xcopy /y /e "w:\ExpressNavBar\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressOrgChart\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressPageControl\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressPivotGrid\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressPrinting System\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressQuantumGrid\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressQuantumTreeList\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressScheduler\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressSkins Library\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressSpellChecker\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressSpreadSheet\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\ExpressVerticalGrid\Sources\*.dfm" %SearchPath%
xcopy /y /e "w:\XP Theme Manager\Sources\*.dfm" %SearchPath% 
echo Position:87
xcopy /y /e "w:\ExpressBars\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressCommon Library\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressCore Library\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressDataController\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressDBTree Suite\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressDocking Library\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressEditors Library\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressExport Library\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressFlowChart\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressGDI+ Library\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressLayout Control\Sources\*.res" %SearchPath% 
echo Position:90
xcopy /y /e "w:\ExpressLibrary\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressMemData\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressNavBar\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressOrgChart\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressPageControl\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressPivotGrid\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressPrinting System\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressQuantumGrid\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressQuantumTreeList\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressScheduler\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressSkins Library\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressSpellChecker\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressSpreadSheet\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressVerticalGrid\Sources\*.res" %SearchPath%
xcopy /y /e "w:\XP Theme Manager\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressTile Control\Sources\*.res" %SearchPath%
xcopy /y /e "w:\ExpressWizard Control\Sources\*.res" %SearchPath% 
subst w: /d
echo Position:100
echo ±‡“ÎÕÍ≥…£°∏––ª π”√£°--Kestrune
