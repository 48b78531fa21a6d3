@echo off
Set Ver=%1
Set VerNum=%2
Set DevPath="%3"

set SearchPath="%DevPath%\Library\%Ver%\%4\DCU"
set LibOutPath="%DevPath%\Library\%Ver%\%4\DCP"
set BplOutPath="%DevPath%\Library\%Ver%\%4\BPL"


RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dclcxLibrary%Ver%.bpl" "Express Cross Platform Library by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxCore%Ver%.bpl" "ExpressCoreLibrary by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dclcxBarEditItem%Ver%.bpl" "ExpressBars Edit Items for ExpressEditors by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dclcxEditors%Ver%.bpl" "ExpressEditors Library by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dclcxEditorFieldLink%Ver%.bpl" "ExpressEditors FieldLink by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dclcxPageControl%Ver%.bpl" "ExpressPageControl by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxServerMode%Ver%.bpl" "ExpressDataController Server Mode by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dclcxPageControldxBarPopupMenu%Ver%.bpl" "ExpressPageControl ExpressBars Popup Menu by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dclcxPivotGrid%Ver%.bpl" "ExpressPivotGrid by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dclcxPivotGridOLAP%Ver%.bpl" "ExpressPivotGrid OLAP Data Source by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dclcxSchedulerGrid%Ver%.bpl" "ExpressScheduler Grid View by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dclcxScheduler%Ver%.bpl" "ExpressScheduler by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dclcxSchedulerTreeBrowser%Ver%.bpl" "ExpressScheduler Tree Browser by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dclcxSpreadSheet%Ver%.bpl" "ExpressSpreadSheet by Developer Express Inc."
echo Position:10
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dclcxTreeListdxBarPopupMenu%Ver%.bpl" "ExpressQuantumTreeList ExpressBars Popup Menu by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dclcxTreeList%Ver%.bpl" "ExpressQuantumTreeList by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dclcxVerticalGrid%Ver%.bpl" "ExpressVerticalGrid by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxADOServerMode%Ver%.bpl" "ADO Data Source for ExpressDataController Server Mode by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxBarDBNav%Ver%.bpl" "ExpressBars DB Navigator by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxBar%Ver%.bpl" "ExpressBars by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxBarExtDBItems%Ver%.bpl" "ExpressBars Extended DB Items by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxBarExtItems%Ver%.bpl" "ExpressBars Extended Items by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxDBOr%Ver%.bpl" "ExpressDBOrgChart by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxorgc%Ver%.bpl" "ExpressOrgChart by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxdbtr%Ver%.bpl" "ExpressDBTree Suite by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxDBXServerMode%Ver%.bpl" "dbExpress Data Source for ExpressDataController Server Mode by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxDocking%Ver%.bpl" "ExpressDocking Library by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxFlowChart%Ver%.bpl" "ExpressFlowChart by Developer Express Inc."
echo Position:20
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxLayoutControl%Ver%.bpl" "ExpressLayout Control by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxmds%Ver%.bpl" "ExpressMemData by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxNavBar%Ver%.bpl" "ExpressNavBar by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxPSCore%Ver%.bpl" "ExpressPrinting System by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxPScxCommon%Ver%.bpl" "ExpressPrinting System ReportLinks for ExpressEditors by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxPScxExtCommon%Ver%.bpl" "ExpressPrinting System ReportLinks for Extended ExpressEditors by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxPScxGridLnk%Ver%.bpl" "ExpressPrinting System ReportLink for ExpressQuantumGrid by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxPSdxLCLnk%Ver%.bpl" "ExpressPrinting System ReportLink for ExpressLayoutControl by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxPScxPivotGridLnk%Ver%.bpl" "ExpressPrinting System ReportLink for ExpressPivotGrid by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxPScxSchedulerLnk%Ver%.bpl" "ExpressPrinting System ReportLink for ExpressScheduler by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxPScxSSLnk%Ver%.bpl" "ExpressPrinting System ReportLink for ExpressSpreadSheet by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxPScxTLLnk%Ver%.bpl" "ExpressPrinting System ReportLink for ExpressQuantumTreeList by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxPScxVGridLnk%Ver%.bpl" "ExpressPrinting System ReportLink for ExpressVerticalGrid by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxPSdxDBOCLnk%Ver%.bpl" "ExpressPrinting System ReportLinks for ExpressDBOrgChart by Developer Express Inc."
echo Position:30
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxPSdxDBTVLnk%Ver%.bpl" "ExpressPrinting System ReportLink for ExpressDBTreeView by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxPSdxFCLnk%Ver%.bpl" "ExpressPrinting System ReportLink for ExpressFlowChart by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxPSdxOCLnk%Ver%.bpl" "ExpressPrinting System ReportLinks for ExpressOrgChart by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxPSLnks%Ver%.bpl" "ExpressPrinting System ReportLinks (Standard) by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxPsPrVwAdv%Ver%.bpl" "ExpressPrinting System Advanced Preview Window by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxPSPrVwRibbon%Ver%.bpl" "ExpressPrinting System Ribbon Preview Window by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxRibbon%Ver%.bpl" "ExpressBars Ribbon by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxSkinsCore%Ver%.bpl" "ExpressSkins Library by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxSkinscxEditorsHelper%Ver%.bpl" "ExpressSkins Library Uses Clause Auto Fill Helper for ExpressEditors by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxSkinsDesignHelper%Ver%.bpl" "ExpressSkins Library Uses Clause Auto Fill Helper by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxSkinscxPCPainter%Ver%.bpl" "ExpressSkins Library Uses Clause Auto Fill Helper for PageControl Painter by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinscxPCPainter%Ver%.bpl" "ExpressSkins Library Painter for PageControl by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxSkinscxSchedulerPainter%Ver%.bpl" "ExpressSkins Library Uses Clause Auto Fill Helper for Scheduler Painter by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinscxSchedulerPainter%Ver%.bpl" "ExpressSkins Library Painter for Scheduler by Developer Express Inc."
echo Position:40
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxSkinsdxBarsPainters%Ver%.bpl" "ExpressSkins Library Uses Clause Auto Fill Helper for Bars Painters by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinsdxDLPainter%Ver%.bpl" "ExpressSkins Library Painter for Docking Library by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinsdxBarPainter%Ver%.bpl" "ExpressSkins Library Painter for Bars by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxSkinsdxNavBarPainter%Ver%.bpl" "ExpressSkins Library Uses Clause Auto Fill Helper for NavBar Painter by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinsdxNavBarPainter%Ver%.bpl" "ExpressSkins Library Painter for NavBar by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxSkinsdxRibbonPainters%Ver%.bpl" "ExpressSkins Library Uses Clause Auto Fill Helper for Ribbon Painters by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinsdxRibbonPainter%Ver%.bpl" "ExpressSkins Library Painter for Ribbon by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxSpellChecker%Ver%.bpl" "ExpressSpellChecker 2 by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxTabbedMDI%Ver%.bpl" "ExpressBars Tabbed MDI by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxtrmd%Ver%.bpl" "ExpressDBTree Suite Tree MemData by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxPScxPCProd%Ver%.bpl" "ExpressPrinting System ContainerProducer for ExpressPageControl by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinBlack%Ver%.bpl" "ExpressSkins - Black Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinBlueprint%Ver%.bpl" "ExpressSkins - Blueprint Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinBlue%Ver%.bpl" "ExpressSkins - Blue Skin by Developer Express Inc."
echo Position:50
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinCaramel%Ver%.bpl" "ExpressSkins - Caramel Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinCoffee%Ver%.bpl" "ExpressSkins - Coffee Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinDarkRoom%Ver%.bpl" "ExpressSkins - Darkroom Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinDarkSide%Ver%.bpl" "ExpressSkins - DarkSide Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinDevExpressDarkStyle%Ver%.bpl" "ExpressSkins - DevExpressDarkStyle Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinDevExpressStyle%Ver%.bpl" "ExpressSkins - DevExpressStyle Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinFoggy%Ver%.bpl" "ExpressSkins - Foggy Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinGlassOceans%Ver%.bpl" "ExpressSkins - GlassOceans Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinHighContrast%Ver%.bpl" "ExpressSkins - HighContrast Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkiniMaginary%Ver%.bpl" "ExpressSkins - iMaginary Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinLilian%Ver%.bpl" "ExpressSkins - Lilian Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinLiquidSky%Ver%.bpl" "ExpressSkins - LiquidSky Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinLondonLiquidSky%Ver%.bpl" "ExpressSkins - LondonLiquidSky Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinMcSkin%Ver%.bpl" "ExpressSkins - McSkin Skin by Developer Express Inc."
echo Position:60
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinMoneyTwins%Ver%.bpl" "ExpressSkins - MoneyTwins Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinOffice2007Black%Ver%.bpl" "ExpressSkins - Office2007Black Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinOffice2007Blue%Ver%.bpl" "ExpressSkins - Office2007Blue Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinOffice2007Green%Ver%.bpl" "ExpressSkins - Office2007Green Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinOffice2007Pink%Ver%.bpl" "ExpressSkins - Office2007Pink Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinOffice2007Silver%Ver%.bpl" "ExpressSkins - Office2007Silver Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinOffice2010Black%Ver%.bpl" "ExpressSkins - Office2010Black Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinOffice2010Blue%Ver%.bpl" "ExpressSkins - Office2010Blue Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinOffice2010Silver%Ver%.bpl" "ExpressSkins - Office2010Silver Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinOffice2013White%Ver%.bpl" "ExpressSkins - Office2013White Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinPumpkin%Ver%.bpl" "ExpressSkins - Pumpkin Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinSevenClassic%Ver%.bpl" "ExpressSkins - SevenClassic Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinSeven%Ver%.bpl" "ExpressSkins - Seven Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinSharpPlus%Ver%.bpl" "ExpressSkins - SharpPlus Skin by Developer Express Inc."
echo Position:70
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinSharp%Ver%.bpl" "ExpressSkins - Sharp Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinSilver%Ver%.bpl" "ExpressSkins - Silver Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinSpringTime%Ver%.bpl" "ExpressSkins - Springtime Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinStardust%Ver%.bpl" "ExpressSkins - Stardust Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinSummer2008%Ver%.bpl" "ExpressSkins - Summer2008 Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinTheAsphaltWorld%Ver%.bpl" "ExpressSkins - TheAsphaltWorld Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinValentine%Ver%.bpl" "ExpressSkins - Valentine Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinVS2010%Ver%.bpl" "ExpressSkins - VS2010 Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinWhiteprint%Ver%.bpl" "ExpressSkins - Whiteprint Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dxSkinXmas2008Blue%Ver%.bpl" "ExpressSkins - Xmas2008Blue Skin by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxTileControl%Ver%.bpl" "ExpressTile Control by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dcldxWizardControl%Ver%.bpl" "ExpressWizard Control by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Known Packages" "%BplOutPath%\dclcxGrid%Ver%.bpl" "ExpressQuantumGrid by Developer Express Inc."
RegeditEx -ud "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Environment Variables" "OrnDEV" "%cd%"
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Environment Variables" "Path" "%BplOutPath%"
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Search Path" "%BplOutPath%"
echo Position:80
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Search Path" "%LibOutPath%"
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Search Path" "%SearchPath%"
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressBars\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressCommon Library\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressCore Library\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressDataController\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressDBTree Suite\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressDocking Library\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressEditors Library\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressExport Library\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressFlowChart\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressGDI+ Library\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressLayout Control\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressLibrary\Sources\
echo Position:90
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressMemData\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressNavBar\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressOrgChart\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressPageControl\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressPivotGrid\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressPrinting System\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressQuantumGrid\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressQuantumTreeList\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressScheduler\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressSkins Library\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressSpellChecker\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressSpreadSheet\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressVerticalGrid\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\XP Theme Manager\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressTile Control\Sources\
RegeditEx -uc "HKEY_CURRENT_USER\Software\Embarcadero\BDS\%VerNum%\Library\%4" "Browsing Path" "$(OrnDev)\ExpressWizard Control\Sources\
echo Position:100
echo –∂‘ÿÕÍ±œ£°°£