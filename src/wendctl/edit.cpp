// The single-line edit box: text, undo, menu and shortcut commands, pointer and key input, the
// state signature that decides repaints, and painting.
#include "wendctl/edit.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "wendctl/look.h"
#include "wendfast/font.h"
#include "wendfast/frame.h"
#include "wendfast/text.h"
#include "wendgui/clipboard.h"
#include "wendgui/factories.h"
#include "wendgui/gui.h"
#include "wendgui/menudata.h"
#include "wendgui/seams.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendgui/utils.h"
#include "wendimg/colours.h"
#include "wendroot/clock.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"
#include "wendshell/rootservices.h"
#include "wendteps/teps.h"
#include "wendwin2/system.h"

namespace {

// Fills the integer argument of popupcommand when a command comes from a key or the button;
// popupcommand leaves that parameter unnamed and does not read it.
constexpr int32_t novalue = 536870911;
constexpr int32_t noshortcut = gui__menunoshortcut;

// Changes only the bytes a to z, so 'a' (97) becomes 'A' (65), while accented letters and other
// bytes from 128 up stay as they are.
std::string upperascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = (char)(c - 32);
  return s;
}

// The test gets an unsigned byte. As a plain char, bytes from 128 up could turn negative and be
// dropped by the "below 32" test of edit.rembin.
std::string without(const std::string& s, bool (*drop)(unsigned char)) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (!drop((unsigned char)c)) out += c;
  return out;
}

// All four edges belong to the rect, so left 0 and right 9 cover ten columns. A rect whose right
// is below its left holds no point.
bool inside(const tarea& r, int32_t x, int32_t y) {
  return r.right >= r.left && x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Paint stores this as iconrect or buttonrect when there is no such mark, so the pointer tests in
// mouse and checkstate fail at every position.
const tarea noarea{0, 0, -1, -1};

}  // namespace

bool edit__wellformedurl(const std::string& url) {
  size_t start = 0;
  if (url.size() > 7 && txt__lower(url.substr(0, 7)) == "http://")
    start = 7;
  else if (url.size() > 8 && txt__lower(url.substr(0, 8)) == "https://")
    start = 8;
  else
    return false;
  // One such byte anywhere refuses the whole address; nothing is escaped or removed. The byte is
  // unsigned, so values from 128 up do not pass for control codes.
  for (unsigned char c : url)
    if (c <= 32 || c == 127 || c == '"' || c == '\'' || c == '`' || c == '<' || c == '>' || c == '\\') return false;
  // A host must follow the scheme: something before the first "/", "?" or "#".
  const size_t end = url.find_first_of("/?#", start);
  const std::string host = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return !host.empty() && host[0] != '@' && host[0] != ':' && host[0] != '.';
}

// ---- life -----------------------------------------------------------------------------------------------

tbasicedit* tbasicedit::createwithex(tobjectex* p, const std::string& captiontext, bool finish) {
  tbasiccontrol::createex(p, false);
  // Only a plain tbasicedit is counted under 102, not a class derived from it. destroy makes the
  // same test, so the two counts balance.
  if (typeid(*this) == typeid(tbasicedit)) track__add(102, 1);
  const int64_t now = time__ms64cached();
  // With all three times at now, the first timer call at a later millisecond runs both the state
  // check and a blink.
  caretholduntil = nextblink = nextstatecheck = now;
  maxlength = 2147483647;
  casetools = true;
  edgeframe = true;
  zoom = 1.0f;
  caption = captiontext;
  bordersize = 1;
  standardcolors = true;
  popupallowed = true;
  focusable = true;
  setheight(20);
  // A caller that passes finish as false can set more fields before finishcreate runs, and then
  // has to see to that call itself.
  if (finish) finishcreate();
  return this;
}

void tbasicedit::destroy() {
  // Read before the teardown, so that the last line needs only this local and nothing of the
  // object.
  const bool exact = typeid(*this) == typeid(tbasicedit);
  onbutton = {};
  onicon = {};
  if (font) fd__freeandnil(font);
  tbasiccontrol::destroy();
  if (exact) track__add(102, -1);
}

