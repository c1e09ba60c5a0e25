// The control base's factories and the registry of control classes they ask.
#include "wendgui/factories.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "wendgui/control.h"
#include "wendroot/str.h"
#include "wendroot/num.h"

namespace {

// Turns a factory call on a control into a child control of a class looked up by name. A factory
// packs its arguments into a `tfactoryargs` record, and `gui__makecontrol` finds the maker
// registered for the class and calls it with the parent and the record. The registry map is shared
// by the whole process and guarded by this lock, so makers must be registered before the first
// factory call that needs them. The short factories mostly forward to a fuller one with default
// values. A null result means that the class is not registered or that its maker failed.
std::mutex g_lock;
// The map is built on first use, so a registration made while other static objects are still being
// set up finds it ready. It has no guard of its own: callers hold `g_lock` while they touch it.
std::map<std::string, tcontrolmaker>& makers() {
  static std::map<std::string, tcontrolmaker> m;
  return m;
}

// The factory name travels with the values because several factories share one class, as
// `newtitle` and `newlisttitle` do, and the maker can tell them apart by it. Fields not set here
// or by the factory keep the defaults of the record.
tfactoryargs args(const char* factory, const std::string& caption = "", const std::string& hint = "") {
  tfactoryargs a;
  a.factory = factory;
  a.caption = caption;
  a.hint = hint;
  return a;
}

}  // namespace

// Registering a name again replaces its maker. A null maker removes the entry, and removing an
// unknown name does nothing.
void gui__registercontrolclass(const std::string& classname, tcontrolmaker maker) {
  std::lock_guard<std::mutex> g(g_lock);
  if (maker)
    makers()[classname] = maker;
  else
    makers().erase(classname);
}

// The answer holds only for the moment of the call, since another thread may change the registry
// once the lock is released.
bool gui__hascontrolclass(const std::string& classname) {
  std::lock_guard<std::mutex> g(g_lock);
  return makers().count(classname) != 0;
}

void gui__clearcontrolclasses() {
  std::lock_guard<std::mutex> g(g_lock);
  makers().clear();
}

tbasiccontrol* gui__makecontrol(tbasiccontrol* parent, const std::string& classname, const tfactoryargs& a) {
  tcontrolmaker m = nullptr;
  {
    // The lock covers the lookup alone. A maker may build children through these same factories
    // and so come back here, and locking a `std::mutex` twice on one thread is not allowed, so the
    // maker runs after this block.
    std::lock_guard<std::mutex> g(g_lock);
    auto it = makers().find(classname);
    if (it != makers().end()) m = it->second;
  }
  if (!m) {
    app__showerror("Control class not available: \"" + classname + "\"");
    return nullptr;
  }
  try {
    // An exception from the maker turns into a null result without a message, while an
    // unregistered class is reported first. Callers have to test for null in both cases.
    return m(parent, a);
  } catch (...) {
    return nullptr;
  }
}

// Builds the plain base control directly, without the registry, so it works before any class is
// registered. Exceptions are not caught here and reach the caller.
tbasiccontrol* tbasiccontrol::newcontrol() {
  auto* c = new tbasiccontrol();
  c->create(this);
  return c;
}

tbasiccontrol* tbasiccontrol::newimgview() { return gui__makecontrol(this, "tbasicimgview", args("newimgview")); }
tbasiccontrol* tbasiccontrol::newnav() { return gui__makecontrol(this, "tbasicnav", args("newnav")); }
tbasiccontrol* tbasiccontrol::newcolormatrix() {
  return gui__makecontrol(this, "tbasiccolormatrix", args("newcolormatrix"));
}
tbasiccontrol* tbasiccontrol::newcolormixer() {
  return gui__makecontrol(this, "tbasiccolormixer", args("newcolormixer"));
}
tbasiccontrol* tbasiccontrol::newcols() { return gui__makecontrol(this, "tbasiccols", args("newcols")); }
tbasiccontrol* tbasiccontrol::newcolors() { return gui__makecontrol(this, "tbasiccolors", args("newcolors")); }

tbasiccontrol* tbasiccontrol::newtea(const std::string& caption, const std::string& hint) {
  return gui__makecontrol(this, "tbasictea", args("newtea", caption, hint));
}
tbasiccontrol* tbasiccontrol::newmenutitle(const std::string& caption, const std::string& hint) {
  return gui__makecontrol(this, "tmenutitle", args("newmenutitle", caption, hint));
}
tbasiccontrol* tbasiccontrol::newimageexts(const std::string& caption, const std::string& hint) {
  return gui__makecontrol(this, "tbasicimageexts", args("newimageexts", caption, hint));
}

tbasiccontrol* tbasiccontrol::newtitle(int32_t style, const std::string& caption, const std::string& hint) {
  tfactoryargs a = args("newtitle", caption, hint);
  a.style = style;
  return gui__makecontrol(this, "tbasictitle", a);
}
// Uses the same class as `newtitle` but leaves the style at 0, so the factory name is what marks a
// list title.
tbasiccontrol* tbasiccontrol::newlisttitle(const std::string& caption, const std::string& hint) {
  return gui__makecontrol(this, "tbasictitle", args("newlisttitle", caption, hint));
}

