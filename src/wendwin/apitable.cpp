/*
 * Keeps a constant table of Win32 functions, one row per function number, and hands out copies of
 * a row's DLL number, fallback result and export name. The table never changes at run time and
 * nothing here loads a DLL, so no start call or lock is needed and several threads may read at
 * once. The binder calls win__apilookup while it binds a slot; that goes through win__apientry for
 * the range test and win__apidescribe for the copying. win__apikind reads the same rows but gives
 * only the wrapper letter. A row's position is its number, so inserting one in the middle
 * renumbers those behind it.
 */
#include "wendwin/apitable.h"

namespace {

// A row is found by its position alone; the numbers at the right of the table are for the reader
// and the compiler does not check them. win__tablesize fixes the array's length: a row too many
// does not compile, but a row too few does and leaves a zero-filled row at the end, with DLL 0 and
// a null name. Change the constant and the rows together, and add new functions at the end so that
// existing numbers keep their meaning.
struct win__row {
  // Index into kDllNames in binder.cpp, so both lists must keep the same order. Some numbers, such
  // as 7 and 9, have no row here. Number 0 names no DLL: win__bind refuses it with win__bindbaddll
  // before it tries to load anything.
  int32_t dll;                // 1..22, the binder's DLL list
  // The binder converts this value to the wrapper's type. 15700 in row 339 comes out of
  // win__bindint unchanged. 0x80004005 in row 332 needs the cast, because the literal is unsigned
  // and braces do not allow the narrowing; stored here it is -2147467259, which win__bindint and
  // win__bindhandle pass on with its sign, while win__bindword and win__binduint would answer 0
  // for it.
  int32_t resultwhenmissing;  // what the wrapper answers when the function cannot be bound
  // Handed to GetProcAddress as it stands, and that search is case sensitive. A misspelt name
  // therefore still builds and shows up only at run time, as a slot with win__bindprocnotfound.
  // The A and W forms of a function are different exports and need rows of their own, as
  // DeleteFileA in row 32 and DeleteFileW in row 352 have.
  const char* name;           // exact export name ("" for the one unused row)
  // The binder does not look at this letter: a row with 0 can still be bound by number. Rows that
  // repeat a name may differ here, as RegisterClassA does with 0 in row 242 and 'w' in row 243.
  // Each such row also has its own binder slot, so it is bound and counted separately.
  char kind;                  // wrapper kind letter, 0 for rows without a wrapper
};

// DLLs: 1 user32, 2 shell32, 3 Shcore, 4 xinput1_4, 5 advapi32, 6 kernel32, 8 version, 10 gdi32,
// 13 ole32, 14 oleaut32, 16 winmm, 17 wsock32, 18 winspool, 19 comdlg32, 20 oleacc,
// 21 uiautomationcore, 22 mfplat. Names that occur twice are separate rows.
constexpr win__row kRows[win__tablesize] = {
    {10, 0, "SetMetaFileBitsEx", 'h'},  // 0
    {10, 0, "SetMapMode", 'i'},  // 1
    {10, 0, "PlayMetaFile", 'b'},  // 2
    {10, 0, "DeleteMetaFile", 'b'},  // 3
    {10, 0, "SetViewportExtEx", 'b'},  // 4
    {10, 0, "SetEnhMetaFileBits", 'h'},  // 5
    {10, 0, "GetEnhMetaFileHeader", 'i'},  // 6
    {10, 0, "PlayEnhMetaFile", 'b'},  // 7
    {10, 0, "DeleteEnhMetaFile", 'b'},  // 8
    {6, 0, "ExpandEnvironmentStringsA", 0},  // 9
    {19, 0, "ChooseColorA", 0},  // 10
    {19, 0, "GetSaveFileNameA", 0},  // 11
    {19, 0, "GetOpenFileNameA", 0},  // 12
    {1, 0, "RedrawWindow", 0},  // 13
    {1, 0, "CreatePopupMenu", 0},  // 14
    {1, 0, "AppendMenuA", 0},  // 15
    {1, 0, "GetSubMenu", 0},  // 16
    {1, 0, "GetMenuItemID", 0},  // 17
    {1, 0, "GetMenuItemCount", 0},  // 18
    {1, 0, "CheckMenuItem", 0},  // 19
    {1, 0, "EnableMenuItem", 0},  // 20
    {1, 0, "InsertMenuItemA", 0},  // 21
    {1, 0, "DestroyMenu", 0},  // 22
    {1, 0, "TrackPopupMenu", 0},  // 23
    {1, 0, "GetFocus", 0},  // 24
    {1, 0, "SetFocus", 0},  // 25
    {1, 0, "GetParent", 0},  // 26
    {1, 0, "SetParent", 0},  // 27
    {6, 0, "CreateDirectoryA", 'b'},  // 28
    {6, 0, "GetFileAttributesA", 'i'},  // 29
    {6, 0, "GetLocalTime", 'v'},  // 30
    {6, 0, "SetLocalTime", 0},  // 31
    {6, 0, "DeleteFileA", 'b'},  // 32
    {6, 0, "MoveFileA", 0},  // 33
    {6, 0, "SetFileAttributesA", 'b'},  // 34
    {10, 0, "GetBitmapBits", 0},  // 35
    {10, 0, "GetDIBits", 'i'},  // 36
    {1, 0, "IsClipboardFormatAvailable", 'b'},  // 37
    {1, 0, "EmptyClipboard", 'b'},  // 38
    {1, 0, "OpenClipboard", 'b'},  // 39
    {1, 0, "CloseClipboard", 'b'},  // 40
    {1, 0, "GetClipboardSequenceNumber", 0},  // 41
    {10, 0, "GdiFlush", 'b'},  // 42
    {10, 0, "CreateCompatibleDC", 'h'},  // 43
    {10, 0, "CreateDIBSection", 'h'},  // 44
    {10, 0, "CreateCompatibleBitmap", 0},  // 45
    {10, 0, "CreateBitmap", 0},  // 46
    {10, 0, "SetTextColor", 'i'},  // 47
    {10, 0, "SetBkColor", 'i'},  // 48
    {10, 0, "SetBkMode", 'i'},  // 49
    {10, 0, "CreateBrushIndirect", 'h'},  // 50
    {6, 0, "MulDiv", 'i'},  // 51
    {1, 0, "GetSysColor", 'i'},  // 52
    {10, 0, "ExtTextOutA", 'b'},  // 53
    {1, 0, "GetDesktopWindow", 'h'},  // 54
    {6, 0, "HeapAlloc", 'p'},  // 55
    {6, 0, "HeapReAlloc", 'p'},  // 56
    {6, 0, "HeapSize", 'h'},  // 57
    {6, 0, "HeapFree", 'b'},  // 58
    {6, 0, "GlobalHandle", 'h'},  // 59
    {6, 0, "GlobalSize", 'i'},  // 60
    {6, 0, "GlobalFree", 'h'},  // 61
    {6, 0, "GlobalUnlock", 'b'},  // 62
    {1, 0, "GetClipboardData", 'h'},  // 63
    {1, 0, "SetClipboardData", 'h'},  // 64
    {6, 0, "GlobalLock", 'p'},  // 65
    {6, 0, "GlobalAlloc", 'h'},  // 66
    {6, 0, "GlobalReAlloc", 'h'},  // 67
    {1, 0, "LoadCursorFromFileA", 'h'},  // 68
    {1, 0, "SetSystemCursor", 0},  // 69
    {1, 0, "CopyIcon", 0},  // 70
    {1, 0, "CopyImage", 0},  // 71
    {18, 0, "GetDefaultPrinterA", 'b'},  // 72
    {6, 0, "GetVersionExA", 'b'},  // 73
    {18, 0, "EnumPrintersA", 'b'},  // 74
    {10, 0, "CreateICA", 'h'},  // 75
    {6, 0, "GetProfileStringA", 0},  // 76
    {1, 0, "GetDC", 'h'},  // 77
    {6, 0, "GetVersion", 'i'},  // 78
    {10, 0, "EnumFontsA", 'i'},  // 79
    {10, 0, "EnumFontFamiliesExA", 'b'},  // 80
    {10, 0, "GetStockObject", 0},  // 81
    {6, 0, "GetCurrentThread", 0},  // 82
    {6, 0, "GetCurrentThreadId", 0},  // 83
    {1, 0, "ClipCursor", 0},  // 84
    {1, 0, "GetClipCursor", 0},  // 85
    {1, 0, "GetCapture", 0},  // 86
    {1, 0, "SetCapture", 'h'},  // 87
    {1, 0, "ReleaseCapture", 'b'},  // 88
    {1, 0, "PostMessageA", 'b'},  // 89
    {1, 0, "GetActiveWindow", 0},  // 90
    {1, 0, "ShowCursor", 0},  // 91
    {1, 0, "SetCursorPos", 0},  // 92
    {1, 0, "SetCursor", 'h'},  // 93
    {1, 0, "GetCursor", 0},  // 94
    {1, 0, "GetCursorPos", 'b'},  // 95
    {1, 0, "GetWindowTextA", 0},  // 96
    {1, 0, "GetWindowTextLengthA", 0},  // 97
    {1, 0, "SetWindowTextA", 'b'},  // 98
    {6, 0, "GetModuleHandleA", 'h'},  // 99
    {1, 0, "GetWindowPlacement", 'b'},  // 100
    {1, 0, "SetWindowPlacement", 0},  // 101
    {10, 0, "GetTextExtentPointA", 'b'},  // 102
    {10, 0, "TextOutA", 'b'},  // 103
    {1, 0, "GetSysColorBrush", 'h'},  // 104
    {10, 0, "CreateSolidBrush", 0},  // 105
    {1, 0, "LoadIconA", 'h'},  // 106
    {1, 0, "LoadCursorA", 'h'},  // 107
    {1, 0, "DestroyCursor", 0},  // 108
    {1, 0, "FillRect", 'i'},  // 109
    {1, 0, "FrameRect", 0},  // 110
    {1, 0, "InvalidateRect", 'b'},  // 111
    {10, 0, "StretchBlt", 'b'},  // 112
    {1, 0, "", 0},  // 113
    {1, 0, "GetWindowRect", 'b'},  // 114
    {1, 0, "GetClientRect", 0},  // 115
    {1, 0, "MoveWindow", 'b'},  // 116
    {1, 0, "SetWindowPos", 'b'},  // 117
    {1, 0, "DestroyWindow", 'b'},  // 118
    {1, 0, "ShowWindow", 'b'},  // 119
    {1, 0, "RegisterClassExA", 'w'},  // 120
    {1, 0, "IsWindowVisible", 'b'},  // 121
    {1, 0, "IsIconic", 'b'},  // 122
    {1, 0, "GetWindowDC", 'h'},  // 123
    {1, 0, "ReleaseDC", 'i'},  // 124
    {1, 0, "BeginPaint", 'h'},  // 125
    {1, 0, "EndPaint", 'b'},  // 126
    {1, 0, "SendMessageA", 'h'},  // 127
    {1, 0, "EnumDisplaySettingsA", 0},  // 128
    {10, 0, "CreateDCA", 0},  // 129
    {10, 0, "DeleteDC", 'b'},  // 130
    {10, 0, "GetDeviceCaps", 'i'},  // 131
    {1, 0, "GetSystemMetrics", 'i'},  // 132
    {10, 0, "CreateRectRgn", 'h'},  // 133
    {10, 0, "CreateRoundRectRgn", 'h'},  // 134
    {10, 0, "GetRgnBox", 'i'},  // 135
    {1, 0, "SetWindowRgn", 'b'},  // 136
    {1, 0, "PostThreadMessageA", 0},  // 137
    {1, 0, "SetWindowLongA", 'i'},  // 138
    {1, 0, "GetWindowLongA", 'i'},  // 139
    {1, 0, "SetWindowLongPtrA", 'h'},  // 140
    {1, 0, "GetWindowLongPtrA", 'h'},  // 141
    {1, 0, "SetClassLongA", 0},  // 142
    {1, 0, "SetClassLongPtr", 0},  // 143
    {1, 0, "CallWindowProcA", 0},  // 144
    {1, 0, "SystemParametersInfoA", 'b'},  // 145
    {1, 0, "RegisterClipboardFormatA", 'u'},  // 146
    {1, 0, "CountClipboardFormats", 0},  // 147
    {1, 0, "ClientToScreen", 'b'},  // 148
    {1, 0, "ScreenToClient", 0},  // 149
    {2, 0, "DragAcceptFiles", 'v'},  // 150
    {2, 0, "DragQueryFileA", 'u'},  // 151
    {2, 0, "DragFinish", 'v'},  // 152
    {1, 0, "SetTimer", 0},  // 153
    {1, 0, "KillTimer", 0},  // 154
    {1, 0, "WaitMessage", 'b'},  // 155
    {6, 0, "GetProcessHeap", 'h'},  // 156
    {6, 0, "SetPriorityClass", 'b'},  // 157
    {6, 0, "GetPriorityClass", 'i'},  // 158
    {6, 0, "SetThreadPriority", 'b'},  // 159
    {6, 0, "SetThreadPriorityBoost", 0},  // 160
    {6, 0, "GetThreadPriority", 'i'},  // 161
    {6, 0, "GetThreadPriorityBoost", 0},  // 162
    {13, 0, "CoInitializeEx", 'h'},  // 163
    {13, 0, "CoInitialize", 'h'},  // 164
    {13, 0, "CoUninitialize", 'v'},  // 165
    {21, 0, "UiaRaiseNotificationEvent", 0},  // 166
    {21, 0, "UiaHostProviderFromHwnd", 0},  // 167
    {21, 0, "UiaRaiseAutomationEvent", 0},  // 168
    {21, 0, "UiaRaiseAutomationPropertyChangedEvent", 0},  // 169
    {21, 0, "UiaReturnRawElementProvider", 0},  // 170
    {21, 0, "UiaClientsAreListening", 0},  // 171
    {1, 0, "NotifyWinEvent", 0},  // 172
    {20, 0, "CreateStdAccessibleObject", 0},  // 173
    {20, 0, "LresultFromObject", 'h'},  // 174
    {13, 0, "IsEqualGUID", 0},  // 175
    {13, 0, "IsEqualGUID", 0},  // 176
    {13, 0, "IsEqualGUID", 0},  // 177
    {14, 0, "SysAllocString", 'p'},  // 178
    {6, 0, "CreateMutexA", 'h'},  // 179
    {6, 0, "ReleaseMutex", 'b'},  // 180
    {6, 0, "WaitForSingleObject", 'i'},  // 181
    {6, 0, "WaitForSingleObjectEx", 'i'},  // 182
    {6, 0, "CreateEventA", 'h'},  // 183
    {6, 0, "SetEvent", 'b'},  // 184
    {6, 0, "ResetEvent", 'b'},  // 185
    {6, 0, "PulseEvent", 0},  // 186
    {6, 0, "InterlockedIncrement", 0},  // 187
    {6, 0, "InterlockedDecrement", 0},  // 188
    {8, 0, "GetFileVersionInfoSizeA", 0},  // 189
    {8, 0, "GetFileVersionInfoA", 0},  // 190
    {8, 0, "VerQueryValueA", 0},  // 191
    {6, 0, "GetCurrentProcessId", 'i'},  // 192
    {6, 0, "ExitProcess", 0},  // 193
    {6, 0, "GetExitCodeProcess", 0},  // 194
    {6, 0, "CreateThread", 'h'},  // 195
    {6, 0, "SuspendThread", 0},  // 196
    {6, 0, "ResumeThread", 0},  // 197
    {6, 0, "GetCurrentProcess", 'h'},  // 198
    {6, 0, "GetLastError", 'i'},  // 199
    {6, 0, "GetStdHandle", 'h'},  // 200
    {6, 0, "SetStdHandle", 0},  // 201
    {6, 0, "GetConsoleScreenBufferInfo", 'b'},  // 202
    {6, 0, "FillConsoleOutputCharacterA", 'b'},  // 203
    {6, 0, "FillConsoleOutputAttribute", 'b'},  // 204
    {6, 0, "GetConsoleMode", 0},  // 205
    {6, 0, "SetConsoleCursorPosition", 'b'},  // 206
    {6, 0, "SetConsoleTitleA", 'b'},  // 207
    {6, 0, "SetConsoleCtrlHandler", 'b'},  // 208
    {6, 0, "GetNumberOfConsoleInputEvents", 0},  // 209
    {6, 0, "ReadConsoleInputA", 0},  // 210
    {1, 0, "GetMessageA", 0},  // 211
    {1, 0, "PeekMessageA", 'b'},  // 212
    {1, 0, "DispatchMessageA", 'i'},  // 213
    {1, 0, "TranslateMessage", 'b'},  // 214
    {6, 0, "GetDriveTypeA", 'u'},  // 215
    {6, 0, "SetErrorMode", 'u'},  // 216
    {6, 0, "ExitThread", 0},  // 217
    {6, 0, "TerminateThread", 0},  // 218
    {6, 0, "QueryPerformanceCounter", 'b'},  // 219
    {6, 0, "QueryPerformanceFrequency", 'b'},  // 220
    {6, 0, "GetVolumeInformationA", 'b'},  // 221
    {6, 0, "GetShortPathNameA", 'i'},  // 222
    {2, 0, "SHGetSpecialFolderLocation", 'h'},  // 223
    {2, 0, "SHGetPathFromIDListA", 'b'},  // 224
    {6, 0, "GetWindowsDirectoryA", 'u'},  // 225
    {6, 0, "GetSystemDirectoryA", 'u'},  // 226
    {6, 0, "GetTempPathA", 'i'},  // 227
    {6, 0, "FlushFileBuffers", 'b'},  // 228
    {6, 0, "CreateFileA", 'h'},  // 229
    {6, 0, "GetFileSize", 'i'},  // 230
    {6, 0, "GetSystemTime", 0},  // 231
    {6, 0, "CloseHandle", 'b'},  // 232
    {6, 0, "GetFileInformationByHandle", 'b'},  // 233
    {6, 0, "SetFilePointer", 'i'},  // 234
    {6, 0, "SetEndOfFile", 0},  // 235
    {6, 0, "WriteFile", 'b'},  // 236
    {6, 0, "ReadFile", 'b'},  // 237
    {6, 0, "GetLogicalDrives", 'i'},  // 238
    {6, 0, "FileTimeToLocalFileTime", 'b'},  // 239
    {6, 0, "FileTimeToDosDateTime", 'b'},  // 240
    {1, 0, "DefWindowProcA", 'h'},  // 241
    {1, 0, "RegisterClassA", 0},  // 242
    {1, 0, "RegisterClassA", 'w'},  // 243
    {1, 0, "CreateWindowExA", 'h'},  // 244
    {1, 0, "EnableWindow", 0},  // 245
    {1, 0, "IsWindowEnabled", 0},  // 246
    {1, 0, "UpdateWindow", 0},  // 247
    {2, 0, "ShellExecuteA", 'h'},  // 248
    {2, 0, "ShellExecuteExA", 0},  // 249
    {2, 0, "SHGetMalloc", 'h'},  // 250
    {13, 0, "CoCreateInstance", 'h'},  // 251
    {10, 0, "GetObjectA", 'i'},  // 252
    {10, 0, "CreateFontIndirectA", 'h'},  // 253
    {10, 0, "SelectObject", 'h'},  // 254
    {10, 0, "DeleteObject", 'b'},  // 255
    {6, 0, "Sleep", 'v'},  // 256
    {6, 0, "SleepEx", 0},  // 257
    {5, 0, "RegConnectRegistryA", 0},  // 258
    {5, 0, "RegCreateKeyExA", 0},  // 259
    {5, 0, "RegOpenKeyA", 0},  // 260
    {5, 0, "RegCloseKey", 'i'},  // 261
    {5, 0, "RegDeleteKeyA", 0},  // 262
    {5, 0, "RegOpenKeyExA", 'i'},  // 263
    {5, 0, "RegQueryValueExA", 'i'},  // 264
    {5, 0, "RegSetValueExA", 0},  // 265
    {5, 0, "StartServiceCtrlDispatcherA", 'b'},  // 266
    {5, 0, "RegisterServiceCtrlHandlerA", 'i'},  // 267
    {5, 0, "SetServiceStatus", 'b'},  // 268
    {5, 0, "OpenSCManagerA", 0},  // 269
    {5, 0, "CloseServiceHandle", 0},  // 270
    {5, 0, "CreateServiceA", 0},  // 271
    {5, 0, "OpenServiceA", 0},  // 272
    {5, 0, "DeleteService", 0},  // 273
    {16, 0, "timeGetTime", 0},  // 274
    {16, 0, "timeSetEvent", 'u'},  // 275
    {16, 0, "timeKillEvent", 'u'},  // 276
    {16, 0, "timeBeginPeriod", 'i'},  // 277
    {16, 0, "timeEndPeriod", 'i'},  // 278
    {17, 0, "WSAStartup", 0},  // 279
    {17, 0, "WSACleanup", 'i'},  // 280
    {17, 0, "WSAAsyncSelect", 0},  // 281
    {17, 0, "WSAGetLastError", 0},  // 282
    {17, 0, "socket", 0},  // 283
    {17, 0, "bind", 0},  // 284
    {17, 0, "listen", 0},  // 285
    {17, 0, "closesocket", 'i'},  // 286
    {17, 0, "getsockopt", 0},  // 287
    {17, 0, "accept", 0},  // 288
    {17, 0, "recv", 0},  // 289
    {17, 0, "send", 0},  // 290
    {17, 0, "getpeername", 0},  // 291
    {17, 0, "connect", 0},  // 292
    {17, 0, "ioctlsocket", 0},  // 293
    {6, 0, "FindFirstFileA", 'h'},  // 294
    {6, 0, "FindNextFileA", 'b'},  // 295
    {6, 0, "FindClose", 'b'},  // 296
    {6, 0, "RemoveDirectoryA", 'b'},  // 297
    {16, 0, "waveOutGetDevCapsA", 'i'},  // 298
    {16, 0, "waveOutOpen", 0},  // 299
    {16, 0, "waveOutClose", 0},  // 300
    {16, 0, "waveOutPrepareHeader", 0},  // 301
    {16, 0, "waveOutUnprepareHeader", 0},  // 302
    {16, 0, "waveOutWrite", 'i'},  // 303
    {16, 0, "waveInOpen", 0},  // 304
    {16, 0, "waveInClose", 0},  // 305
    {16, 0, "waveInPrepareHeader", 0},  // 306
    {16, 0, "waveInUnprepareHeader", 0},  // 307
    {16, 0, "waveInAddBuffer", 'i'},  // 308
    {16, 0, "waveInStart", 0},  // 309
    {16, 0, "waveInStop", 0},  // 310
    {16, 0, "waveInReset", 0},  // 311
    {16, 0, "midiOutGetNumDevs", 'u'},  // 312
    {16, 0, "midiOutGetDevCapsA", 'i'},  // 313
    {16, 0, "midiOutOpen", 'i'},  // 314
    {16, 0, "midiOutClose", 'i'},  // 315
    {16, 0, "midiOutReset", 'i'},  // 316
    {16, 0, "midiOutShortMsg", 'i'},  // 317
    {16, 0, "mciSendCommandA", 'i'},  // 318
    {16, 0, "mciGetErrorStringA", 0},  // 319
    {16, 0, "mciSendStringA", 0},  // 320
    {16, 0, "mciGetDeviceIDA", 0},  // 321
    {16, 0, "waveOutGetVolume", 'i'},  // 322
    {16, 0, "waveOutSetVolume", 'i'},  // 323
    {16, 0, "midiOutGetVolume", 0},  // 324
    {16, 0, "midiOutSetVolume", 'i'},  // 325
    {16, 0, "auxSetVolume", 0},  // 326
    {16, 0, "auxGetVolume", 0},  // 327
    {1, 0, "GetGuiResources", 'i'},  // 328
    {1, 0, "SetProcessDpiAwarenessContext", 'b'},  // 329
    {1, 0, "GetMonitorInfoA", 'h'},  // 330
    {1, 0, "EnumDisplayMonitors", 'h'},  // 331
    {3, (int32_t)0x80004005, "GetDpiForMonitor", 'h'},  // 332
    {1, 0, "SetLayeredWindowAttributes", 'h'},  // 333
    {4, (int32_t)0x80004005, "XInputGetState", 0},  // 334
    {4, (int32_t)0x80004005, "XInputSetState", 'h'},  // 335
    {8, 0, "GetFileVersionInfoSizeA", 0},  // 336
    {8, 0, "GetFileVersionInfoA", 0},  // 337
    {8, 0, "VerQueryValueA", 0},  // 338
    {6, 15700, "GetCurrentPackageFullName", 'i'},  // 339
    {1, 0, "GetDpiForWindow", 'i'},  // 340
    {1, 0, "GetDpiForSystem", 'i'},  // 341
    {1, 0, "GetClipboardSequenceNumber", 0},  // 342
    {22, 0, "MFStartup", 'i'},  // 343
    {22, 0, "MFShutdown", 'i'},  // 344
    {22, 0, "MFCreateAttributes", 'i'},  // 345
    {14, 0, "SysFreeString", 'v'},  // 346
    {6, 0, "MultiByteToWideChar", 'i'},  // 347
    {6, 0, "WideCharToMultiByte", 'i'},  // 348
    {6, 0, "GetLongPathNameW", 'i'},  // 349
    {6, 0, "GetLongPathNameA", 'i'},  // 350
    {6, 0, "GetShortPathNameW", 'i'},  // 351
    {6, 0, "DeleteFileW", 'b'},  // 352
};

}  // namespace

