// Wrappers of the Win32 functions the system calls in advapi32, shell32, ole32, oleaut32, oleacc, mfplat, Shcore, xinput1_4, wsock32 and winspool.
// Each takes exactly the Win32 parameters, binds its function on first use, counts the call and
// answers the function's result, or the default of its row when the function cannot be bound.
// SHGetSpecialFolderLocation, SHGetMalloc, CoCreateInstance and MFCreateAttributes set their
// out-pointer to nil first, so it is nil whenever the function is not available.
// CoCreateInstance and LresultFromObject hold a reference on their interface parameter for the call.
#pragma once
#include "platform/win32_api.h"

// advapi32
LSTATUS win____RegCloseKey(HKEY hKey);
LSTATUS win____RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LSTATUS win____RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
BOOL win____StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* lpServiceStartTable);
SERVICE_STATUS_HANDLE win____RegisterServiceCtrlHandlerA(LPCSTR lpServiceName, LPHANDLER_FUNCTION lpHandlerProc);
BOOL win____SetServiceStatus(SERVICE_STATUS_HANDLE hServiceStatus, LPSERVICE_STATUS lpServiceStatus);

// shell32
VOID win____DragAcceptFiles(HWND hWnd, BOOL fAccept);
UINT win____DragQueryFileA(HDROP hDrop, UINT iFile, LPSTR lpszFile, UINT cch);
VOID win____DragFinish(HDROP hDrop);
HRESULT win____SHGetSpecialFolderLocation(HWND hwnd, INT csidl, PIDLIST_ABSOLUTE* ppidl);
BOOL win____SHGetPathFromIDListA(PCIDLIST_ABSOLUTE pidl, LPSTR pszPath);
HINSTANCE win____ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory, INT nShowCmd);
HRESULT win____SHGetMalloc(IMalloc** ppMalloc);

// ole32
HRESULT win____CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
HRESULT win____CoInitialize(LPVOID pvReserved);
void win____CoUninitialize();
HRESULT win____CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);

// oleaut32
BSTR win____SysAllocString(const OLECHAR* psz);
void win____SysFreeString(BSTR bstrString);

// oleacc
LRESULT win____LresultFromObject(REFIID riid, WPARAM wParam, LPUNKNOWN punk);

// mfplat
HRESULT win____MFStartup(ULONG Version, DWORD dwFlags);
HRESULT win____MFShutdown();
HRESULT win____MFCreateAttributes(IMFAttributes** ppMFAttributes, UINT32 cInitialSize);

// Shcore
HRESULT win____GetDpiForMonitor(HMONITOR hmonitor, MONITOR_DPI_TYPE dpiType, UINT* dpiX, UINT* dpiY);

// xinput1_4
DWORD win____XInputSetState(DWORD dwUserIndex, XINPUT_VIBRATION* pVibration);

// wsock32
INT win____WSACleanup();
INT win____closesocket(SOCKET s);

// winspool
BOOL win____GetDefaultPrinterA(LPSTR pszBuffer, LPDWORD pcchBuffer);
BOOL win____EnumPrintersA(DWORD Flags, LPSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