// ---- modes ----------------------------------------------------------------------------------------------

void tbasicedit::settextmode() {
  searchtext = casetools = popupallowed = true;
  clickanywhere = readonly = password = hasbutton = false;
  // The stored icon sizes are left alone here; paint reads iconwidth and iconheight only while
  // icon is above 0.
  icon = buttonicon = 0;
  // While searchtext is on, settext copies the text into this shared string; this line brings it
  // up to date at once, without waiting for the next change.
  gui__findtext() = text;
  repaint();
}

void tbasicedit::setpasswordmode() {
  leftaligned = false;
  casetools = popupallowed = true;
  clickanywhere = readonly = false;
  password = hasbutton = true;
  setbuttonicon(36);
  // Paint picks buttonalticon while the password is shown. With the same number in both fields the
  // button keeps one picture in either state.
  buttonalticon = 36;
  buttonhint = "Toggle password display";
  repaint();
}

void tbasicedit::setlistmode() {
  leftaligned = true;
  casetools = popupallowed = false;
  // The whole box acts as the button: a left click runs onbutton, unless it lands on an icon that
  // has its own onicon. Readonly stops keys and editing commands, but settext does not look at it,
  // so the owner can still put the chosen entry in.
  clickanywhere = readonly = true;
  password = false;
  hasbutton = true;
  setbuttonicon(411);
  buttonhint = "Show list";
  repaint();
}

void tbasicedit::seticon(int32_t n) {
  if (n == icon) return;
  icon = n;
  // A failed lookup zeroes both sizes, so paint does not lay out the new icon with the width of
  // the former one.
  if (!teps__size(n, iconwidth, iconheight)) iconwidth = iconheight = 0;
  repaint();
}

void tbasicedit::setbuttonicon(int32_t n) {
  if (n == buttonicon) return;
  buttonicon = n;
  if (!teps__size(n, buttoniconwidth, buttoniconheight)) buttoniconwidth = buttoniconheight = 0;
  repaint();
}

// ---- text -----------------------------------------------------------------------------------------------

void tbasicedit::settext(const std::string& value) {
  try {
    std::string line;
    gui__firstnonemptyline(value, line);
    // The limit counts bytes, and a maxlength of zero or less means no limit.
    if (maxlength > 0 && (int64_t)line.size() > maxlength) line.resize((size_t)maxlength);
    if (line != text) {
      text = line;
      holdcaret();
      repaint();
      firechange();
    }
    if (searchtext) gui__findtext() = text;
  } catch (...) {
  }
}

// The height of one row; a box with a label has two rows, so it uses the lower standard row. With
// a standard row of 30, zoom 1.5 gives 45, while zoom 0.5 gives 15 and is raised to the minimum,
// 20 at scale 1.
int32_t tbasicedit::lineheight() {
  const tguiheights& h = gui__standardheights();
  const int32_t minimum = 20 * gui__intscale();
  int32_t row = label.empty() ? h.tallrowheight : h.rowheight;
  if (row <= 0) row = label.empty() ? gui__scaledmin(minimum, 30) : gui__scaledmin(minimum, 20);
  return std::max((int32_t)(zoom * (float)row), minimum);
}

// Looks only at the scheme at the start of the text, in either case. The edit.visit command puts
// the address through edit__wellformedurl as well before it opens anything.
bool tbasicedit::geturl(std::string& url) {
  const std::string low = txt__lower(text.substr(0, 8));
  if (low.rfind("https://", 0) == 0 || low.rfind("http://", 0) == 0) {
    url = text;
    return true;
  }
  url.clear();
  return false;
}

int32_t tbasicedit::wantedheight(int32_t) { return lineheight() * (label.empty() ? 1 : 2); }

// ---- undo -----------------------------------------------------------------------------------------------

void tbasicedit::saveundo() {
  undotext = text;
  hasundo = true;
}

