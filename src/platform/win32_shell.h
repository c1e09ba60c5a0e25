// Shell (special folders, item lists, links, dropped files, shell open) declarations of the Win32 layer.
#pragma once
#include "platform/win32_base.h"
#include "platform/win32_com.h"
#include "platform/win32_file.h"

// Strings in the COM file calls are OLECHAR, while IShellLinkA takes narrow ones, so code that
// fills a link and then saves it has to widen the file name first.
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

// Special folder ids (SHGetSpecialFolderLocation)
#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_FAVORITES 0x0006
#define CSIDL_STARTUP 0x0007
#define CSIDL_RECENT 0x0008
#define CSIDL_SENDTO 0x0009
#define CSIDL_STARTMENU 0x000B
#define CSIDL_MYMUSIC 0x000D
#define CSIDL_MYVIDEO 0x000E
// In Win32 numbering this is the folder on disk that holds the desktop's files; CSIDL_DESKTOP (0)
// is the root of the shell namespace, so the two ids are not interchangeable.
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_FONTS 0x0014
#define CSIDL_TEMPLATES 0x0015
#define CSIDL_COMMON_STARTMENU 0x0016
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_COMMON_STARTUP 0x0018
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_APPDATA 0x001A
#define CSIDL_LOCAL_APPDATA 0x001C
#define CSIDL_WINDOWS 0x0024
#define CSIDL_SYSTEM 0x0025
#define CSIDL_PROGRAM_FILES 0x0026
#define CSIDL_MYPICTURES 0x0027
#define CSIDL_PROFILE 0x0028

// Item lists: a run of size-prefixed items ended by a zero 16-bit size.
struct SHITEMID {
  // Counts the whole item, its own two bytes included: an item with 3 data bytes has cb 5, and the
  // next item starts 5 bytes after this one.
  USHORT cb;
  // Declared with one byte but really cb - 2 bytes long, so sizeof says nothing about an item's
  // size; walk or copy a list by cb.
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef ITEMIDLIST* PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST* PCIDLIST_ABSOLUTE;

// The shell's task allocator (SHGetMalloc).
struct IMalloc : IUnknown {
  virtual void* Alloc(SIZE_T cb) = 0;
  virtual void* Realloc(void* pv, SIZE_T cb) = 0;
  virtual void Free(void* pv) = 0;
  virtual SIZE_T GetSize(void* pv) = 0;
  // An INT because there are three answers in COM: 1 for a block of this allocator, 0 for a
  // foreign one, -1 when it cannot tell.
  virtual INT DidAlloc(void* pv) = 0;
  virtual void HeapMinimize() = 0;
};
typedef IMalloc* LPMALLOC;

// Shell links. The layer stores them as desktop entries (see shell32/shell32_links.h).
struct IShellLinkA : IUnknown {
  // Callers reach these methods by their position after the IUnknown ones, so the declaration
  // order is part of the interface: inserting or moving one shifts the slots behind it.
  virtual HRESULT GetPath(LPSTR pszFile, INT cch, WIN32_FIND_DATAA* pfd, DWORD fFlags) = 0;
  // By COM convention the list handed out belongs to the caller, who releases it through the task
  // allocator.
  virtual HRESULT GetIDList(PIDLIST_ABSOLUTE* ppidl) = 0;
  virtual HRESULT SetIDList(PCIDLIST_ABSOLUTE pidl) = 0;
  virtual HRESULT GetDescription(LPSTR pszName, INT cch) = 0;
  virtual HRESULT SetDescription(LPCSTR pszName) = 0;
  virtual HRESULT GetWorkingDirectory(LPSTR pszDir, INT cch) = 0;
  virtual HRESULT SetWorkingDirectory(LPCSTR pszDir) = 0;
  virtual HRESULT GetArguments(LPSTR pszArgs, INT cch) = 0;
  virtual HRESULT SetArguments(LPCSTR pszArgs) = 0;
  virtual HRESULT GetHotkey(WORD* pwHotkey) = 0;
  virtual HRESULT SetHotkey(WORD wHotkey) = 0;
  virtual HRESULT GetShowCmd(INT* piShowCmd) = 0;
  virtual HRESULT SetShowCmd(INT iShowCmd) = 0;
  virtual HRESULT GetIconLocation(LPSTR pszIconPath, INT cch, INT* piIcon) = 0;
  virtual HRESULT SetIconLocation(LPCSTR pszIconPath, INT iIcon) = 0;
  virtual HRESULT SetRelativePath(LPCSTR pszPathRel, DWORD dwReserved) = 0;
  virtual HRESULT Resolve(HWND hwnd, DWORD fFlags) = 0;
  virtual HRESULT SetPath(LPCSTR pszFile) = 0;
};

struct IPersist : IUnknown {
  virtual HRESULT GetClassID(CLSID* pClassID) = 0;
};
struct IPersistFile : IPersist {
  // Answers S_OK for changed and S_FALSE for unchanged. Both pass SUCCEEDED, so compare with S_OK.
  virtual HRESULT IsDirty() = 0;
  virtual HRESULT Load(LPCOLESTR pszFileName, DWORD dwMode) = 0;
  virtual HRESULT Save(LPCOLESTR pszFileName, BOOL fRemember) = 0;
  virtual HRESULT SaveCompleted(LPCOLESTR pszFileName) = 0;
  virtual HRESULT GetCurFile(LPOLESTR* ppszFileName) = 0;
};

// The class id creates the link object; the IIDs below select an interface on it or on another
// object. All five values differ only in their first field.
inline constexpr CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// ShellExecuteA answers a value above 32 on success, else one of these.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
// The highest code of the group, still below the limit of 32, so one comparison separates success
// from every error here.
#define SE_ERR_NOASSOC 31
