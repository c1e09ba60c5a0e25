// The accessibility bridge: an accessible object per control in one static table of 1,001 records
// (a fallback record, then 1,000 control slots), the answer to WM_GETOBJECT, the navigation keys
// for the focused control, the active flag and the status text. The whole bridge hangs on the
// build switch given as the template argument: with it off every entry answers as if the bridge
// were not there (no slot, no object, no key taken). The program builds it with
// `gui__accessibilitysupport`; `install` puts its entries into the access seam.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32.h"
#include "platform/win32_access.h"
#include "wendgui/access.h"
#include "wendgui/control.h"
#include "wendgui/gui.h"
#include "wendgui/seams.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendroot/clock.h"
#include "wendshell/shell.h"
#include "wendwin/wendwin.h"

template <bool on>
class gui__accessbridge {
 public:
  static constexpr int32_t slotcount = 1000;

  // One record: a static accessible object that answers for one control. Never allocated or
  // freed: its references are not counted.
  struct record final : IAccessible {
    bool inuse = false;
    tbasiccontrol* control = nullptr;

    bool alive() const { return apprunstate <= 3 && inuse && control; }
    static IDispatch* objectof(tbasiccontrol* c) { return c ? object(c->autoslot) : nullptr; }

    HRESULT QueryInterface(REFIID riid, void** out) override {
      if (!out) return E_POINTER;
      *out = nullptr;
      if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IAccessible)) {
        *out = static_cast<IAccessible*>(this);
        return S_OK;
      }
      return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT GetTypeInfoCount(UINT* n) override {
      if (n) *n = 0;
      return E_NOTIMPL;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** t) override {
      if (t) *t = nullptr;
      return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* r, EXCEPINFO*, UINT*) override {
      if (r) r->vt = VT_EMPTY;
      return E_NOTIMPL;
    }
    HRESULT get_accParent(IDispatch** out) override {
      if (out) *out = nullptr;
      if (!out || !alive() || !control->parent) return S_FALSE;
      *out = objectof(control->parent);
      return S_OK;
    }
    HRESULT get_accChildCount(LONG* out) override {
      if (!out) return E_POINTER;
      *out = 0;
      if (alive() && control->windowkind == 1 && control->system) *out = control->system->controlcount;
      return S_OK;
    }
    // Child n (1-based) is the n-th entry of the control's own child list.
    HRESULT get_accChild(VARIANT id, IDispatch** out) override {
      if (out) *out = nullptr;
      if (!out || !alive() || id.vt != VT_I4) return S_OK;
      const int32_t n = id.lVal & 0xFFFF;
      if (n == CHILDID_SELF) {
        *out = this;
        return S_OK;
      }
      tbasicsystem* s = control->system;
      tbasiccontrol* child = nullptr;
      if (s && n - 1 < control->children.count && s->childat(control->children, n - 1, child) && child)
        *out = objectof(child);
      return S_OK;
    }
    // The control's own accessible name.
    HRESULT get_accName(VARIANT, BSTR* out) override {
      if (!out) return E_POINTER;
      *out = nullptr;
      if (!alive()) return S_FALSE;
      std::string name;
      control->getaccessname(name);
      *out = win____SysAllocString(widename(name).c_str());
      return S_OK;
    }
    HRESULT get_accValue(VARIANT, BSTR* out) override { return nostring(out); }
    HRESULT get_accDescription(VARIANT, BSTR* out) override { return nostring(out); }
    HRESULT get_accRole(VARIANT, VARIANT* out) override {
      if (out) out->vt = VT_EMPTY;
      return E_INVALIDARG;
    }
    HRESULT get_accState(VARIANT, VARIANT* out) override { return novariant(out); }
    HRESULT get_accHelp(VARIANT, BSTR* out) override { return nostring(out); }
    HRESULT get_accHelpTopic(BSTR* file, VARIANT, LONG* topic) override {
      if (file) *file = nullptr;
      if (topic) *topic = 0;
      return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT get_accKeyboardShortcut(VARIANT, BSTR* out) override { return nostring(out); }
    HRESULT get_accFocus(VARIANT* out) override { return novariant(out); }
    HRESULT get_accSelection(VARIANT* out) override { return novariant(out); }
    HRESULT get_accDefaultAction(VARIANT, BSTR* out) override {
      if (out) *out = nullptr;
      return S_FALSE;
    }
    HRESULT accSelect(LONG, VARIANT) override { return S_FALSE; }
    HRESULT accLocation(LONG* x, LONG* y, LONG* w, LONG* h, VARIANT) override {
      for (LONG* p : {x, y, w, h})
        if (p) *p = 0;
      return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT accNavigate(LONG, VARIANT, VARIANT* out) override {
      if (out) out->vt = VT_EMPTY;
      return S_FALSE;
    }
    HRESULT accHitTest(LONG, LONG, VARIANT* out) override {
      if (out) out->vt = VT_EMPTY;
      return S_FALSE;
    }
    HRESULT accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT put_accValue(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }

   private:
    // A name's Windows-1252 bytes as UTF-16 (0x80..0x9F are not the code points of their values).
    static std::basic_string<OLECHAR> widename(const std::string& name) {
      std::basic_string<OLECHAR> wide;
      if (name.empty() || name.size() > 0x7FFFFFF) return wide;
      wide.resize(name.size());
      const INT n = win____MultiByteToWideChar(CP_ACP, 0, name.data(), (INT)name.size(), wide.data(), (INT)wide.size());
      wide.resize(n > 0 ? (size_t)n : 0);
      return wide;
    }
    static HRESULT nostring(BSTR* out) {
      if (out) *out = nullptr;
      return DISP_E_MEMBERNOTFOUND;
    }
    static HRESULT novariant(VARIANT* out) {
      if (out) out->vt = VT_EMPTY;
      return DISP_E_MEMBERNOTFOUND;
    }
  };

  // The bridge's state: the records (0 the fallback, 1 + n slot n), the active flag, the time of
  // the last answered request and the count of answered requests.
  struct state {
    record records[slotcount + 1];
    bool active = false;
    int64_t lastrequest = 0;
    int32_t answered = 0;
  };
  static state& st() {
    static state s;
    return s;
  }

  // GUI start: every record cleared, the fallback record built.
  static void start() {
    if constexpr (!on) return;
    state& s = st();
    for (record& r : s.records) {
      r.inuse = false;
      r.control = nullptr;
    }
    s.active = false;
    s.lastrequest = 0;
    s.answered = 0;
  }
  static void stop() {
    for (record& r : st().records) {
      r.inuse = false;
      r.control = nullptr;
    }
  }

  static void buildslot(tbasiccontrol* c, int32_t index) {
    if constexpr (!on) return;
    if (index < -1 || index >= slotcount) return;
    record& r = st().records[index + 1];
    r.control = index < 0 ? nullptr : c;
    r.inuse = r.control != nullptr;
  }

  static int32_t takeslot(tbasiccontrol* c) {
    if constexpr (!on) return -1;
    if (!c) return -1;
    state& s = st();
    for (int32_t i = 0; i < slotcount; ++i)
      if (s.records[i + 1].inuse && s.records[i + 1].control == c) return i;
    for (int32_t i = 0; i < slotcount; ++i)
      if (!s.records[i + 1].inuse) {
        buildslot(c, i);
        return i;
      }
    return -1;
  }

  static void freeslot(tbasiccontrol* c, int32_t& slot) {
    if (!c) return;
    state& s = st();
    auto freeat = [&](int32_t i) {
      s.records[i + 1].inuse = false;
      s.records[i + 1].control = nullptr;
    };
    if (slot >= 0 && slot < slotcount && s.records[slot + 1].inuse && s.records[slot + 1].control == c) {
      freeat(slot);
    } else {
      for (int32_t i = 0; i < slotcount; ++i)
        if (s.records[i + 1].inuse && s.records[i + 1].control == c) {
          freeat(i);
          break;
        }
    }
    slot = -1;
  }

  // The object of an in-use slot, else the fallback object.
  static IAccessible* object(int32_t slot) {
    state& s = st();
    if (slot >= 0 && slot < slotcount && s.records[slot + 1].inuse) return &s.records[slot + 1];
    return &s.records[0];
  }

  static bool answergetobject(tbasicsystem* system, WPARAM wp, LPARAM lp, LRESULT& result) {
    if constexpr (!on) return false;
    if (!system || (LONG)lp != OBJID_CLIENT || gui__accessibilitymode() > 2) return false;
    tbasiccontrol* m = system->mainwindow();
    if (!m) return false;
    result = win____LresultFromObject(IID_IAccessible, wp, object(m->autoslot));
    state& s = st();
    ++s.answered;
    s.lastrequest = time__ms64();
    s.active = true;
    return true;
  }

  static void upkeep() {
    if constexpr (!on) return;
    state& s = st();
    s.active = s.lastrequest != 0 && s.lastrequest + 5000 >= time__ms64cached();
  }

  static bool active() { return on && st().active; }
  static bool online() { return on && st().answered >= 1 && gui__accessibilitymode() <= 2; }

  static void status(bool withindicators, std::string& out) {
    const int32_t mode = gui__accessibilitymode();
    if (!on || mode == 3) {
      out = "Disabled";
      return;
    }
    std::string base = active() ? "Active" : "Idle";
    // Nothing in this program shows keyboard indicators.
    if (withindicators && mode == 2) base += ", Indicators Hidden";
    out = mode == 0 && !online() ? "Offline" : base;
  }

  // The navigation keys for the focused control of the main window system.
  static bool key(tbasicsystem* system, bool shortcut) {
    if constexpr (!on) return false;
    if (!system || gui__accessibilitymode() == 3) return false;
    tbasicsystem* s = gui__mainsystem();
    if (!s) return false;
    tbasiccontrol* root = s->focused();
    if (!root) root = s->mainwindow_;
    if (!root || root->system != system) return false;
    const int32_t code = system->keycode;
    const bool shift = system->shiftdown;
    if (shortcut) {
      if (code != 100106) return false;
      shift ? gui__focusprevpane() : gui__focusnextpane();
    } else {
      if (gui__access().takestyping && gui__access().takestyping(root)) return false;
      switch (code) {
        case 32:
        case 100001: tbasiccontrol::putautoval(root, 10, -1, true); break;
        case 100002: shift ? gui__focusprevious() : gui__focusnext(); break;
        case 100020: tbasiccontrol::putautoval(root, 21, -1, true); break;
        case 100021: tbasiccontrol::putautoval(root, 20, -1, true); break;
        case 100030: tbasiccontrol::putautoval(root, 18, -1, true); break;
        case 100031: tbasiccontrol::putautoval(root, 19, -1, true); break;
        case 100022: tbasiccontrol::putautoval(root, root->queryautoval(22, -1) ? 22 : 24, -1, true); break;
        case 100023: tbasiccontrol::putautoval(root, root->queryautoval(23, -1) ? 23 : 25, -1, true); break;
        default: return false;
      }
    }
    s->repaintsome();
    return true;
  }

  // Puts the bridge's entries into the access seam (the typing question stays the seam's).
  static void install() {
    gui__accessseam a = gui__access();
    a.upkeep = &upkeep;
    a.key = &key;
    a.takeslot = &takeslot;
    a.freeslot = &freeslot;
    a.getobject = &answergetobject;
    a.active = &active;
    a.status = &status;
    gui__setaccessseam(a);
    start();
  }
};
