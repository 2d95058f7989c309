; SPDX-License-Identifier: GPL-3.0-or-later
; The Windows installer. packaging/package.sh stages the files and writes the two lists:
;   makensis -DVERSION=a.b.c.d -DPAYLOAD=<staged folder> -DOUTFILE=<setup.exe> vantrel.nsi
; PAYLOAD holds Vantrel.vst3\, clap\Vantrel.clap, presets\, docs\, install.nsh and
; uninstall.nsh; uninstall.nsh deletes exactly what install.nsh puts down, so files the user
; made beside ours (and other plug-ins in Common Files\CLAP) stay.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!ifndef VERSION | PAYLOAD | OUTFILE
  !error "VERSION, PAYLOAD and OUTFILE must be defined"
!endif

!define PRODUCT "Vantrel"
!define PUBLISHER "Mirelo"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; Only the documents and the uninstaller go here; the bundle, the CLAP plug-in and the presets
; go where hosts look for them.
InstallDir "$PROGRAMFILES64\${PUBLISHER}\${PRODUCT}"
ShowInstDetails show
ShowUninstDetails show
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright 2026 Vantrel developers, GPL-3.0-or-later"

!define MUI_ICON "${PAYLOAD}/docs/Vantrel.ico"
!define MUI_UNICON "${PAYLOAD}/docs/Vantrel.ico"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This installs the ${PRODUCT} ${VERSION} VST 3 and CLAP instrument for all users:$\r$\n$\r$\n\
  the VST 3 plug-in in $\"Common Files\VST3$\",$\r$\nthe CLAP plug-in in $\"Common Files\CLAP$\",$\r$\n\
  the factory presets in $\"ProgramData\VST3 Presets\Mirelo\Vantrel$\".$\r$\n$\r$\n\
  An earlier version is replaced. Let your host rescan its plug-ins afterwards."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${PAYLOAD}/docs/COPYING.txt"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var Bundle  ; the VST 3 bundle, %CommonProgramFiles%\VST3\Vantrel.vst3
Var Clap    ; the CLAP plug-ins' folder, %CommonProgramFiles%\CLAP, shared with other plug-ins
Var Presets ; the shared factory presets, %ProgramData%\VST3 Presets\Mirelo\Vantrel

!macro SetFolders
  SetRegView 64
  SetShellVarContext all
  StrCpy $Bundle "$COMMONFILES64\VST3\${PRODUCT}.vst3"
  StrCpy $Clap "$COMMONFILES64\CLAP"
  StrCpy $Presets "$APPDATA\VST3 Presets\${PUBLISHER}\${PRODUCT}"
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP "${PRODUCT} is a 64-bit plug-in and needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  !insertmacro SetFolders
FunctionEnd

Function un.onInit
  !insertmacro SetFolders
FunctionEnd

Section "Vantrel" SecMain
  SectionIn RO
  ; An installed version is removed first by its own uninstaller, run in place, so a file it
  ; had and this one has not does not stay behind. The user's files are not on its list.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "UninstallString"
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$1\Uninstall.exe"
    DetailPrint "Removing the installed version first"
    ExecWait '"$1\Uninstall.exe" /S _?=$1' $2
    ${If} $2 != 0
      MessageBox MB_ICONSTOP "The installed version could not be removed (code $2)." /SD IDOK
      Abort
    ${EndIf}
    Delete "$1\Uninstall.exe"
  ${EndIf}

  !include "${PAYLOAD}/install.nsh"

  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ${GetSize} "$Bundle" "/S=0K" $3 $4 $5
  ${GetSize} "$Presets" "/S=0K" $6 $4 $5
  ${GetSize} "$INSTDIR" "/S=0K" $7 $4 $5
  ${GetSize} "$Clap" "/M=${PRODUCT}.clap /S=0K /G=0" $8 $4 $5
  IntOp $3 $3 + $6
  IntOp $3 $3 + $7
  IntOp $3 $3 + $8
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Vantrel.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $3
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !include "${PAYLOAD}/uninstall.nsh"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$PROGRAMFILES64\${PUBLISHER}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
