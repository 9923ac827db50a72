; The Windows installer of the desktop program and the command line (NSIS 3, Unicode).
; scripts/package-windows.sh compiles it with makensis and defines:
;
;   NORVANE_VERSION      the project's version, MAJOR.MINOR.PATCH
;   NORVANE_BIN_DIR      the directory of the two stripped programs of the i686 build (32-bit:
;                        the build that is shipped, for 32-bit and 64-bit Windows alike)
;   NORVANE_ICON         the program's icon (resources/icon.ico)
;   NORVANE_IMAGE_NAME   the build name of the image the programs carry
;   NORVANE_OUTFILE      the installer to write
;
; Per machine: the programs go under Program Files, the Start-menu entry is the all-users one,
; and the uninstaller is registered under HKLM's Uninstall key, where Apps & Features (and
; "Programs and Features") list it. /S installs and uninstalls without a window; /D=DIR (last on
; the command line, unquoted) picks another directory.
;
; The uninstaller removes exactly what the installer put there: the three files, the entry, the
; key, and the directory when nothing else is left in it. The programs keep no settings; what
; they write is each user's update history (%LOCALAPPDATA%\Norvane\fwupdate\history.jsonl), the
; record of which PLC got which image, and that stays: it is the users' data.
; As every NSIS uninstaller, it runs from a copy of itself in the user's temporary directory (so
; that it can remove its own file), which Windows is asked to delete at the next restart;
; "uninstall.exe /S" returns while that copy is still at work.

!macro NORVANE_REQUIRE NAME
  !ifndef ${NAME}
    !error "${NAME} is not defined: scripts/package-windows.sh compiles this script"
  !endif
!macroend
!insertmacro NORVANE_REQUIRE NORVANE_VERSION
!insertmacro NORVANE_REQUIRE NORVANE_BIN_DIR
!insertmacro NORVANE_REQUIRE NORVANE_ICON
!insertmacro NORVANE_REQUIRE NORVANE_IMAGE_NAME
!insertmacro NORVANE_REQUIRE NORVANE_OUTFILE

Unicode true
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Norvane PLC Firmware Update Program"
!define PUBLISHER "Norvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\NorvaneFirmwareUpdate"
!define DESKTOP_EXE "norvane-fwupdate.exe"
!define CLI_EXE "norvane-fwupdate-cli.exe"
!define UNINSTALLER "uninstall.exe"

; The 32-bit programs: "Program Files (x86)" on 64-bit Windows, where the Uninstall key is the
; 32-bit view's (WOW6432Node), as for every 32-bit program; Apps & Features lists both views.
!define START_MENU_LINK "$SMPROGRAMS\${PRODUCT}.lnk"
InstallDir "$PROGRAMFILES\${PRODUCT}"

; MAJOR.MINOR.PATCH.0 for the version resource, which wants four numbers.
!searchparse /noerrors "${NORVANE_VERSION}" "" VERSION_MAJOR "." VERSION_MINOR "." VERSION_PATCH
!ifndef VERSION_PATCH
  !error "NORVANE_VERSION is '${NORVANE_VERSION}'; it must be MAJOR.MINOR.PATCH"
!endif

Name "${PRODUCT}"
Caption "${PRODUCT} ${NORVANE_VERSION} Setup"
BrandingText "${PUBLISHER} ${NORVANE_VERSION}"
OutFile "${NORVANE_OUTFILE}"
; A new version installs over the old one, in the directory that one was installed into.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

; ---- The installer's own version information and icon ----------------------------------------
VIProductVersion "${VERSION_MAJOR}.${VERSION_MINOR}.${VERSION_PATCH}.0"
VIFileVersion "${VERSION_MAJOR}.${VERSION_MINOR}.${VERSION_PATCH}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${NORVANE_VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${NORVANE_VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright ${PUBLISHER}. All rights reserved."
VIAddVersionKey /LANG=1033 "Comments" "Carries the firmware image ${NORVANE_IMAGE_NAME}"

!define MUI_ICON "${NORVANE_ICON}"
!define MUI_UNICON "${NORVANE_ICON}"
!define MUI_ABORTWARNING