// Must run before the text changes. The text is saved only when the kind of change differs from
// the last one, so a run of typing is one undo step: from "ab", typing c and d saves "ab" once,
// and undo goes back to "ab".
bool tbasicedit::beginchange(int32_t kind) {
  kind = std::clamp(kind, 0, 4);
  if (kind != undokind) {
    undokind = kind;
    saveundo();
  }
  return true;
}

void tbasicedit::clearundo() {
  undotext.clear();
  hasundo = false;
}

void tbasicedit::undo() {
  if (!canundo()) return;
  // Text and undo text change places, so a second undo brings the undone text back: "abcd" with
  // "ab" saved becomes "ab" with "abcd" saved.
  const std::string aside = text;
  settext(undotext);
  undotext = aside;
  // Forgets the last kind, so that the next edit of another kind saves a fresh undo text even if
  // it continues what was done before the undo.
  undokind = edit__nochange;
}

void tbasicedit::clearpassword() {
  if (!canclearpassword() || !system || !system->query("Clear password?")) return;
  settext("");
  // Without this, undo could bring an earlier password back into the box.
  clearundo();
}

void tbasicedit::firechange() {
  if (onchange) onchange(this);
}

void tbasicedit::fireshowpassword() {
  if (onshowpassword) onshowpassword(this);
}

// ---- caret and state ------------------------------------------------------------------------------------

bool tbasicedit::caretvisible() {
  if (!enabled || readonly || !hasfocus()) return false;
  // The caret stays solid until caretholduntil and only then follows the blink. A key that changes
  // the text at 1000 ms keeps it solid up to 1750 ms.
  return time__ms64cached() <= caretholduntil || blinkphase;
}

void tbasicedit::holdcaret() { caretholduntil = time__ms64cached() + 750; }

// Tells only that a pointer button is down while the box has the focus, not where it went down;
// paint adds the test against buttonrect.
bool tbasicedit::pressedonbutton() { return system && system->buttondown && hasfocus(); }

void tbasicedit::checkstate() {
  if (!isshown()) return;
  tpoint p{0, 0};
  bool over = false, overbutton = false;
  if (system) {
    p = tpoint{system->pointerx - area.left, system->pointery - area.top};
    over = p.x >= 0 && p.y >= 0 && p.x < width() && p.y < height();
    overbutton = inside(buttonrect, p.x, p.y);
  }
  auto flag = [](bool b) { return b ? "1" : "0"; };
  std::string s;
  // The signature joins flags that affect the look, such as 0_0_1, and a repaint follows when one
  // flips. Flags tied to password or hasbutton stay 0 in a box without that feature, so they cause
  // no repaint there. The text is not included, since settext repaints by itself.
  for (bool b : {password, showpassword, password && pressedonbutton(), password && system && system->clicked(),
                 hasbutton, hasbutton && overbutton, caretvisible(), hasfocus(), over, visible, enabled}) {
    if (!s.empty()) s += '_';
    s += flag(b);
  }
  if (s != statesignature) {
    statesignature = s;
    repaint();
  }
}

void tbasicedit::timer() {
  try {
    const int64_t now = time__ms64cached();
    if (now > nextstatecheck) {
      checkstate();
      nextstatecheck = now + 250;
    }
    if (now > nextblink) {
      blinkphase = !blinkphase;
      // The flip shows only through this call: caretvisible is part of the signature, so a box
      // with no caret finds no change and is not repainted.
      checkstate();
      nextblink = now + 600;
    }
  } catch (...) {
  }
}

// The blink is the box's only timed work, and only while a caret can show.
int64_t tbasicedit::timerdue(int64_t now) {
  int64_t due = tbasiccontrol::timerdue(now);
  // The extra millisecond matches the strict test in timer: woken at exactly nextblink, it would
  // find now > nextblink false and do nothing.
  if (enabled && !readonly && visible && hasfocus()) due = std::min(due, nextblink + 1);
  return due;
}

// ---- menu and commands ----------------------------------------------------------------------------------

