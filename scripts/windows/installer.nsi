; The Windows installer, with the Modern UI: the VST3 plug-in into the shared VST3 folder, the
; factory presets where VST3 hosts look for every user's presets, the user manual (with a
; shortcut in the Start menu) and lumenfold-render.exe (if chosen, on the PATH) beside the
; uninstaller, which takes all of it away again.
;
;   makensis -DVERSION=1.0.0 -DOUTFILE=<setup.exe> -DINPUTS=<inputs.nsh> installer.nsi
;
; where inputs.nsh (the build writes it) defines BUNDLE (the lumenfold.vst3 folder), PRESETS (the
; folder of .vstpreset files), PRESET_REMOVAL (an include deleting each of them), RENDERER
; (lumenfold-render.exe), LICENCE (the licence text), ICON (lumenfold.ico), UNINSTALLER (the
; uninstaller, made first) and MANUAL (the folder of the manual's page and its pictures).
;
; The uninstaller is made in a pass of its own, so that it carries version information of its
; own (NSIS gives an uninstaller it writes the installer's): with -DMAKE_UNINSTALLER this script
; makes a program that writes the uninstaller beside itself and quits; the build runs it (under
; Wine) and the installer then takes that uninstaller as a file.
;
; Silently: setup.exe /S installs the plug-in, the presets and the tool; /COMPONENTS= names what
; to install besides the plug-in, from presets, tool and path (the tool on the PATH), e.g.
; setup.exe /S /COMPONENTS=tool,path. An unknown name ends the installer with exit code 2.

; A 64-bit installer for a 64-bit plug-in: it runs only where the plug-in can, and sees the
; 64-bit folders and registry as they are.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "${INPUTS}"
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Sections.nsh"
!include "WinMessages.nsh"

!define PRODUCT "lumenfold"
!define COMPANY "quillmar"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${COMPANY} ${PRODUCT}"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
!define VST3_FOLDER "$COMMONFILES64\VST3\${PRODUCT}.vst3"
; With the shell folders of all users, $APPDATA is ProgramData.
!define PRESET_FOLDER "$APPDATA\VST3 Presets\${COMPANY}\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; The tool and the uninstaller live beside the company's other programs, not among the plug-ins
; a host scans.
InstallDir "$PROGRAMFILES64\${COMPANY}\${PRODUCT}"
BrandingText "${COMPANY} ${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${COMPANY}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright ${COMPANY}"
!ifdef MAKE_UNINSTALLER
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} uninstaller"
VIAddVersionKey /LANG=1033 "OriginalFilename" "uninstall.exe"
!else
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} setup"
!endif
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

!ifndef MAKE_UNINSTALLER
Var addedToPath
Var toolNote   ; what the finish page says of the command-line tool
!endif

;--------------------------------------------------------------------------------------------------
; Pages

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC

!ifndef MAKE_UNINSTALLER
!define MUI_WELCOMEPAGE_TITLE "${PRODUCT} ${VERSION}"
!define MUI_WELCOMEPAGE_TEXT "This installs ${PRODUCT} ${VERSION} by ${COMPANY}, a stereo audio effect, as a VST3 plug-in for your DAW.$\r$\n$\r$\nClose your DAW first: it finds ${PRODUCT} at its next plug-in scan.$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME

!define MUI_LICENSEPAGE_TEXT_TOP "${PRODUCT}'s licence (GNU GPL, version 3), then its typeface's (SIL OFL):"
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"

!insertmacro MUI_PAGE_COMPONENTS

!define MUI_PAGE_HEADER_TEXT "Where ${PRODUCT} goes"
!define MUI_PAGE_HEADER_SUBTEXT "The plug-in has a fixed place; choose a folder for the rest."
!define MUI_DIRECTORYPAGE_TEXT_TOP "The VST3 plug-in always goes into $COMMONFILES64\VST3. Every VST3 host looks for plug-ins in that folder, so it cannot be moved. The factory presets go into $APPDATA\VST3 Presets, where hosts look for every user's presets.$\r$\n$\r$\nThe folder below holds the command-line tool and the uninstaller."
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "Folder for the command-line tool and the uninstaller"
!insertmacro MUI_PAGE_DIRECTORY

