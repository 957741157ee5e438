; The Windows installer: the programs, the README, the licence and the help
; page under Program Files\Quorvel, a Start menu entry for the window, and
; an uninstaller (listed under Apps) that removes all of it. No file type is
; registered. 64-bit, like the programs.
;
; makensis -DVERSION=1.0.0 -DFILES=FOLDER (with / between names on Linux) -DOUTFILE=quorvel-setup.exe quorvel.nsi
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma

!include "x64.nsh"

Name "Quorvel ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Quorvel"
RequestExecutionLevel admin
ShowInstDetails show

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorvel"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Quorvel"
  SetShellVarContext all
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "${FILES}/quorvel.exe"
  File "${FILES}/quorvel-cli.exe"
  File "${FILES}/README.txt"
  File "${FILES}/LICENSE"
  File "${FILES}/help.html"
  File /nonfatal "${FILES}/quorvel-lc3.vsix"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Quorvel.lnk" "$INSTDIR\quorvel.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Quorvel"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Quorvel developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quorvel.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  SetRegView 64
  Delete "$SMPROGRAMS\Quorvel.lnk"
  Delete "$INSTDIR\quorvel.exe"
  Delete "$INSTDIR\quorvel-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\help.html"
  Delete "$INSTDIR\quorvel-lc3.vsix"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