void tbasicedit::fillpopup(const std::string&, tstr8* data, int32_t&, std::string& memoryname) {
  if (!data) return;
  try {
    memoryname = "edit.1";
    // t means there is text, e that it may be edited, p that a paste is possible. popupcommand
    // works them out again, because shortcuts and buttoncommand reach it without this menu.
    const bool t = !text.empty(), e = !readonly && t, p = !readonly && clip__hastext();
    std::string url;
    if (geturl(url)) gui__menuitem(data, 112, "Visit Url", "", "edit.visit", 100, noshortcut, true);
    if (!readonly) {
      gui__menuitem(data, 16, "Undo", "Undo last changes", "edit.undo", 100, edit__ctrl('U'), canundo());
      // A hidden password never goes to the clipboard.
      gui__menuitem(data, 10, "Cut", "Cut text to Clipboard", "edit.cuttxt", 100, edit__ctrl('T'), t && !password);
    }
    gui__menuitem(data, 11, "Copy", "Copy text to Clipboard", "edit.copytxt", 100, edit__ctrl('C'), t && !password);
    if (!readonly) {
      gui__menuitem(data, 12, "Paste", "Replace with text from Clipboard", "edit.paste", 100, edit__ctrl('P'), p);
      gui__menuitem(data, 12, "Paste After", "Paste text from Clipboard after current text", "edit.pasteafter", 100,
                    noshortcut, p);
      // A password box offers Clear Password instead, which asks first and drops the undo text;
      // keyboard ignores the matching shortcut there too.
      if (!password)
        gui__menuitem(data, 14, "Delete All", "Clear all text", "edit.clear", 100, edit__ctrl('D'), e);
    }
    if (password) {
      gui__menuseparator(data);
      gui__menuitem(data, teps__radioicon(showpassword), app__caption("Show Password"), "Ticked: Show password characters",
                    "edit.togglepass", 100, noshortcut, true);
      // Stays enabled for an empty box with an undo text, because that text may still hold the old
      // password.
      gui__menuitem(data, 14, app__caption("Clear Password"), "Remove password and clear undo", "edit.clearpass", 100,
                    noshortcut, e || hasundo);
    }
    if (!readonly && casetools) {
      gui__menuseparator(data);
      gui__menuitem(data, 21, app__caption("Upper Case"), "Make text upper case - ABCD", "edit.upper", 100, edit__ctrl('R'),
                    e);
      gui__menuitem(data, 22, app__caption("Lower Case"), "Make text lower case - abcd", "edit.lower", 100, edit__ctrl('L'),
                    e);
      gui__menuitem(data, 23, app__caption("Name Case"), "Make text name case - Abcd", "edit.name", 100, edit__ctrl('N'), e);
      gui__menuitem(data, 2, app__caption("Remove html brackets"), "Remove html brackets \"<\" and \">\" from text",
                    "edit.rem<>", 100, noshortcut, e);
      gui__menuitem(data, 2, app__caption("Remove Spaces"), "Remove spaces from text", "edit.remspace", 100, noshortcut, e);
      gui__menuitem(data, 2, app__caption("Remove Tabs"), "Remove tabs from text", "edit.remtab", 100, noshortcut, e);
      gui__menuitem(data, 2, app__caption("Remove Binary"), "Remove binary characters (ASCII #0..#31) from text",
                    "edit.rembin", 100, noshortcut, e);
    }
  } catch (...) {
  }
}

