// Automation and accessibility: the variant, the dispatch interface and the accessible object a
// window hands out for WM_GETOBJECT. Only the accessibility bridge uses them.
#pragma once
#include "platform/win32.h"
// Lays out the automation value and the two COM interfaces through which a window's accessible
// object is called. Callers reach the methods by virtual table slot: IUnknown's come first, then
// those of IDispatch, then those of IAccessible, so declaration order is part of the binary
// interface. A VARIANT carries a child id into many of the calls and brings a role, state or child
// back, with vt telling which union member is in use.
typedef uint16_t VARTYPE;
typedef LONG DISPID;
typedef DWORD LCID;
typedef OLECHAR* LPOLESTR;
#define VT_EMPTY ((VARTYPE)0)
#define VT_I4 ((VARTYPE)3)
#define VT_DISPATCH ((VARTYPE)9)
// Names the object itself rather than one of its children; it travels as vt = VT_I4 with lVal = 0.
#define CHILDID_SELF 0
#define DISP_E_MEMBERNOTFOUND ((HRESULT)0x80020003u)
struct IDispatch;
// The tag and the three reserved words fill 8 bytes, so the union starts at offset 8. Set vt
// together with the value: a reader picks the member from it.
struct VARIANT {
  VARTYPE vt;
  WORD wReserved1, wReserved2, wReserved3;
  union {
    LONG lVal;
    IDispatch* pdispVal;
    IUnknown* punkVal;
    LONGLONG llVal;
    void* byref;
  };
};
struct ITypeInfo;
struct DISPPARAMS;
struct EXCEPINFO;
// Inserting or reordering a method here also shifts the slots of IAccessible, which derives from
// it.
struct IDispatch : IUnknown {
  virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
  virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) = 0;
  virtual HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                         VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// The two put_ methods stay last: moving one beside its getter would renumber the slots in
// between.
struct IAccessible : IDispatch {
  virtual HRESULT get_accParent(IDispatch** ppdispParent) = 0;
  virtual HRESULT get_accChildCount(LONG* pcountChildren) = 0;
  virtual HRESULT get_accChild(VARIANT varChild, IDispatch** ppdispChild) = 0;
  virtual HRESULT get_accName(VARIANT varChild, BSTR* pszName) = 0;
  virtual HRESULT get_accValue(VARIANT varChild, BSTR* pszValue) = 0;
  virtual HRESULT get_accDescription(VARIANT varChild, BSTR* pszDescription) = 0;
  virtual HRESULT get_accRole(VARIANT varChild, VARIANT* pvarRole) = 0;
  virtual HRESULT get_accState(VARIANT varChild, VARIANT* pvarState) = 0;
  virtual HRESULT get_accHelp(VARIANT varChild, BSTR* pszHelp) = 0;
  virtual HRESULT get_accHelpTopic(BSTR* pszHelpFile, VARIANT varChild, LONG* pidTopic) = 0;
  virtual HRESULT get_accKeyboardShortcut(VARIANT varChild, BSTR* pszKeyboardShortcut) = 0;
  virtual HRESULT get_accFocus(VARIANT* pvarChild) = 0;
  virtual HRESULT get_accSelection(VARIANT* pvarChildren) = 0;
  virtual HRESULT get_accDefaultAction(VARIANT varChild, BSTR* pszDefaultAction) = 0;
  virtual HRESULT accSelect(LONG flagsSelect, VARIANT varChild) = 0;
  virtual HRESULT accLocation(LONG* pxLeft, LONG* pyTop, LONG* pcxWidth, LONG* pcyHeight, VARIANT varChild) = 0;
  virtual HRESULT accNavigate(LONG navDir, VARIANT varStart, VARIANT* pvarEndUpAt) = 0;
  virtual HRESULT accHitTest(LONG xLeft, LONG yTop, VARIANT* pvarChild) = 0;
  virtual HRESULT accDoDefaultAction(VARIANT varChild) = 0;
  virtual HRESULT put_accName(VARIANT varChild, BSTR szName) = 0;
  virtual HRESULT put_accValue(VARIANT varChild, BSTR szValue) = 0;
};
inline constexpr IID IID_IAccessible = {0x618736E0, 0x3C3D, 0x11CF, {0x81, 0x0C, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
