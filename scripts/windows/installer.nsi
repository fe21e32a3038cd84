; The Windows installer: puts lumenfold.vst3 into the shared VST3 folder and registers an
; uninstaller that takes everything away again.
;   makensis -DVERSION=1.0.0 -DBUNDLE=<lumenfold.vst3 folder> -DOUTFILE=<setup.exe> installer.nsi

; A 64-bit installer for a 64-bit plug-in: it runs only where the plug-in can, and sees the
; 64-bit folders and registry as they are.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!define PRODUCT "lumenfold"
!define COMPANY "quillmar"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${COMPANY} ${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; The uninstaller lives beside the company's other programs, not among the plug-ins a host scans.
InstallDir "$PROGRAMFILES64\${COMPANY}\${PRODUCT}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright ${COMPANY}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "lumenfold VST3"
    SetOutPath "$COMMONFILES64\VST3\${PRODUCT}.vst3"
    File /r "${BUNDLE}\*.*"

    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION} (VST3)"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$COMMONFILES64\VST3\${PRODUCT}.vst3"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    RMDir /r "$COMMONFILES64\VST3\${PRODUCT}.vst3"
    ; The shared VST3 folder and the company folder go only if nothing else is in them.
    RMDir "$COMMONFILES64\VST3"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\${COMPANY}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ; The uninstaller runs as a copy of itself in a temporary folder of its own, which cannot
    ; go while it runs: Windows takes it away when it next starts.
    RMDir /REBOOTOK "$EXEDIR"
SectionEnd