// Runs one command from the menu, a shortcut or the button. The result is false only for an
// unknown code; a known command that does not apply right now changes nothing and still counts as
// handled.
bool tbasicedit::popupcommand(tobjectex*, const std::string&, int32_t, const std::string& rawcode, int32_t) {
  const std::string code = txt__lower(rawcode);
  std::string failed;
  bool handled = true;
  try {
    const bool t = !text.empty(), e = !readonly && t, p = !readonly && clip__hastext();
    if (code == "edit.cuttxt") {
      // A password is cut or copied nowhere: the clipboard would show it to every program.
      if (t && !readonly && !password) {
        // The text is removed only after the clipboard has taken it, so a failed cut loses
        // nothing.
        if (clip__settext(text)) {
          beginchange(edit__deleting);
          settext("");
        } else {
          gui__taskfailed(failed);
        }
      }
    } else if (code == "edit.undo") {
      undo();
    } else if (code == "edit.copytxt") {
      if (t && !password && !clip__settext(text)) gui__taskfailed(failed);
    } else if (code == "edit.paste") {
      if (p) {
        std::string clip;
        if (clip__gettext(clip)) {
          // Saves directly instead of through beginchange, so each paste can be undone by itself,
          // even two in a row.
          saveundo();
          settext(clip);
        } else {
          gui__taskfailed(failed);
        }
      }
    } else if (code == "edit.pasteafter") {
      if (p) {
        std::string clip;
        if (!clip__gettext(clip)) {
          gui__taskfailed(failed);
        } else if (!clip.empty()) {
          // Counts as typing, so text pasted after typed keys belongs to the same undo step as
          // those keys.
          beginchange(edit__typing);
          settext(text + clip);
        }
      }
    } else if (code == "edit.clear") {
      if (e) {
        saveundo();
        settext("");
      }
    } else if (code == "edit.clearpass") {
      clearpassword();
    } else if (code == "edit.flush") {
      if (!readonly) {
        settext("");
        clearundo();
      }
    } else if (code == "edit.togglepass" || code == "edit.showpass" || code == "edit.hidepass") {
      if (!readonly) {
        // The toggle flips the state, while the other two codes set a fixed one. The owner's
        // handler is told in each case, even when the state was already right.
        showpassword = code == "edit.togglepass" ? !showpassword : code == "edit.showpass";
        repaint();
        fireshowpassword();
      }
    } else if (code == "edit.delete") {
      if (e) {
        beginchange(edit__deleting);
        settext("");
      }
    } else if (code == "edit.upper" || code == "edit.lower" || code == "edit.name") {
      if (e) {
        // Transforms in a row share one undo step: "Ab" made upper and then lower case goes back
        // to "Ab" with a single undo.
        beginchange(edit__transform);
        std::string out;
        if (code == "edit.upper")
          out = upperascii(text);
        else if (code == "edit.lower")
          out = txt__lower(text);
        else
          gui__namecase(text, out);
        settext(out);
      }
    } else if (code == "edit.remspace" || code == "edit.remtab" || code == "edit.rem<>" || code == "edit.rembin") {
      if (e) {
        beginchange(edit__transform);
        if (code == "edit.remspace")
          settext(without(text, [](unsigned char c) { return c == 32; }));
        else if (code == "edit.remtab")
          settext(without(text, [](unsigned char c) { return c == 9; }));
        else if (code == "edit.rem<>")
          settext(without(text, [](unsigned char c) { return c == '<' || c == '>'; }));
        else
          settext(without(text, [](unsigned char c) { return c < 32; }));
      }
    } else if (code.rfind("edit.visit", 0) == 0) {
      // Only a plain web address goes to the desktop's opener, as one argument.
      std::string url;
      if (geturl(url) && edit__wellformedurl(url)) sys__shellopen(url, "");
    } else {
      handled = false;
    }
  } catch (...) {
  }
  if (!failed.empty() && system) system->showinformation("", failed);
  return handled;
}

bool tbasicedit::keyboard() {
  if (!system) return false;
  std::string code;
  switch (system->keycode) {
    case edit__ctrl('C'): code = "edit.copytxt"; break;
    case edit__ctrl('D'):
      if (!password) code = "edit.clear";
      break;
    case edit__ctrl('L'): code = "edit.lower"; break;
    case edit__ctrl('N'): code = "edit.name"; break;
    case edit__ctrl('P'): code = "edit.paste"; break;
    case edit__ctrl('R'): code = "edit.upper"; break;
    case edit__ctrl('T'): code = "edit.cuttxt"; break;
    case edit__ctrl('U'): code = "edit.undo"; break;
    default: break;
  }
  // An unmapped key gives false and is left to the caller. A mapped one gives true even when
  // popupcommand finds nothing to do.
  if (code.empty()) return false;
  popupcommand(this, "", novalue, code, 100);
  return true;
}

