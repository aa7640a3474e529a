; The Windows installer: per user, no administrator needed. Beside NSIS's own /S (silent) and
; /D=folder it takes the switches the game's updater passes: /P (passive: progress only, no
; questions), /UPDATE (over an existing install), /R (start the game when done) and /ARGS
; (everything after it goes to the game).
; makensis -DVERSION=x.y.z -DBUILD=folder-with-the-program -DOUT=setup.exe installer.nsi
Target amd64-unicode  ; x86-64 like the game (Wine here runs 64-bit programs only)
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include FileFunc.nsh
!include LogicLib.nsh

!define PRODUCT "VORNA ZIVOR 3D"
!define IDENTIFIER "org.vornazivor.vornazivor3d"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIER}"

Name "${PRODUCT}"
OutFile "${OUT}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
VIProductVersion "${VERSION}.0"
VIAddVersionKey ProductName "${PRODUCT}"
VIAddVersionKey FileDescription "${PRODUCT} installer"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey LegalCopyright "VORNA ZIVOR"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Var restart
Var game_args

Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/P" $1
  ${IfNot} ${Errors}
    SetAutoClose true
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/R" $1
  ${IfNot} ${Errors}
    StrCpy $restart 1
  ${EndIf}
  ; the game's own arguments: everything after /ARGS
  ${GetOptions} $0 "/ARGS" $game_args
  ; the game that started an update is ending: wait for it to let go of its files
  System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "Local\${IDENTIFIER}") p.r1'
  ${If} $1 P<> 0
    System::Call 'kernel32::WaitForSingleObject(p r1, i 15000)'
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  File "${BUILD}\vorna-host.exe"
  File "${BUILD}\WebView2Loader.dll"
  ; tells the updater this install is the NSIS installer's to replace
  FileOpen $0 "$INSTDIR\bundle-type" w
  FileWrite $0 "nsis$\n"
  FileClose $0
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\vorna-host.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "VORNA ZIVOR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vorna-host.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${If} $restart == 1
    Exec '"$INSTDIR\vorna-host.exe" $game_args'
  ${EndIf}
SectionEnd

Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\vorna-host.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\bundle-type"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