; ---- Pages ---------------------------------------------------------------------------------
!define MUI_WELCOMEPAGE_TEXT "This installs the ${PRODUCT} ${NORVANE_VERSION} for every \
user of this computer: the desktop program, with an entry in the Start menu, and the command \
line norvane-fwupdate-cli.$\r$\n$\r$\nIt carries the firmware image ${NORVANE_IMAGE_NAME}.\
$\r$\n$\r$\nClick Next to continue."
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; ---- Checks before anything is changed -----------------------------------------------------
; Ends the installer or uninstaller with a sentence (shown even under /S, where it goes nowhere
; but the exit status tells) and an exit status other than 0.
!macro NORVANE_REFUSE TEXT STATUS
  MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
  SetErrorLevel ${STATUS}
  Quit
!macroend

; Windows does not let a running program's file be opened for writing: such a program would
; keep its old file, or be half replaced.
!macro NORVANE_REFUSE_IF_OPEN FILE
  ${If} ${FileExists} "${FILE}"
    ClearErrors
    FileOpen $0 "${FILE}" a
    ${If} ${Errors}  ; (tests and clears the flag)
      !insertmacro NORVANE_REFUSE "The ${PRODUCT} is running (the desktop program or \
norvane-fwupdate-cli). Close it and run this again." 32
    ${EndIf}
    FileClose $0
  ${EndIf}
!macroend
!macro NORVANE_REFUSE_WHILE_RUNNING
  !insertmacro NORVANE_REFUSE_IF_OPEN "$INSTDIR\${DESKTOP_EXE}"
  !insertmacro NORVANE_REFUSE_IF_OPEN "$INSTDIR\${CLI_EXE}"
!macroend

!macro NORVANE_CHECK_MACHINE
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "admin"
    !insertmacro NORVANE_REFUSE "The ${PRODUCT} is installed for every user of this computer, \
which needs an administrator account. Run this again as an administrator." 5
  ${EndIf}
  SetShellVarContext all
!macroend

Function .onInit
  !insertmacro NORVANE_CHECK_MACHINE
FunctionEnd

; Before the files are copied (also under /S, which skips the pages, and after /D=).
Function NorvaneBeforeFiles
  !insertmacro NORVANE_REFUSE_WHILE_RUNNING
FunctionEnd

Function un.onInit
  !insertmacro NORVANE_CHECK_MACHINE
FunctionEnd

; ---- Installation --------------------------------------------------------------------------
Section "Install"
  Call NorvaneBeforeFiles
  SetOutPath "$INSTDIR"
  SetOverwrite on
  File "${NORVANE_BIN_DIR}\${DESKTOP_EXE}"
  File "${NORVANE_BIN_DIR}\${CLI_EXE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; The entry starts the desktop program in the installation directory.
  CreateShortcut "${START_MENU_LINK}" "$INSTDIR\${DESKTOP_EXE}" "" \
                 "$INSTDIR\${DESKTOP_EXE}" 0 SW_SHOWNORMAL "" "${PRODUCT}"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${NORVANE_VERSION}"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMajor" ${VERSION_MAJOR}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMinor" ${VERSION_MINOR}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${DESKTOP_EXE},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  ; _?= runs the uninstaller in place, so that the command returns when it has ended, with its
  ; status (32 while a program runs); without it the uninstaller goes on in a copy of itself and
  ; the command returns 0 at once, whatever the copy then does. (_?= comes last, unquoted.)
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" \
              '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; ---- Uninstallation ------------------------------------------------------------------------
Section "Uninstall"
  !insertmacro NORVANE_REFUSE_WHILE_RUNNING
  Delete "$INSTDIR\${DESKTOP_EXE}"
  Delete "$INSTDIR\${CLI_EXE}"
  Delete "${START_MENU_LINK}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; Run in place (the quiet uninstall's _?=) the uninstaller's own file is in use: Windows
  ; deletes it, and then the directory, at the next restart.
  Delete /REBOOTOK "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: files someone put beside the programs stay, and so does their directory.
  RMDir /REBOOTOK "$INSTDIR"
SectionEnd
