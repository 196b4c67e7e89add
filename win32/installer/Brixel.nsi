; The Windows installer of Brixel. The cross build's "packages" target makes
; it (scripts/package-windows.sh) and passes what it knows:
;   VERSION  the program's version, from CMake's project() (e.g. 1.1.0.0)
;   EXE      the built Brixel.exe
;   HELP     the help page, help.htm
;   ICON     the program's icon, brixel.ico
;   OUTFILE  the installer to write
;
; For the player alone by default: no administrator is asked for. The
; program goes to the player's own programs folder
; (%LOCALAPPDATA%\Programs\Brixel), the shortcut to the player's Start menu
; and the Apps and Features entry under HKCU. Someone who runs the installer
; as administrator may choose an install for all users (the page below, or
; /AllUsers on the command line): Program Files, the common Start menu and
; HKLM. The uninstaller removes what the installer put in place and leaves
; the player's settings (HKCU\Software\Pellamor\Brixel), as the Linux
; packages leave theirs.
;
; Silent use: Setup.exe /S [/AllUsers] [/D=FOLDER]; uninstall.exe /S.

!ifndef VERSION | EXE | HELP | ICON | OUTFILE
  !error "makensis -DVERSION=... -DEXE=... -DHELP=... -DICON=... -DOUTFILE=... Brixel.nsi"
!endif

; A 64-bit installer for a 64-bit program: it sees the 64-bit Program Files
; and registry without redirection. (wine64 does not run the x86 stub at all,
; and says so only by installing nothing.)
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel user

!define PRODUCT "Brixel"
!define PUBLISHER "Pellamor"
!define WEBSITE "http://pellamor.github.io/brixel"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Brixel"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Brixel.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start Brixel"

Var AllUsers      ; 1 for an install for all users
Var Privileges    ; "Admin" when the installer runs with an administrator's rights
Var ModePage.Me
Var ModePage.All

Page custom ModePageShow ModePageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; Where each kind of install goes: the shell folders ($SMPROGRAMS), the
; registry root of SHCTX and the default folder follow the choice.
Function UseMode
  ${If} $AllUsers = 1
    SetShellVarContext all
    StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
  ${Else}
    SetShellVarContext current
    ; The folder Windows keeps for a user's own programs, where there is one.
    GetKnownFolderPath $0 {5CD7AEE2-2219-4A67-B85D-6C9CE15660CB} ; FOLDERID_UserProgramFiles
    ${If} $0 == ""
      StrCpy $0 "$LOCALAPPDATA\Programs"
    ${EndIf}
    StrCpy $INSTDIR "$0\${PRODUCT}"
  ${EndIf}
FunctionEnd

Function .onInit
  StrCpy $AllUsers 0
  UserInfo::GetAccountType
  Pop $Privileges
  ${GetParameters} $1
  ClearErrors
  ${GetOptions} $1 "/AllUsers" $2
  ${IfNot} ${Errors}
    ${If} $Privileges != "Admin"
      MessageBox MB_OK|MB_ICONSTOP "An install for all users needs an administrator: run the installer as administrator, or install for yourself alone without /AllUsers." /SD IDOK
      SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
      Quit
    ${EndIf}
    StrCpy $AllUsers 1
  ${EndIf}
  ; A folder given with /D= is kept.
  StrCpy $3 $INSTDIR
  Call UseMode
  ${If} $3 != ""
    StrCpy $INSTDIR $3
  ${EndIf}
FunctionEnd

; The choice is offered only where it can be carried out.
Function ModePageShow
  ${If} $Privileges != "Admin"
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Choose who plays" "Install Brixel for yourself alone, or for every user of this computer."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "An install for yourself needs no administrator and leaves the other users' accounts alone. An install for all users goes to Program Files."
  Pop $0
  ${NSD_CreateRadioButton} 15u 36u -15u 12u "Only for me"
  Pop $ModePage.Me
  ${NSD_CreateRadioButton} 15u 54u -15u 12u "For all users of this computer"
  Pop $ModePage.All
  ${If} $AllUsers = 1
    ${NSD_Check} $ModePage.All
  ${Else}
    ${NSD_Check} $ModePage.Me
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $ModePage.All $0
  ${If} $0 = ${BST_CHECKED}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  Call UseMode
FunctionEnd

Section "Brixel"
  SetOutPath "$INSTDIR"
  File "/oname=Brixel.exe" "${EXE}"
  File "/oname=help.htm" "${HELP}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Brixel.exe" "" "$INSTDIR\Brixel.exe" 0 \
    SW_SHOWNORMAL "" "Brixel game"

  ; The entry in Apps and Features, under HKCU or, for all users, HKLM.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${WEBSITE}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Brixel.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; The uninstaller lies in the folder it removes: an install for all users is
; the one that HKLM's entry names.
Function un.onInit
  SetShellVarContext current
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $0 == $INSTDIR
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 != "Admin"
      MessageBox MB_OK|MB_ICONSTOP "Brixel was installed for all users: run its uninstaller as administrator." /SD IDOK
      SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
      Quit
    ${EndIf}
    SetShellVarContext all
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Delete "$INSTDIR\Brixel.exe"
  Delete "$INSTDIR\help.htm"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: whatever else the player put there stays.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; HKCU\Software\Pellamor\Brixel, the player's settings, stays.
SectionEnd