!insertmacro MUI_PAGE_INSTFILES

!define MUI_FINISHPAGE_TITLE "${PRODUCT} is installed"
!define MUI_FINISHPAGE_TEXT "Your DAW finds ${PRODUCT} in the VST3 folder at its next plug-in scan, and its factory presets in its preset browser. The user manual is in the Start menu (${PRODUCT} user manual).$\r$\n$\r$\nTo remove ${PRODUCT}, use Apps in the Windows settings (or Programs and Features).$toolNote"
!insertmacro MUI_PAGE_FINISH
!endif

!ifdef MAKE_UNINSTALLER
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!endif

!insertmacro MUI_LANGUAGE "English"

;--------------------------------------------------------------------------------------------------
; Lists separated by one character

; The entries of $R0, separated by $R9, without those equal to $R1 (letter case aside), in $R2,
; with every other entry and separator as it was (empty entries included); $R3 is 1 when an
; entry was left out, else 0.
!macro DefineWithoutEntry un
Function ${un}WithoutEntry
    StrCpy $R2 ""
    StrCpy $R3 0
    StrCpy $R4 ""   ; the entry being read
    StrCpy $R5 0    ; where in $R0
    StrCpy $R8 0    ; whether $R2 holds an entry yet
    StrLen $R6 $R0

    ${Do}
        StrCpy $R7 ""
        ${If} $R5 < $R6
            StrCpy $R7 $R0 1 $R5
            IntOp $R5 $R5 + 1
        ${EndIf}

        ${If} $R7 != ""
        ${AndIf} $R7 != $R9
            StrCpy $R4 "$R4$R7"
        ${Else}
            ${If} $R4 == $R1
                StrCpy $R3 1
            ${ElseIf} $R8 == 1
                StrCpy $R2 "$R2$R9$R4"
            ${Else}
                StrCpy $R2 "$R4"
                StrCpy $R8 1
            ${EndIf}

            StrCpy $R4 ""
            ${If} $R7 == ""
                ${Break}
            ${EndIf}
        ${EndIf}
    ${Loop}
FunctionEnd
!macroend

!ifdef MAKE_UNINSTALLER
!insertmacro DefineWithoutEntry "un."
!else
!insertmacro DefineWithoutEntry ""
!endif

!ifndef MAKE_UNINSTALLER
;--------------------------------------------------------------------------------------------------
; Installing

; An earlier installation (of this version or another) is taken away first by its own
; uninstaller, so that nothing of it stays behind and Windows keeps one entry for lumenfold.
Section "-Earlier installation"
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "UninstallString"
    ${If} $0 != ""
        StrCpy $0 $0 "" 1       ; without the quotes
        StrCpy $0 $0 -1
        ${GetParent} $0 $1
        ${If} ${FileExists} $0
            DetailPrint "Removing the installation in $1"
            ExecWait '"$0" /S _?=$1'
            Delete $0
            RMDir $1
        ${EndIf}
    ${EndIf}
SectionEnd

Section "VST3 plug-in (required)" SecPlugin
    SectionIn RO
    SetOutPath "${VST3_FOLDER}"
    File /r "${BUNDLE}\*.*"

    SetOutPath "$INSTDIR"
    File "/oname=uninstall.exe" "${UNINSTALLER}"

    ; The manual comes with the plug-in, its shortcut in every user's Start menu.
    SetOutPath "$INSTDIR\manual"
    File /r "${MANUAL}\*.*"
    CreateDirectory "$SMPROGRAMS\${PRODUCT}"
    CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} user manual.lnk" "$INSTDIR\manual\user-manual.html"
SectionEnd

Section "Factory presets" SecPresets
    SetOutPath "${PRESET_FOLDER}"
    File "${PRESETS}\*.vstpreset"
SectionEnd