// The title goes into its own field and the caption stays empty. `newplaintoolbar` asks the same
// class with `large` false and no title.
tbasiccontrol* tbasiccontrol::newtoolbar(bool large, const std::string& title, const std::string& hint) {
  tfactoryargs a = args("newtoolbar", "", hint);
  a.large = large;
  a.title = title;
  return gui__makecontrol(this, "tbasictoolbar", a);
}
tbasiccontrol* tbasiccontrol::newplaintoolbar(const std::string& hint) {
  return gui__makecontrol(this, "tbasictoolbar", args("newplaintoolbar", "", hint));
}
tbasiccontrol* tbasiccontrol::newscroll(const std::string& hint) {
  return gui__makecontrol(this, "tbasicscroll", args("newscroll", "", hint));
}
tbasiccontrol* tbasiccontrol::newscrollbar(const std::string& hint, bool fullwidth) {
  tfactoryargs a = args("newscrollbar", "", hint);
  a.fullwidth = fullwidth;
  return gui__makecontrol(this, "tbasicscrollbar", a);
}
tbasiccontrol* tbasiccontrol::newjump(const std::string& caption, const std::string& hint, int32_t position,
                                      int32_t total) {
  // Position and total are passed on unchecked, so any limit between them is up to the maker.
  tfactoryargs a = args("newjump", caption, hint);
  a.position = position;
  a.total = total;
  return gui__makecontrol(this, "tbasicjump", a);
}

// Forwards, so the maker sees "neweditex" and never "newedit" as the factory name.
tbasiccontrol* tbasiccontrol::newedit(const std::string& caption, const std::string& hint) {
  return neweditex(caption, hint, true);
}
tbasiccontrol* tbasiccontrol::neweditex(const std::string& caption, const std::string& hint, bool fullwidth) {
  tfactoryargs a = args("neweditex", caption, hint);
  a.fullwidth = fullwidth;
  return gui__makecontrol(this, "tbasicedit", a);
}

// Full width and an indent of 0 are the defaults; the record names "newcolorex" as the factory
// here too.
tbasiccontrol* tbasiccontrol::newcolor(const std::string& caption, const std::string& hint, int32_t swatch) {
  return newcolorex(caption, hint, true, 0, swatch);
}
tbasiccontrol* tbasiccontrol::newcolorex(const std::string& caption, const std::string& hint, bool fullwidth,
                                         int32_t indent, int32_t swatch) {
  tfactoryargs a = args("newcolorex", caption, hint);
  a.fullwidth = fullwidth;
  a.indent = indent;
  a.swatch = swatch;
  return gui__makecontrol(this, "tbasiccolor", a);
}

tbasiccontrol* tbasiccontrol::newset(const std::string& caption, const std::string& hint, int32_t mode,
                                     int32_t tickset) {
  tfactoryargs a = args("newset", caption, hint);
  a.mode = mode;
  a.tickset = tickset;
  return gui__makecontrol(this, "tbasicset", a);
}
// Fills a record of its own instead of forwarding to `newselex`, so the maker sees which of the
// two was called.
tbasiccontrol* tbasiccontrol::newsel(const std::string& caption, const std::string& hint, int32_t mode) {
  tfactoryargs a = args("newsel", caption, hint);
  a.mode = mode;
  return gui__makecontrol(this, "tbasicsel", a);
}
tbasiccontrol* tbasiccontrol::newselex(const std::string& caption, const std::string& hint, int32_t mode,
                                       const std::string& settingname) {
  tfactoryargs a = args("newselex", caption, hint);
  a.mode = mode;
  a.settingname = settingname;
  return gui__makecontrol(this, "tbasicsel", a);
}

// The two empty strings stand for no tint name and no setting name. All three integer factories
// end in `newintfull` and carry that name in the record.
tbasiccontrol* tbasiccontrol::newint(const std::string& caption, const std::string& help1, const std::string& help2,
                                     int32_t minimum, int32_t maximum, int32_t def, int32_t value) {
  return newintfull(caption, help1, help2, minimum, maximum, def, value, "", "");
}
tbasiccontrol* tbasiccontrol::newintex(const std::string& caption, const std::string& help1,
                                       const std::string& help2, int32_t minimum, int32_t maximum, int32_t def,
                                       int32_t value, const std::string& tintname, const std::string& settingname) {
  return newintfull(caption, help1, help2, minimum, maximum, def, value, tintname, settingname);
}
tbasiccontrol* tbasiccontrol::newintfull(const std::string& caption, const std::string& help1,
                                         const std::string& help2, int32_t minimum, int32_t maximum, int32_t def,
                                         int32_t value, const std::string& tintname,
                                         const std::string& settingname) {
  tfactoryargs a = args("newintfull", caption);
  a.help1 = help1;
  a.help2 = help2;
  // The range, default and value are not compared or clamped here: a value of 12 with a maximum of
  // 10 reaches the maker as 12.
  a.minimum = minimum;
  a.maximum = maximum;
  a.defaultvalue = def;
  a.value = value;
  a.tintname = tintname;
  a.settingname = settingname;
  return gui__makecontrol(this, "tsimpleint", a);
}
// Pointers let a caller leave a text out, which differs from giving an empty one: a null caption
// leaves `hascaption` false, while a pointer to "" sets it true with an empty caption.
tbasiccontrol* tbasiccontrol::newwavevolume(const std::string* caption, const std::string* help) {
  tfactoryargs a = args("newwavevolume");
  a.hascaption = caption != nullptr;
  if (caption) a.caption = *caption;
  a.hashelp = help != nullptr;
  // The one help text serves both the default mark and the slider.
  if (help) a.help1 = a.help2 = *help;
  return gui__makecontrol(this, "tsimpleint", a);
}