// ---- input ----------------------------------------------------------------------------------------------

void tbasicedit::runhandler(const tnotifyevent& handler) {
  if (system) system->runevent(this, handler);
}

bool tbasicedit::mouse() {
  if (!system) return true;
  tbasicsystem* s = system;
  try {
    // 1. Keys: every one counts as handled, editing or not.
    const int32_t key = s->keycode;
    // 100000 stands for no key. With any other value the call ends in this block, so one call
    // never handles both a key and the pointer.
    if (key != 100000) {
      if (enabled && !readonly) {
        // There is no insertion point: typed bytes join the end and erasing takes from the end,
        // which is why paint puts the caret after the text.
        if (key >= 0 && key < 256) {
          beginchange(edit__typing);
          settext(text + (char)key);
        } else if (key == 100001) {
          if (onenter) onenter(this);
        } else if (key == 100002) {
          beginchange(edit__typing);
          settext(text + '\t');
        } else if (key == 100003 && deleteclears) {
          settext("");
        } else if ((key == 100003 || key == 100004) && !text.empty()) {
          beginchange(edit__deleting);
          settext(text.substr(0, text.size() - 1));
        }
      }
      return true;
    }
    const bool press = s->isdown(), release = s->clicked();
    const tpoint down{s->pressx - area.left, s->pressy - area.top};
    const bool overmark = inside(iconrect, down.x, down.y) || inside(buttonrect, down.x, down.y);
    // 7. A press or release on the icon or the button changes its pressed look.
    if ((press || release) && enabled && overmark) repaint();
    // 3. The state signature and the steady caret.
    if (press || release || s->inmove) checkstate();
    if (press || release || s->buttondown) holdcaret();
    // 4. Hover hints over the icon and the button.
    if (s->inmove && !s->buttondown) {
      const int32_t x = s->pointerx - area.left, y = s->pointery - area.top;
      // Uses the present pointer position, not the press. Away from both marks the override
      // becomes empty, so a mark's hint does not stay behind.
      hintoverride = inside(iconrect, x, y) ? iconhint : inside(buttonrect, x, y) ? buttonhint : std::string();
    }
    // 5. The menu.
    if (popuprequested()) {
      // Returning here keeps the click that opened the menu from also acting as a click on the
      // box.
      popup();
      return true;
    }
    // 2. A finished left click, judged by where the button went down. A handler may free the box:
    // nothing of it is touched after one runs.
    if (release && enabled && s->isleftbutton()) {
      if (inside(buttonrect, down.x, down.y)) {
        // An owner's handler replaces the built-in action; only without one does the button toggle
        // the password or run buttoncommand.
        if (onbutton) {
          runhandler(onbutton);
          return true;
        }
        if (password) {
          showpassword = !showpassword;
          repaint();
          fireshowpassword();
        } else if (!buttoncommand.empty()) {
          popupcommand(this, "", novalue, buttoncommand, 100);
        }
      } else if (inside(iconrect, down.x, down.y) && onicon) {
        runhandler(onicon);
        return true;
      } else if (clickanywhere) {
        if (onbutton) {
          runhandler(onbutton);
          return true;
        }
      } else if (s->doubleclick && password) {
        showpassword = !showpassword;
        repaint();
        fireshowpassword();
      }
    }
    // 6. The owner's pointer handler.
    if (onmouse) return callonmouse() || true;
  } catch (...) {
  }
  return true;
}

// ---- painting -------------------------------------------------------------------------------------------

