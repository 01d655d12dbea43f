; bench/nsis/corvane.nsi: the same installation built with NSIS, as a benchmark peer.
;   makensis -DPAYLOAD=DIR -DOUTFILE=FILE corvane.nsi          the full installer
;   makensis -DEMPTY -DLICENSE=FILE -DOUTFILE=FILE corvane.nsi  same pages, no files
; Run silently with /S, or through its pages: licence (agreed with a radio button),
; the folder (offered as the setup's own) and the install page, which reads Close
; at the end. It installs what the setup installs, where the setup does: the seven
; files, two shortcuts, the settings marker and the uninstall entry.
Unicode true
SetCompressor lzma
; The setup's modules use a 16 MiB dictionary; NSIS gets the same.
SetCompressorDictSize 16
RequestExecutionLevel admin
XPStyle on

!define TITLE "Corvane Ver.1.0.0"
!define UNINST_KEY "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\TOLVA_CorvaneVer.1.0.0"
!define URL "https://www.tolva.example/"

Name "${TITLE}"
Caption "${TITLE}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\TOLVA\CorvaneVer.1.0.0"

LoadLanguageFile "${NSISDIR}\Contrib\Language files\English.nlf"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Japanese.nlf"

!ifdef EMPTY
  LicenseLangString LicenseText ${LANG_ENGLISH} "${LICENSE}"
  LicenseLangString LicenseText ${LANG_JAPANESE} "${LICENSE}"
!else
  LicenseLangString LicenseText ${LANG_ENGLISH} "${PAYLOAD}\en\License.rtf"
  LicenseLangString LicenseText ${LANG_JAPANESE} "${PAYLOAD}\ja\License.rtf"
!endif
LicenseData $(LicenseText)
LicenseForceSelection radiobuttons

Page license
Page directory
Page instfiles

Section "Corvane"
  SetOutPath "$INSTDIR"
!ifndef EMPTY
  File "${PAYLOAD}\Corvane.exe"
  StrCmp $LANGUAGE ${LANG_JAPANESE} japanese
    File "${PAYLOAD}\en\Readme.rtf"
    File "${PAYLOAD}\en\License.rtf"
    Goto documents_done
  japanese:
    File "${PAYLOAD}\ja\Readme.rtf"
    File "${PAYLOAD}\ja\License.rtf"
  documents_done:
  File "${PAYLOAD}\Default.lng"
  File "${PAYLOAD}\0411.lng"
  StrCmp $LANGUAGE ${LANG_JAPANESE} japanese_help
    File "${PAYLOAD}\en\Corvane.chm"
    Goto help_done
  japanese_help:
    File "${PAYLOAD}\ja\Corvane.chm"
  help_done:
  File "${PAYLOAD}\Uninst.exe"
!endif
  CreateShortcut "$SMPROGRAMS\${TITLE}.lnk" "$INSTDIR\Corvane.exe"
  CreateShortcut "$DESKTOP\${TITLE}.lnk" "$INSTDIR\Corvane.exe"
  WriteRegDWORD HKCU "Software\tolva\Corvane" "Install" 1
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${TITLE}"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\Uninst.exe" "TOLVA_CorvaneVer.1.0.0" "${TITLE}" "CorvaneVer.1.0.0"'
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "Ver.1.0.0"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "TOLVA"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\Corvane.exe"
  WriteRegStr HKLM "${UNINST_KEY}" "HelpLink" "${URL}"
  WriteRegStr HKLM "${UNINST_KEY}" "URLInfoAbout" "${URL}"
  WriteRegStr HKLM "${UNINST_KEY}" "URLUpdateInfo" "${URL}"
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  SectionGetSize 0 $0
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd
