; Installer of the Zelquin Launcher for one Windows user (no administrator
; rights). The player picks the community folder, the one that holds the
; "aworld" folder: the launcher starts its programs from there.
; Built by scripts/package-windows:
;   makensis -DVERSION=x.y.z -DCOMMIT=<git commit> -DSTAGE_DIR=<files> -DLICENCE_LIST=<nsh>
;            -DCATALOG_LIST=<nsh> -DLANGUAGE_LIST=<nsh>
;            -DICON=<ico> -DOUT_FILE=<exe> [-DSIGN_SCRIPT=<sign-windows-file>] installer.nsi
; LICENCE_LIST installs the licence texts, one File line each in a fixed order;
; CATALOG_LIST installs the launcher's catalogs (locale\...) the same way, and
; CATALOG_REMOVAL removes them again. LANGUAGE_LIST (tools/installer_texts.py)
; gives the installer its languages: it speaks the system's language where it
; has it, English elsewhere.
; With SIGN_SCRIPT the uninstaller and the installer are signed as they are made.
; A 64-bit installer for the 64-bit program (and Wine without 32-bit support runs it).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
; The same input gives the same installer: no file dates are stored (files get
; the time they are installed at).
SetDateSave off

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define APP_NAME "Zelquin Launcher"
!define APP_EXE "zelquin-launcher.exe"
!define UNINSTALLER "zelquin-launcher-uninstall.exe"
!define LICENCE_DIR "zelquin-launcher-licenses"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\ZelquinLauncher"
!define SETTINGS_KEY "Software\Zelquin Ruzevu\Zelquin Launcher"

Name "${APP_NAME}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Zelquin Ruzevu"
InstallDirRegKey HKCU "${SETTINGS_KEY}" "InstallDir"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1033 "FileDescription" "${APP_NAME} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "Zelquin Ruzevu community"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Zelquin Ruzevu community; licences of the parts in zelquin-launcher-licenses"
VIAddVersionKey /LANG=1033 "Comments" "Built from commit ${COMMIT}"
VIAddVersionKey /LANG=1033 "Commit" "${COMMIT}"

!ifdef SIGN_SCRIPT
    !uninstfinalize 'bash "${SIGN_SCRIPT}" "%1"' = 0
    !finalize 'bash "${SIGN_SCRIPT}" "%1"' = 0
!endif

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(DIRECTORY_TOP)"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "$(DIRECTORY_DESTINATION)"
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckCommunityFolder
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${APP_EXE}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!include "${LANGUAGE_LIST}"

Function CheckCommunityFolder
    ${IfNot} ${FileExists} "$INSTDIR\aworld\aworld.exe"
        MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 \
            "$(NO_AWORLD_QUESTION)" \
            /SD IDYES IDYES +2
        Abort
    ${EndIf}
FunctionEnd

Section "${APP_NAME}"
    ${IfNot} ${FileExists} "$INSTDIR\aworld\aworld.exe"
        DetailPrint "$(NO_AWORLD_WARNING)"
    ${EndIf}
    SetOutPath "$INSTDIR"
    File "${STAGE_DIR}\${APP_EXE}"
    !include "${LICENCE_LIST}"
    !include "${CATALOG_LIST}"
    SetOutPath "$INSTDIR"

    WriteUninstaller "$INSTDIR\${UNINSTALLER}"
    CreateShortCut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${APP_EXE}" "" "$INSTDIR\${APP_EXE}" 0

    WriteRegStr HKCU "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${APP_EXE}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Comments" "Built from commit ${COMMIT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Commit" "${COMMIT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Zelquin Ruzevu community"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\${UNINSTALLER}$\""
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\${UNINSTALLER}$\" /S"
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/M=${APP_EXE} /S=0K /G=0" $0 $1 $2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; Removes only what the installer put there: the community's own files and
; the "aworld" folder stay.
Section "Uninstall"
    Delete "$INSTDIR\${APP_EXE}"
    RMDir /r "$INSTDIR\${LICENCE_DIR}"
    !include "${CATALOG_REMOVAL}"
    Delete "$SMPROGRAMS\${APP_NAME}.lnk"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    DeleteRegKey /ifempty HKCU "Software\Zelquin Ruzevu"
    Delete "$INSTDIR\${UNINSTALLER}"
    RMDir "$INSTDIR"
    ; What the launcher keeps to start faster (its stored shader program).
    RMDir /r "$LOCALAPPDATA\Zelquin Launcher\cache"
    RMDir "$LOCALAPPDATA\Zelquin Launcher"
SectionEnd