std::string tbasicedit::shown() {
  if (!password || text.empty()) return text;
  // With a button, showpassword decides. Without one, the password is readable only while the left
  // button is held down and the box has the focus.
  const bool clear = hasbutton ? showpassword : (system && system->buttondown && system->isleftbutton() && hasfocus());
  return clear ? text : std::string(text.size(), '*');
}

void tbasicedit::paint() {
  try {
    tpaintinfo pi;
    getpaintinfo(pi);
    ctl__colors lk;
    ctl__colorsof(pi, lk);
    const int32_t w = pi.width, h = pi.height, b = pi.border, lh = lineheight();
    // 1. The font: the set's, or an own one at the zoomed height.
    int32_t f = pi.fonthandle ? pi.fonthandle : ctl__font(0);
    if (zoom != 1.0f) {
      if (!font) {
        font = fd__newfont();
        // A font height of 16 at zoom 1.5 gives 24; very small zooms stop at 5.
        const int32_t size = std::max((int32_t)std::nearbyint(fd__fontheight(f) * zoom), 5);
        if (font) fd__font(font)->setfont(pi.fontname, -size, true, false, false);
      }
      if (font) f = font;
    } else if (font) {
      // Back at zoom 1 the box gives up its own font, and f stays the font of the set.
      fd__freeandnil(font);
    }
    // Taken from the font chosen above, so a zoomed font is centred by its own height: with h 40,
    // b 1, lh 20 and fh 14 the text starts at 40 - 1 - 20 + 3 = 22.
    const int32_t fh = fd__fontheight(f);
    // 2. The text sits in the bottom row; a label row is above it.
    const int32_t texty = h - b - lh + (lh - fh) / 2;
    // 3. The background, tinted by the text length when the tint is on.
    int32_t back = lk.backcolor;
    if (tint.on) {
      sys__tint t;
      t.on = tint.on;
      t.threshold = tint.threshold;
      t.color1 = tint.color1;
      t.color2 = tint.color2;
      t.mode = tint.mode;
      // The border uses this colour too when edgeframe is off, so the frame blends into the tinted
      // background.
      back = sys__tintcolor(t, (int32_t)text.size(), back, 0.1f);
    }
    drawfill(pi.local, back, false);
    // 5. The icon at the left.
    int32_t x = b + gui__scaled(2);
    const int32_t five = gui__scaled(5);
    if (icon > 0) {
      // The progress bar starts to the right of the icon, so the icon's strip gets the same fill
      // to make both look like one bar.
      if (progress >= 1.0f) drawfill(tarea{0, 0, x + iconwidth + five, h - 1}, lk.shade3, false);
      drawicon(icon, x, (h - iconheight) / 2, lk.textcolor, enabled ? 1 : 0);
      iconrect = tarea{b, 0, iconwidth + five, h - 1};
      x += iconwidth + five;
    } else {
      iconrect = noarea;
    }
    // 6. The button at the right.
    int32_t q = 0;
    // The padding on each side of the button icon, wider in touch mode: 60 at scale 2. Without
    // hasbutton it is 0, and an icon is then drawn with no hover fill.
    if (hasbutton) q = gui__touchmode() ? std::max(five, (int32_t)std::nearbyint(gui__scale() * 30)) : five;
    int32_t r = w - b - (q == 0 ? five : 0) - 1;
    const int32_t shownicon = showpassword && buttonalticon > 0 ? buttonalticon : buttonicon;
    if (buttonicon > 0) {
      int32_t bw = 0, bh = 0;
      if (!teps__size(shownicon, bw, bh)) bw = bh = 0;
      // With w 200, b 1, q 5 and an icon 16 wide, r goes from 198 to 173. The rect then spans 173
      // to 198, which is the 26 pixels of icon and padding, plus one more below scale 2.
      r -= bw + 2 * q - 1;
      const int32_t k = gui__scale() < 2 ? 1 : 0;
      buttonrect = tarea{r, h - b - lh, r + bw + 2 * q - 1 + k, h - b - 1 + k};
      bool over = false;
      if (system) over = inside(buttonrect, system->pointerx - area.left, system->pointery - area.top);
      if (over && q > 0) drawfill(buttonrect, lk.shade3, false);
      bool pressed = pressedonbutton() && inside(buttonrect, system->pressx - area.left, system->pressy - area.top);
      // With presslookonhover the pressed look ends when the pointer leaves the button; otherwise
      // it lasts as long as the pointer button is held.
      if (presslookonhover) pressed = pressed && over;
      const int32_t nudge = pressed ? gui__scaled(2) : 0;
      drawicon(shownicon, buttonrect.left + (buttonrect.right - buttonrect.left + 1 - bw) / 2 + nudge,
               buttonrect.top + (buttonrect.bottom - buttonrect.top + 1 - bh) / 2 + nudge, lk.textcolor,
               enabled ? 1 : 0);
      r -= five;
    } else {
      buttonrect = noarea;
    }
    // 7. Progress, label, placeholder or text.
    if (x < r) {
      if (progress >= 1.0f) {
        const int32_t e = buttonicon > 0 ? r : w - b - 1;
        const int32_t from = icon > 0 ? x : b;
        // Progress is a percentage of e: 50 with e at 198 ends the bar at 99. The clamp needs x to
        // be no greater than e, which holds because x < r was tested above and r does not exceed
        // e.
        const int32_t to = std::clamp((int32_t)(progress * 0.01 * e), x, e);
        drawfill(tarea{from, b, to, h - b - 1}, lk.shade3, false);
      }
      const tarea clip{x, 0, r, h - 1};
      if (!label.empty()) {
        std::string l;
        app__painttext(label, l);
        drawtext(gui__nocolor, clip, x, b, lk.textcolor, "", l, f, enabled ? 1 : 0);
      }
      if (text.empty()) {
        // The caption is the placeholder, drawn half way between text and background colour. w0
        // and o stay 0, so the caret stands at the left edge of the text area.
        std::string c;
        app__painttext(caption, c);
        if (!c.empty())
          drawtext(gui__nocolor, clip, x, texty, rgb__mix(lk.textcolor, lk.backcolor, 0.5), "", c, f, 1);
      }
      int32_t w0 = 0, o = 0;
      if (!text.empty()) {
        std::string t;
        app__painttext(shown(), t);
        w0 = fd__measuretext("", t, f);
        const int32_t a = r - x + 1;
        // Text too wide for the room is moved left so that its end and the caret stay in view: 130
        // wide in 100 gives -30. A leftaligned box shows the start instead.
        o = a < w0 && !leftaligned ? a - w0 : 0;
        drawtext(gui__nocolor, clip, x + o, texty, lk.textcolor, "", t, f, enabled ? 1 : 0);
      }
      // 8. The caret: an inverted bar after the text.
      if (caretvisible()) {
        const int32_t cx = x + o + w0;
        const int32_t thick = fd__textlinescaled(fh, 0.5);
        const int32_t top = h + gui__scaled(2) - b - lh + 1, bottom = h - b - gui__scaled(2) - 1;
        // For text moved left, cx is r + 1, just past the clip; the limit r + thick leaves room
        // for the full width of the bar there.
        if (bottom >= top) drawhighlight(tarea{cx, top, std::min(cx + thick - 1, r + thick), bottom}, 0);
      }
    }
    // 9. The border.
    if (b > 0) drawthickframe(pi.local, b, edgeframe ? lk.edgecolor : back, 255, false, pi.rounded ? 1 : 0);
  } catch (...) {
  }
}

// ---- registration ---------------------------------------------------------------------------------------

void ctl__registeredit() {
  gui__registercontrolclass("tbasicedit", [](tbasiccontrol* parent, const tfactoryargs& a) -> tbasiccontrol* {
    auto* e = new tbasicedit();
    e->createwithex(parent, a.caption, true);
    e->hint = a.hint;
    // Other factory names leave fullwidth at the value the new box already has.
    if (a.factory == "neweditex") e->fullwidth = a.fullwidth;
    return e;
  });
}