SectionGroup /e "Command-line tool" SecToolGroup
    Section "lumenfold-render.exe" SecTool
        SetOutPath "$INSTDIR"
        File "${RENDERER}"
        StrCpy $toolNote "$\r$\n$\r$\nThe command-line tool is $INSTDIR\lumenfold-render.exe (lumenfold-render --help tells how to use it)."
    SectionEnd

    Section /o "Put it on the PATH" SecPath
        StrCpy $addedToPath 0
        ClearErrors
        ReadRegStr $R0 HKLM "${ENVIRONMENT_KEY}" "Path"

        ; A PATH longer than this installer's strings would be cut short: it is left alone.
        StrLen $0 $R0
        StrLen $1 $INSTDIR
        IntOp $0 $0 + $1
        ${If} ${Errors}
        ${OrIf} $0 >= 1000
            DetailPrint "The PATH is too long to change safely: add $INSTDIR to it by hand."
            Return
        ${EndIf}

        StrCpy $R1 $INSTDIR
        StrCpy $R9 ";"
        Call WithoutEntry
        ${If} $R3 == 1
            Return   ; there already, and it stays when lumenfold goes
        ${EndIf}

        ${If} $R0 == ""
            StrCpy $R0 $INSTDIR
        ${Else}
            StrCpy $0 $R0 1 -1
            ${If} $0 == ";"
                StrCpy $R0 "$R0$INSTDIR"
            ${Else}
                StrCpy $R0 "$R0;$INSTDIR"
            ${EndIf}
        ${EndIf}

        WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" $R0
        SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
        StrCpy $addedToPath 1
        DetailPrint "Added $INSTDIR to the PATH"
        StrCpy $toolNote "$\r$\n$\r$\nThe command-line tool lumenfold-render, in $INSTDIR, is on the PATH: open a new Command Prompt or PowerShell window to run it by name (windows open now keep the old PATH)."
    SectionEnd
SectionGroupEnd

Section "-Register"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${COMPANY}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\uninstall.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "AddedToPath" $addedToPath

    ; What was chosen, offered again by the next installation.
    StrCpy $0 ""
    ${If} ${SectionIsSelected} ${SecPresets}
        StrCpy $0 "$0,presets"
    ${EndIf}
    ${If} ${SectionIsSelected} ${SecTool}
        StrCpy $0 "$0,tool"
    ${EndIf}
    ${If} ${SectionIsSelected} ${SecPath}
        StrCpy $0 "$0,path"
    ${EndIf}
    StrCpy $0 $0 "" 1
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Components" $0

    ; The size Windows shows, in KiB: the plug-in, the presets and this folder.
    ${GetSize} "${VST3_FOLDER}" "/S=0K" $0 $1 $2
    ${GetSize} "$INSTDIR" "/S=0K" $3 $1 $2
    IntOp $0 $0 + $3
    ${If} ${SectionIsSelected} ${SecPresets}
        ${GetSize} "${PRESET_FOLDER}" "/S=0K" $3 $1 $2
        IntOp $0 $0 + $3
    ${EndIf}
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecPlugin} "The lumenfold VST3 plug-in, in the folder every VST3 host scans."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecPresets} "Twelve factory presets, for every user, in the hosts' preset browsers."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecToolGroup} "lumenfold-render.exe: runs audio files through the plug-in from the command line."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecTool} "lumenfold-render.exe, beside the uninstaller."
    !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} "Adds the tool's folder to the PATH of every user, so that cmd and PowerShell find it."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; The PATH entry is for the tool: choosing it chooses the tool, leaving the tool out leaves it out.
Function .onSelChange
    ${If} ${SectionIsSelected} ${SecPath}
        !insertmacro SelectSection ${SecTool}
    ${EndIf}
    ${IfNot} ${SectionIsSelected} ${SecTool}
        !insertmacro UnselectSection ${SecPath}
    ${EndIf}
FunctionEnd

; /COMPONENTS=presets,tool,path chooses what a silent installation installs besides the plug-in.
!macro ChooseIfListed name section
    StrCpy $R1 "${name}"
    Call WithoutEntry
    ${If} $R3 == 1
        !insertmacro SelectSection ${section}
    ${Else}
        !insertmacro UnselectSection ${section}
    ${EndIf}
    StrCpy $R0 $R2
