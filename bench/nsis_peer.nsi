; The launcher's job as a site would package it with NSIS instead: the lesson
; and the two documents stored uncompressed, the folder made at start, one
; window with the seven buttons and three labels (NSIS has no browser control
; of its own), the lesson extracted and started on a click with the same wait
; of up to 1000 ms for it to become idle, and on close the lesson ended and the
; folder deleted. bench/CMakeLists.txt passes TARGET, OUTFILE, LESSON, NOTICE,
; NOTES and the three hosts with -D.
Unicode true
Target ${TARGET}
SetCompress off
Name "zorvalin教程打包工具"
Caption "zorvalin教程打包工具"
OutFile "${OUTFILE}"
RequestExecutionLevel user

!include nsDialogs.nsh
!include LogicLib.nsh

!define FOLDER "C:\Program Files\zorvalin"
; STARTUPINFO and PROCESS_INFORMATION, for CreateProcess through the System plug-in.
!if ${NSIS_PTR_SIZE} > 4
  !define STARTUPINFO_SIZE 104
  !define PROCESS_INFORMATION_SIZE 24
!else
  !define STARTUPINFO_SIZE 68
  !define PROCESS_INFORMATION_SIZE 16
!endif

Var Lesson  ; the started lesson's process handle, ended on close

Page custom ShowWindowContents
; makensis wants one section; all the work is done from the window.
Section
SectionEnd

Function .onInit
  CreateDirectory "${FOLDER}"
FunctionEnd

Function ShowWindowContents
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateButton} 8 8 96 32 "开始观看教程"
  Pop $0
  ${NSD_OnClick} $0 StartLesson
  ${NSD_CreateButton} 112 8 112 32 "最全动画教程中心"
  Pop $0
  ${NSD_OnClick} $0 OpenSitePage
  ${NSD_CreateButton} 232 8 120 32 "zorvalin论坛"
  Pop $0
  ${NSD_OnClick} $0 OpenForum
  ${NSD_CreateButton} 8 56 96 32 "本站投稿"
  Pop $0
  ${NSD_OnClick} $0 OpenSubmissionNotice
  ${NSD_CreateButton} 112 56 112 32 "作者网站"
  Pop $0
  ${NSD_OnClick} $0 ShowAuthorNotice
  ${NSD_CreateButton} 232 56 120 32 "Trelvax"
  Pop $0
  ${NSD_OnClick} $0 OpenRankingSite
  ${NSD_CreateButton} 264 120 88 32 "教程说明文件"
  Pop $0
  ${NSD_OnClick} $0 OpenTutorialNotes
  ${NSD_CreateLabel} 8 96 312 24 "感谢本教程作者提供"
  Pop $0
  ${NSD_CreateLabel} 8 120 256 16 "播放过程中请勿关闭此工具，不然教程可能出错"
  Pop $0
  ${NSD_CreateLabel} 8 136 112 24 "广而告知"
  Pop $0
  nsDialogs::Show
FunctionEnd

Function StartLesson
  SetOutPath "${FOLDER}"
  File "/oname=velto77.exe" "${LESSON}"
  System::Alloc ${STARTUPINFO_SIZE}  ; zero-filled
  Pop $1
  System::Call "*$1(i ${STARTUPINFO_SIZE})"
  System::Alloc ${PROCESS_INFORMATION_SIZE}
  Pop $2
  System::Call 'kernel32::CreateProcessW(w "${FOLDER}\velto77.exe", w "$\"${FOLDER}\velto77.exe$\"", p 0, p 0, i 0, i 0, p 0, p 0, p r1, p r2) i .r0'
  ${If} $0 <> 0
    System::Call "*$2(p .r3, p .r4)"
    System::Call "kernel32::CloseHandle(p r4)"
    System::Call "user32::WaitForInputIdle(p r3, i 1000)"
    ${If} $Lesson != ""
      System::Call "kernel32::CloseHandle(p $Lesson)"
    ${EndIf}
    StrCpy $Lesson $3
  ${EndIf}
  System::Free $1
  System::Free $2
FunctionEnd

Function OpenSubmissionNotice
  SetOutPath "${FOLDER}"
  File "/oname=tougao.txt" "${NOTICE}"
  Exec 'notepad.exe "${FOLDER}\tougao.txt"'
FunctionEnd

Function OpenTutorialNotes
  SetOutPath "${FOLDER}"
  File "/oname=shuoming.txt" "${NOTES}"
  Exec 'notepad.exe "${FOLDER}\shuoming.txt"'
FunctionEnd

Function OpenSitePage
  ExecShell "open" "http://${SITE_HOST}/default.html"
FunctionEnd

Function OpenForum
  ExecShell "open" "http://${FORUM_HOST}"
FunctionEnd

Function OpenRankingSite
  ExecShell "open" "http://${RANKING_HOST}"
FunctionEnd

Function ShowAuthorNotice
  MessageBox MB_OK "作者暂时没有主页"
FunctionEnd

; Runs however the window goes, the close box included.
Function .onGUIEnd
  ${If} $Lesson != ""
    System::Call "kernel32::TerminateProcess(p $Lesson, i 0)"
    System::Call "kernel32::WaitForSingleObject(p $Lesson, i 1000)"
    System::Call "kernel32::CloseHandle(p $Lesson)"
  ${EndIf}
  SetOutPath "$TEMP"  ; a folder that is the current directory cannot be removed
  RMDir /r "${FOLDER}"
FunctionEnd