// Turns the raw fields of a row into the caller's variables. The text is copied into a
// std::string, so the caller may change or keep it without touching the table. It does no range
// test of its own; win__apientry has done that before it passes a row's fields on.
void win__apidescribe(int32_t dll, int32_t resultwhenmissing, const char* name, int32_t& outdll,
                      int32_t& outresultwhenmissing, std::string& outname) {
  // The numbers go first because they cannot fail, whereas copying the text may need memory and
  // throw. When it does throw, the exception passes through win__apientry and win__apilookup to
  // the catch in win__bind, which leaves the slot without an address.
  outdll = dll;
  outresultwhenmissing = resultwhenmissing;
  // Building a std::string from a null pointer is undefined, so null becomes an empty text. A
  // zero-filled row would have such a null name. The empty name of row 113 takes the normal path,
  // and both end the same way for the binder, which treats an empty name as nothing to look up.
  outname = name ? name : "";
}

// Gives defined outputs for whatever number comes in, so the caller needs no range test before the
// call. There is no return value to tell success from failure: DLL 0 is the sign of a number
// outside the table, since the rows themselves use 1 to 22. An empty name alone does not prove it,
// as row 113 is in range and has one.
void win__apientry(int32_t number, int32_t& dll, int32_t& resultwhenmissing, std::string& name,
                   std::string& spare) {
  // The outputs are reset before the range test. Otherwise a caller that reuses its variables in a
  // loop would see the previous row's DLL and name again after passing a bad number.
  dll = 0;
  resultwhenmissing = 0;
  name.clear();
  spare.clear();
  // The last row is 352, so 352 passes while 353 and -1 leave here with the cleared outputs. This
  // limit is the table's own; the binder tests numbers against win__slotcount, and a slot beyond
  // the table would get DLL 0 from here and end as win__bindbaddll.
  if (number < 0 || number >= win__tablesize) return;
  // A reference is enough, since the table is constant and lives as long as the program.
  const win__row& r = kRows[number];
  // For number 339 this passes 6, 15700 and "GetCurrentPackageFullName", and the caller receives
  // exactly these three values.
  win__apidescribe(r.dll, r.resultwhenmissing, r.name, dll, resultwhenmissing, name);
}

// Same result as win__apientry without the spare text. win__bind calls it while holding its lock,
// and win__reportrow does so through win__apiname, so it must not call back into binder functions
// that take that lock: std::mutex cannot be locked twice by one thread.
void win__apilookup(int32_t number, int32_t& dll, int32_t& resultwhenmissing, std::string& name) {
  // Only fills the parameter that win__apientry demands; it comes back empty and is dropped.
  std::string spare;
  win__apientry(number, dll, resultwhenmissing, name, spare);
}

// Reads the letter straight from the row, with no copying, so unlike the lookups above it cannot
// throw and needs no memory.
char win__apikind(int32_t number) {
  // A number outside the table gives the same 0 as a row without a wrapper. A caller that must
  // tell the two apart has to compare the number with win__tablesize itself.
  if (number < 0 || number >= win__tablesize) return 0;
  // The result is the character as written in the row, for example 'h' for 332 and the value 0,
  // not the digit '0', for 334.
  return kRows[number].kind;
}
