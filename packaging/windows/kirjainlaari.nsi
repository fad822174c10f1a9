; The Windows installer of Kirjainlaari, made by scripts/build-windows.sh with
; NSIS (makensis) from the program folder that the install step makes.
;
; It installs for the current user (into the user's own program folder) or,
; with administrator rights, for all users (into Program Files); /CurrentUser
; and /AllUsers choose on the command line, /S installs silently. It adds one
; Start-menu entry and registers the uninstaller in Windows' list of programs.
; The uninstaller removes the files it installed, the entry and the
; registration, and leaves the user's settings (HKCU\Software\KirjainLaari)
; alone, as Windows programs do: they are the user's, not the installation's.
;
; Defined by the caller: KL_VERSION, KL_OUTFILE, KL_SIZE_KB, KL_ICON and the two
; file lists KL_FILES (File lines) and KL_UNFILES (Delete and RMDir lines).

Unicode true
; A 64-bit installer for a 64-bit program: the 32-bit stub does not run on a
; Windows without 32-bit support (or a 64-bit-only Wine).
Target amd64-unicode
SetCompressor /SOLID lzma

!define KL_NAME "Kirjainlaari"
!define KL_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Kirjainlaari"

Name "${KL_NAME}"
OutFile "${KL_OUTFILE}"
BrandingText "${KL_NAME} ${KL_VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${KL_VERSION}.0.0"
VIAddVersionKey /LANG=1035 "ProductName" "${KL_NAME}"
VIAddVersionKey /LANG=1035 "ProductVersion" "${KL_VERSION}"
VIAddVersionKey /LANG=1035 "FileVersion" "${KL_VERSION}"
VIAddVersionKey /LANG=1035 "FileDescription" "${KL_NAME} ${KL_VERSION}:n asennus"
VIAddVersionKey /LANG=1035 "CompanyName" "${KL_NAME}"
VIAddVersionKey /LANG=1035 "LegalCopyright" "© 2026 Kirjainlaari developers"

; Per user or for all users.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${KL_NAME}"
; An update goes where the installed program is.
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_KEY "${KL_UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_INSTDIR_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_KEY "${KL_UNINSTALL_KEY}"
!define MULTIUSER_INSTALLMODE_DEFAULT_REGISTRY_VALUENAME "InstallLocation"
!define MULTIUSER_INSTALLMODEPAGE_TEXT_TOP "Asennetaanko $(^NameDA) vain sinulle vai kaikille tämän tietokoneen käyttäjille? $(^ClickNext)"
!define MULTIUSER_INSTALLMODEPAGE_TEXT_ALLUSERS "Kaikille tämän tietokoneen käyttäjille"
!define MULTIUSER_INSTALLMODEPAGE_TEXT_CURRENTUSER "Vain minulle"
!include MultiUser.nsh
!include MUI2.nsh

!define MUI_ICON "${KL_ICON}"
!define MUI_UNICON "${KL_ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\kirjainlaari.exe"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Finnish"
; The install-mode page's heading, which NSIS's Finnish texts lack.
LangString MULTIUSER_TEXT_INSTALLMODE_TITLE ${LANG_FINNISH} "Valitse käyttäjät"
LangString MULTIUSER_TEXT_INSTALLMODE_SUBTITLE ${LANG_FINNISH} "Valitse, kenelle $(^NameDA) asennetaan."

Function .onInit
  !insertmacro MULTIUSER_INIT
FunctionEnd

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

Section "Kirjainlaari"
  SectionIn RO
  SetOutPath "$INSTDIR"
  !include "${KL_FILES}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${KL_NAME}.lnk" "$INSTDIR\kirjainlaari.exe"

  ; SHCTX: HKLM for all users, HKCU for one.
  WriteRegStr SHCTX "${KL_UNINSTALL_KEY}" "DisplayName" "${KL_NAME}"
  WriteRegStr SHCTX "${KL_UNINSTALL_KEY}" "DisplayVersion" "${KL_VERSION}"
  WriteRegStr SHCTX "${KL_UNINSTALL_KEY}" "Publisher" "${KL_NAME}"
  WriteRegStr SHCTX "${KL_UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\kirjainlaari.exe,0"
  WriteRegStr SHCTX "${KL_UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${KL_UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode'
  WriteRegStr SHCTX "${KL_UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /$MultiUser.InstallMode /S'
  WriteRegDWORD SHCTX "${KL_UNINSTALL_KEY}" "EstimatedSize" ${KL_SIZE_KB}
  WriteRegDWORD SHCTX "${KL_UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${KL_UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !include "${KL_UNFILES}"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: files the user put there stay, and so does the folder.
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${KL_NAME}.lnk"
  DeleteRegKey SHCTX "${KL_UNINSTALL_KEY}"
  ; HKCU\Software\KirjainLaari, the user's settings, stays.
SectionEnd