!macroend

Function .onInit
    ; Presets for every user: $APPDATA is ProgramData from here on.
    SetShellVarContext all

    ; An earlier installation's folder is offered again.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\uninstall.exe"
        StrCpy $INSTDIR $0
    ${EndIf}

    ; The components: those named on the command line, else those an earlier installation
    ; chose (one made before the choice was kept tells only whether the tool was on the PATH),
    ; else the defaults.
    StrCpy $2 0   ; 1: named on the command line
    StrCpy $3 0   ; 1: a choice to apply
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/COMPONENTS=" $R0
    ${IfNot} ${Errors}
        StrCpy $2 1
        StrCpy $3 1
    ${Else}
        ClearErrors
        ReadRegStr $R0 HKLM "${UNINSTALL_KEY}" "Components"
        ${IfNot} ${Errors}
            StrCpy $3 1
        ${Else}
            ClearErrors
            ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "AddedToPath"
            ${If} $1 == 1
                StrCpy $R0 "presets,tool,path"
                StrCpy $3 1
            ${EndIf}
        ${EndIf}
    ${EndIf}

    ${If} $3 == 1
        StrCpy $R9 ","
        !insertmacro ChooseIfListed "presets" ${SecPresets}
        !insertmacro ChooseIfListed "tool" ${SecTool}
        !insertmacro ChooseIfListed "path" ${SecPath}
        ${If} ${SectionIsSelected} ${SecPath}
            !insertmacro SelectSection ${SecTool}
        ${EndIf}
        ; A name this installer does not know is refused from the command line; from an earlier
        ; installation (a later version's, say) it is let go.
        ${If} $R0 != ""
        ${AndIf} $2 == 1
            MessageBox MB_ICONSTOP "Unknown components: $R0 (known: presets, tool, path)" /SD IDOK
            SetErrorLevel 2
            Quit
        ${EndIf}
    ${EndIf}
FunctionEnd

!else
;--------------------------------------------------------------------------------------------------
; Making the uninstaller: a program that writes it beside itself and quits.

SilentInstall silent

Section
SectionEnd

Function .onInit
    WriteUninstaller "$EXEDIR\uninstall.exe"
    SetErrorLevel 0   ; leaving from here would otherwise count as aborted
    Quit
FunctionEnd

!endif

!ifdef MAKE_UNINSTALLER
;--------------------------------------------------------------------------------------------------
; Uninstalling: everything the installer put in place, and nothing else (presets of the user's
; own, in Documents, stay).

Section "Uninstall"
    SetShellVarContext all

    ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "AddedToPath"
    ${If} $0 == 1
        ClearErrors
        ReadRegStr $R0 HKLM "${ENVIRONMENT_KEY}" "Path"
        ${IfNot} ${Errors}
            StrCpy $R1 $INSTDIR
            StrCpy $R9 ";"
            Call un.WithoutEntry
            ${If} $R3 == 1
                WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" $R2
                SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
            ${EndIf}
        ${EndIf}
    ${EndIf}

    RMDir /r "${VST3_FOLDER}"
    ; Shared folders go only if nothing else is in them.
    RMDir "$COMMONFILES64\VST3"

    !include "${PRESET_REMOVAL}"
    RMDir "${PRESET_FOLDER}"
    RMDir "$APPDATA\VST3 Presets\${COMPANY}"
    RMDir "$APPDATA\VST3 Presets"

    Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} user manual.lnk"
    RMDir "$SMPROGRAMS\${PRODUCT}"
    RMDir /r "$INSTDIR\manual"
    Delete "$INSTDIR\lumenfold-render.exe"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$PROGRAMFILES64\${COMPANY}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"

    ; Run from its own folder, the uninstaller works from a copy of itself in a temporary
    ; folder, which cannot go while it runs: Windows takes it away when it next starts. (An
    ; installer replacing this installation runs it in place instead, and removes it itself.)
    ${If} $EXEDIR != $INSTDIR
        RMDir /REBOOTOK "$EXEDIR"
    ${EndIf}
SectionEnd
!endif