// The shorter text view factories pass defaults down the chain to `newywdfull`, so a change to the
// record belongs there. From here the wrap mode is 1, the text is not copied and the engine option
// ends up as 1.
tbasiccontrol* tbasiccontrol::newywd(const std::string& hint, tstr8* text) {
  return newywdex(hint, text, 1, 0, false, false, 0, 0);
}
tbasiccontrol* tbasiccontrol::newywdopts(const std::string& hint, tstr8* text, int32_t wrap, int32_t display,
                                         bool autoheight, bool copy) {
  return newywdex(hint, text, wrap, display, autoheight, copy, 0, 0);
}
tbasiccontrol* tbasiccontrol::newywdex(const std::string& hint, tstr8* text, int32_t wrap, int32_t display,
                                       bool autoheight, bool copy, int32_t load1, int32_t load2) {
  return newywdfull(hint, text, wrap, display, autoheight, copy, load1, load2, 1, false, 0, 0);
}
tbasiccontrol* tbasiccontrol::newywdfull(const std::string& hint, tstr8* text, int32_t wrap, int32_t display,
                                         bool autoheight, bool copy, int32_t load1, int32_t load2, int32_t engine,
                                         bool fontflag, int32_t fontkind, int32_t fontstep) {
  tfactoryargs a = args("newywdfull", "", hint);
  // Wrap is the one option limited here: 5 becomes 3 and -1 becomes 0.
  a.wrap = std::clamp(wrap, 0, 3);
  a.display = display;
  a.autoheight = autoheight;
  a.load1 = load1;
  a.load2 = load2;
  a.engine = engine;
  a.fontflag = fontflag;
  a.fontkind = fontkind;
  a.fontstep = fontstep;
  // Declared outside the try block so that the copy is still freed below when copying the text or
  // making the control throws.
  tstr8* copied = nullptr;
  tbasiccontrol* c = nullptr;
  try {
    if (copy && text) {  // the view loads its own copy; the caller's text stays as it is
      copied = str__new();
      if (copied) copied->addstr(text);
      a.data = copied;
    } else {
      // Without `copy` the maker gets the caller's own object, which may also be null.
      a.data = text;
    }
    c = gui__makecontrol(this, "tbasicywd", a);
  } catch (...) {
  }
  // The copy lives only until the maker returns, so a maker must load the text during the call and
  // not keep the `data` pointer.
  if (copied) str__free(copied);
  return c;
}

tbasiccontrol* tbasiccontrol::newmenu(const std::string& title, const std::string& hint, tstr8* data,
                                      int32_t rows) {
  return newmenuex(title, hint, data, rows, "");
}
tbasiccontrol* tbasiccontrol::newmenuex(const std::string& title, const std::string& hint, tstr8* data,
                                        int32_t rows, const std::string& settingname) {
  // Holds the data until the function returns, since the title control is made before the menu
  // gets to use it.
  tstrhold hold(data);
  // A title becomes a separate control, made first so that it comes before the menu among the
  // children. Its result is not checked, and the function returns the menu, not the title.
  if (!title.empty()) newlisttitle(title, hint);
  tfactoryargs a = args("newmenuex", "", hint);
  a.title = title;
  a.data = data;
  a.rows = rows;
  a.settingname = settingname;
  return gui__makecontrol(this, "tbasicmenu", a);
}
tbasiccontrol* tbasiccontrol::newvirtuallist(const std::string& title, const std::string& hint, int32_t count,
                                             int32_t rows, const void* itemprovider) {
  return newvirtuallistex(title, hint, count, rows, itemprovider, "");
}
// Asks for the same class as the menus, but with a count and an item provider in place of data,
// which stays null.
tbasiccontrol* tbasiccontrol::newvirtuallistex(const std::string& title, const std::string& hint, int32_t count,
                                               int32_t rows, const void* itemprovider,
                                               const std::string& settingname) {
  if (!title.empty()) newlisttitle(title, hint);
  tfactoryargs a = args("newvirtuallistex", "", hint);
  a.title = title;
  a.count = count;
  a.rows = rows;
  // The pointer has no type here and is passed on as it is, so it must be of exactly the kind the
  // maker of the list expects.
  a.itemprovider = itemprovider;
  a.settingname = settingname;
  return gui__makecontrol(this, "tbasicmenu", a);
}
