#include "wendwin/wrappers_misc.h"

#include "wendwin/wrapstep.h"

// advapi32
WIN_WRAPF(int, 261, LSTATUS, RegCloseKey, (HKEY hKey), (hKey), ERROR_PROC_NOT_FOUND)
WIN_WRAPF(int, 263, LSTATUS, RegOpenKeyExA, (HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult), (hKey, lpSubKey, ulOptions, samDesired, phkResult), ERROR_PROC_NOT_FOUND)
WIN_WRAPF(int, 264, LSTATUS, RegQueryValueExA, (HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData), (hKey, lpValueName, lpReserved, lpType, lpData, lpcbData), ERROR_PROC_NOT_FOUND)
WIN_WRAP(bool, 266, BOOL, StartServiceCtrlDispatcherA, (const SERVICE_TABLE_ENTRYA* lpServiceStartTable), (lpServiceStartTable))
WIN_WRAP(int, 267, SERVICE_STATUS_HANDLE, RegisterServiceCtrlHandlerA, (LPCSTR lpServiceName, LPHANDLER_FUNCTION lpHandlerProc), (lpServiceName, lpHandlerProc))
WIN_WRAP(bool, 268, BOOL, SetServiceStatus, (SERVICE_STATUS_HANDLE hServiceStatus, LPSERVICE_STATUS lpServiceStatus), (hServiceStatus, lpServiceStatus))

// shell32
WIN_WRAPPROC(150, DragAcceptFiles, (HWND hWnd, BOOL fAccept), (hWnd, fAccept))
WIN_WRAP(uint, 151, UINT, DragQueryFileA, (HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch), (hDrop, iFile, lpszFile, cch))
WIN_WRAPPROC(152, DragFinish, (HDROP hDrop), (hDrop))
WIN_WRAPXF(handle, 223, HRESULT, SHGetSpecialFolderLocation, (HWND hwnd, INT csidl, PIDLIST_ABSOLUTE* ppidl), (hwnd, csidl, ppidl),
          if (ppidl) *ppidl = nullptr;, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND))
WIN_WRAP(bool, 224, BOOL, SHGetPathFromIDListA, (PCIDLIST_ABSOLUTE pidl, LPSTR pszPath), (pidl, pszPath))
WIN_WRAP(handle, 248, HINSTANCE, ShellExecuteA, (HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory, INT nShowCmd), (hwnd, lpOperation, lpFile, lpParameters, lpDirectory, nShowCmd))
WIN_WRAPXF(handle, 250, HRESULT, SHGetMalloc, (IMalloc** ppMalloc), (ppMalloc),
          if (ppMalloc) *ppMalloc = nullptr;, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND))

// ole32
WIN_WRAPF(handle, 163, HRESULT, CoInitializeEx, (LPVOID pvReserved, DWORD dwCoInit), (pvReserved, dwCoInit), HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND))
WIN_WRAPF(handle, 164, HRESULT, CoInitialize, (LPVOID pvReserved), (pvReserved), HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND))
WIN_WRAPPROC(165, CoUninitialize, (), ())
WIN_WRAPXF(handle, 251, HRESULT, CoCreateInstance, (REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv), (rclsid, pUnkOuter, dwClsContext, riid, ppv),
          if (ppv) *ppv = nullptr;
            win__holdref hold(pUnkOuter);, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND))

// oleaut32
WIN_WRAP(ptr, 178, BSTR, SysAllocString, (const OLECHAR* psz), (psz))
WIN_WRAPPROC(346, SysFreeString, (BSTR bstrString), (bstrString))

// oleacc
WIN_WRAPX(handle, 174, LRESULT, LresultFromObject, (REFIID riid, WPARAM wParam, LPUNKNOWN punk), (riid, wParam, punk),
          win__holdref hold(punk);)

// mfplat
WIN_WRAPF(int, 343, HRESULT, MFStartup, (ULONG Version, DWORD dwFlags), (Version, dwFlags), HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND))
WIN_WRAPF(int, 344, HRESULT, MFShutdown, (), (), HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND))
WIN_WRAPXF(int, 345, HRESULT, MFCreateAttributes, (IMFAttributes** ppMFAttributes, UINT32 cInitialSize), (ppMFAttributes, cInitialSize),
          if (ppMFAttributes) *ppMFAttributes = nullptr;, HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND))

// Shcore
WIN_WRAP(handle, 332, HRESULT, GetDpiForMonitor, (HMONITOR hmonitor, MONITOR_DPI_TYPE dpiType, UINT* dpiX, UINT* dpiY), (hmonitor, dpiType, dpiX, dpiY))

// xinput1_4
WIN_WRAP(handle, 335, DWORD, XInputSetState, (DWORD dwUserIndex, XINPUT_VIBRATION* pVibration), (dwUserIndex, pVibration))

// wsock32
WIN_WRAPF(int, 280, INT, WSACleanup, (), (), SOCKET_ERROR)
WIN_WRAPF(int, 286, INT, closesocket, (SOCKET s), (s), SOCKET_ERROR)

// winspool
WIN_WRAP(bool, 72, BOOL, GetDefaultPrinterA, (LPSTR pszBuffer, LPDWORD pcchBuffer), (pszBuffer, pcchBuffer))
WIN_WRAP(bool, 74, BOOL, EnumPrintersA, (DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned), (Flags, Name, Level, pPrinterEnum, cbBuf, pcbNeeded, pcReturned))
