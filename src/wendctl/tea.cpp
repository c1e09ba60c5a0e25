// The small-image editor.
#include "wendctl/tea.h"

#include <algorithm>
#include <typeinfo>

#include "wendctl/colourpick.h"
#include "wendctl/look.h"
#include "wendctl/toolbar.h"
#include "wendfast/wendfast.h"
#include "wendgui/clipboard.h"
#include "wendgui/gui.h"
#include "wendgui/menudata.h"
#include "wendgui/services.h"
#include "wendgui/syssettings.h"
#include "wendgui/system.h"
#include "wendimg/access.h"
#include "wendimg/alpha.h"
#include "wendimg/dispatch.h"
#include "wendimg/image.h"
#include "wendimg/ops.h"
#include "wendimg/tea.h"
#include "wendio/files.h"
#include "wendio/folders.h"
#include "wendio/paths.h"
#include "wendroot/clock.h"
#include "wendroot/numtext.h"
#include "wendroot/str.h"
#include "wendroot/track.h"
#include "wendroot/txt.h"
#include "wendteps/teps.h"

namespace {

// The file name the open and save prompts offer next, shared by every editor of the run.
std::string& rememberedname() {
  static std::string name;
  // Filled at the first call; later `tea.open` and `tea.save` store the file the user chose
  // through the returned reference.
  if (name.empty()) {
    io__windowsdrive(name);
    name += "untitled.png";
  }
  return name;
}

// Tests the length alone, and null counts as no picture. Whether the bytes can be decoded is found
// out by `owndecoded` or `setpicture`.
bool ownpicture(const tstr8* p) { return p && p->len64() >= 2; }

// A companion file as stored by `save`: small and in the TEA form with a picture of at most
// 20 x 20. Anything else (missing, too large, another format) reads as empty, so the editor shows
// the default picture; `exists` tells whether the file is there at all.
void readcompanion(const std::string& name, tstr8* out, bool& exists) {
  // Emptied first, so the early returns below leave no old bytes behind.
  out->clear();
  exists = !name.empty() && io__fileexists(name);
  if (!exists) return;
  const int64_t size = io__filesize(name);
  // Checked before reading, so an oversized file is not loaded into memory.
  if (size < 5 || size > teps__companionmax) return;
  std::string error;
  if (!io__readfile(name, out, error)) {
    out->clear();
    return;
  }
  int32_t w = 0, h = 0, offset = 0, version = 0, ra = 0, rb = 0;
  bool transparent = false, flag2 = false;
  if (!tea__readheader(out, w, h, offset, version, ra, rb, transparent, flag2) || w < 1 || h < 1 || w > 20 || h > 20)
    out->clear();
}

// The picture replaces the slot's own and the slot is built from it at once as a colour picture.
// The two reserved slots have only one-colour masks of their own: built as a mask, the picture
// would lose its colours and its alpha (a mask renders every pixel partly transparent), leaving the
// transparency commands without a picture to work on.
void buildslot(int32_t slot, tstr8* data) {
  teps__setoverride(slot, data);
  teps__rebuild(slot);  // stamps the slot for the current scale
  teps__buildslot(slot, nullptr, 0, data->pbytes(), data->len64(), 2, 3);
}

}  // namespace

tbasictea* tbasictea::createwithex(tobjectex* p, bool finish) {
  // The base does not finish yet, so the strings and events below are in place before
  // `finishcreate` runs.
  tbasiccontrol::createex(p, false);
  if (typeid(*this) == typeid(tbasictea)) track__add(125, 1);
  nextrefresh = time__ms64cached();
  colorcount = shadecount = 0;
  shownicon = 37;
  displayslot = 158;
  pictureslot = 157;
  boxwidth = boxheight = 64;
  hasundo = cansolid = transparent = needrepaint = false;
  cantransparent = true;
  offerdefault = true;
  // Both strings live from here until `destroy`, which is why the other methods use them without a
  // null test.
  picture = str__new();
  undopicture = str__new();
  bordersize = 0;
  popupallowed = true;
  // A popup is filled by `fillmenu`, and the entry chosen comes back through `menucommand`.
  onpopup = tpopupevent::bind<&tbasictea::fillmenu>(this);
  oncommand = tcommandevent::bind<&tbasictea::menucommand>(this);
  if (finish) finishcreate();
  return this;
}

void tbasictea::destroy() {
  const bool exact = typeid(*this) == typeid(tbasictea);
  cleartoolbars();
  obj__freeandnil(picture);
  obj__freeandnil(undopicture);
  tbasiccontrol::destroy();
  if (exact) track__add(125, -1);
}

// The bars are borrowed, not owned: `destroy` drops the pointers without freeing them, and
// `refreshtoolbars` asks whether a bar is alive before using it.
void tbasictea::settoolbars(tbasictoolbar* t1, tbasictoolbar* t2, tbasictoolbar* t3) {
  toolbar1 = t1;
  toolbar2 = t2;
  toolbar3 = t3;
  // Makes the next timer tick update the new bars at once instead of waiting out the half second.
  nextrefresh = 0;
}

// ---- picture --------------------------------------------------------------------------------------------

void tbasictea::load(const std::string& f) {
  try {
    // Set before `setpicture`, which looks up the folder's standard icon when there is no picture
    // of its own.
    folder = f;
    std::string name, undoname;
    teps__companionname(f, name);
    teps__companionundoname(f, undoname);
    tstr8* bytes = str__new();
    bool exists = false;
    readcompanion(name, bytes, exists);
    setpicture(bytes);
    // `setpicture` works on its own copy, so the bytes can be freed here.
    obj__freeandnil(bytes);
    readcompanion(undoname, undopicture, exists);
    // Follows the file's presence, not its content: an empty undo file still offers a step back to
    // the default picture.
    hasundo = exists;
  } catch (...) {
  }
}

bool tbasictea::save(const std::string& f) {
  bool ok = false;
  std::string error;
  try {
    const std::string path = io__asfolder(f);
    std::string name, undoname;
    teps__companionname(path, name);
    teps__companionundoname(path, undoname);
    // No picture of its own (two bytes or fewer) removes the folder's picture file, and the icon
    // library answers false for that too: then the file being gone is the success.
    const bool removing = picture->len64() <= 2;
    ok = teps__folderpicture(f, picture) || (removing && !name.empty() && !io__fileexists(name));
    // Written even when empty, and tried even if the picture failed. A failure of either makes the
    // result false; when no error text was set, `failed` shows its general message.
    if (!undoname.empty() && !io__writefile(undoname, undopicture, error)) ok = false;
  } catch (...) {
    ok = false;
  }
  if (!ok) failed(error);
  return ok;
}

// Decodes the bytes, fits them into 20 x 20, encodes them as TEA, builds both slots and reads the
// stored form back into `picture`. Null, empty or undecodable bytes bring back the default. The
// icon shown, the facts and the command flags are then worked out again.
void tbasictea::setpicture(tstr8* bytes) {
  tbasicimage* image = nullptr;
  try {
    image = img__new32(1, 1);
    std::string error;
    tstr8* in = bytes ? str__newtext(bytes->text()) : str__new();  // the argument may be `picture` itself
    const bool decoded = ownpicture(in) && image && img__fromdata(image, in, error);
    obj__freeandnil(in);
    if (!decoded) {
      // Both slots lose their override and are rebuilt, so the previous picture does not linger in
      // them.
      teps__clearoverride(displayslot);
      teps__clearoverride(pictureslot);
      teps__rebuild(displayslot);
      teps__rebuild(pictureslot);
      picture->clear();
    } else {
      teps__fitimage(image, 20);
      tstr8* tea = str__new();
      if (img__todata(image, tea, "tea", error)) {
        buildslot(displayslot, tea);
        buildslot(pictureslot, tea);
        // The kept bytes come from the built slot, not from the input, so `picture` holds what the
        // slot shows.
        if (!teps__encodeslot(pictureslot, picture, "tea")) picture->clear();
      } else {
        picture->clear();
      }
      obj__freeandnil(tea);
    }
    // The variable is used again below for the picture as shown; the first image must be freed
    // before that.
    obj__freeandnil(image);
    const bool own = ownpicture(picture);
    shownicon = own ? displayslot : teps__iconforfolder(folder);
    // The facts describe what is shown, so the default icon gets colour and shade counts too.
    image = shownimage();
    colorcount = image ? img__uniquecolors(image) : 0;
    shadecount = image ? img__alphalevels(image) : 0;
    transparent = image && img__hastransparency(image);
    // At most one of the two flags is set, and neither for the default icon, which has no bytes of
    // its own to change.
    cantransparent = own && !transparent;
    cansolid = own && transparent;
    // The timer does the repaint, so several changes between two ticks cost one.
    needrepaint = true;
  } catch (...) {
  }
  obj__freeandnil(image);
}

tbasicimage* tbasictea::shownimage() {
  tbasicimage* image = img__new32(1, 1);
  if (!image) return nullptr;
  std::string error;
  bool ok = false;
  try {
    if (ownpicture(picture)) {
      ok = img__fromdata(image, picture, error);
    } else {
      tpaintinfo pi;
      getpaintinfo(pi);
      // The standard icon is drawn in the control's present colours, so the image depends on the
      // look in use.
      ctl__colors lk;
      ctl__colorsof(pi, lk);
      const int32_t icon = teps__iconforfolder(folder);
      ok = teps__prepare(icon) && teps__drawtoimage(image, icon, lk.textcolor, lk.shade5, 0xFFFFFF, 0);
    }
  } catch (...) {
    ok = false;
  }
  if (!ok) obj__freeandnil(image);
  return image;
}

// There is a single undo level: the copy kept before is overwritten.
void tbasictea::saveundo() {
  undopicture->clear();
  undopicture->addstr(picture);
  hasundo = true;
}

void tbasictea::undo() {
  if (!hasundo) return;
  // `setpicture` overwrites `picture`, so the present bytes are set aside and become the undo copy
  // afterwards. With A shown and B kept, one undo shows B and keeps A; a second swaps them back.
  tstr8* aside = str__newtext(picture->text());
  setpicture(undopicture);
  undopicture->clear();
  undopicture->addstr(aside);
  obj__freeandnil(aside);
}

// A known folder is enough, since its standard icon can then be shown, copied or saved.
bool tbasictea::hasimage() const { return ownpicture(picture) || !folder.empty(); }

bool tbasictea::canpaste() const { return clip__hasimage(true); }

// `bytes` may be null for the default picture or `picture` itself, but not `undopicture`:
// `saveundo` overwrites that before `setpicture` reads it. `undo` therefore calls `setpicture`
// directly.
void tbasictea::change(tstr8* bytes) {
  saveundo();
  setpicture(bytes);
}

void tbasictea::failed(const std::string& error) {
  // Without a system the message is dropped.
  if (system) system->showinformation("", error.empty() ? "Task failed" : error);
}

bool tbasictea::owndecoded(tbasicimage* image, std::string& error) {
  return ownpicture(picture) && img__fromdata(image, picture, error);
}

// ---- commands -----------------------------------------------------------------------------------------

bool tbasictea::runcommand(int32_t, const std::string& rawcode) {
  // Declared outside the try block so that the release at the end also runs after an exception.
  tbasicimage* image = nullptr;
  tstr8* bytes = nullptr;
  // Tells whether the code is a known one, not whether it worked: a command that failed or had
  // nothing to do still returns true.
  bool known = true;
  try {
    const std::string code = txt__lower(rawcode);
    std::string error, rest;
    int32_t number = 0;
    image = img__new32(1, 1);
    bytes = str__new();
    if (code == "tea.menu") {
      popupnamed("");
    } else if (code == "tea.images") {
      popupnamed("images");
    } else if (code.compare(0, 10, "tea.image.") == 0) {
      // The prefix is ten characters long, so "tea.image.37" gives 37.
      number = num__texttoint(code.substr(10));
      if (teps__prepare(number) && number > 0) {
        tpaintinfo pi;
        getpaintinfo(pi);
        ctl__colors lk;
        ctl__colorsof(pi, lk);
        // The icon is drawn in the present colours and encoded, so it becomes a custom picture and
        // keeps those colours when the look changes later.
        if (teps__drawtoimage(image, number, lk.textcolor, lk.shade5, 0xFFFFFF, 0) &&
            img__todata(image, bytes, "tea", error))
          change(bytes);
        else
          failed(error);
      }
    } else if (code == "tea.default") {
      // With no bytes stored the default is already shown; skipping the change keeps the undo copy
      // from being overwritten.
      if (ownpicture(picture) || picture->len64() > 0) change(nullptr);
    } else if (code == "tea.maketransparent.tl" || code == "tea.maketransparent.bl") {
      // The flag is tested here as well as in the menu, because a code can also arrive from a
      // toolbar, where `refreshtoolbars` does not manage this button.
      if (ownpicture(picture) && cantransparent) {
        if (owndecoded(image, error)) {
          // The key is the first pixel of the top or the bottom row; in a picture 20 high the
          // bottom row is 19.
          const int32_t row = code == "tea.maketransparent.bl" ? img__height(image) - 1 : 0;
          img__alphafromkey(image, img__pixel(image, row, 0));
          if (img__todata(image, bytes, "tea", error))
            change(bytes);
          else
            failed(error);
        } else {
          failed("Task failed");
        }
      }
    } else if (code == "tea.makesolid") {
      if (ownpicture(picture) && cansolid) {
        // The chain stops at the first step that fails, and the picture and its undo copy stay as
        // they were.
        if (owndecoded(image, error) && img__setalpha(image, 255) && img__todata(image, bytes, "tea", error))
          change(bytes);
        else
          failed("Task failed");
      }
    } else if (code == "tea.open") {
      std::string file = rememberedname();
      int32_t format = 0;
      if (system && system->openimage(file, format, "")) {
        rememberedname() = file;
        // BMP merely carries the pixels to `setpicture`, which fits them into 20 x 20 and encodes
        // them as TEA.
        if (img__fromfile(image, file, error) && img__changebits(image, 32) && img__todata(image, bytes, "bmp", error))
          change(bytes);
        else
          failed(error);
      } else {
        // Reached when no file was chosen. Setting the same picture again rebuilds the slots and
        // the facts without touching the undo copy.
        tstr8* same = str__newtext(picture->text());
        setpicture(same);
        obj__freeandnil(same);
      }
    } else if (code == "tea.save") {
      std::string file = rememberedname(), options;
      if (hasimage() && system && system->saveimage(file, "", options)) {
        // Saves what is shown, so the standard icon can be written to a file too; the file's
        // extension selects the format.
        tbasicimage* shown = shownimage();
        if (shown && img__tofile(shown, file, io__extlower(file), error))
          rememberedname() = file;  // offered next time only once it holds the picture
        else
          failed(error);
        obj__freeandnil(shown);
      }
    } else if (code == "tea.undo") {
      undo();
    } else if (code == "tea.copy") {
      if (hasimage()) {
        tbasicimage* shown = shownimage();
        if (!shown || !clip__setimage(shown)) failed("Task failed");
        obj__freeandnil(shown);
      }
    } else if (code == "tea.paste") {
      if (canpaste()) {
        // PNG can hold alpha, so transparency in the pasted image can reach `setpicture`.
        if (clip__getimage(image, true) && img__todata(image, bytes, "png", error))
          change(bytes);
        else
          failed(error);
      }
    } else {
      known = false;
    }
  } catch (...) {
  }
  obj__freeandnil(image);
  obj__freeandnil(bytes);
  return known;
}

// Bar buttons and menu entries use the same codes and meet in `runcommand`.
void tbasictea::toolbarcommand(tobjectex*, int32_t, int32_t, const std::string& code, int32_t) {
  runcommand(0, code);
}

bool tbasictea::menucommand(tobjectex*, const std::string&, int32_t value, const std::string& code, int32_t) {
  return runcommand(value, code);
}

void tbasictea::fillmenu(tobjectex*, const std::string& name, tstr8* data, int32_t&, std::string& memory) {
  try {
    memory = "tea.1";
    // With a caption of "Logo" the help text becomes "Logo|Edit options"; without one there is no
    // bar in front.
    const std::string prefix = caption.empty() ? std::string() : caption + "|";
    if (name == "images") {
      gui__menuheading(data, 0, "Built-In Images", prefix + "Select an image to use");
      int32_t count = 0;
      for (int32_t n = 1; n <= 998; ++n) {
        // 157 and 158 are the slots this editor fills with its own picture by default, so they are
        // not offered as built-in images.
        if (n == 4 || n == 90 || n == 157 || n == 158) continue;
        std::string iconname;
        teps__name(n, iconname);
        if (iconname.empty()) continue;
        const int32_t h = teps__slotvalue4(n);
        // Icons higher than 20, the limit `setpicture` fits to, are left out, as are slots without
        // a height.
        if (h < 1 || h > 20) continue;
        // The label counts the entries listed while the code carries the slot number. If slots 1,
        // 2, 3 and 5 are the first to qualify, slot 5 is labelled 4 and sends "tea.image.5".
        gui__menuitem(data, n, num__int64tothousands(++count) + ". " + iconname, prefix + "Use built-in image",
                      "tea.image." + std::to_string(n), 0, gui__menunoshortcut, true);
      }
      return;
    }
    gui__menuheading(data, 0, "Edit", prefix + "Edit options");
    const bool image = hasimage();
    gui__menuitem(data, 16, "Undo", prefix + "Undo last change", "tea.undo", 0, gui__menunoshortcut, hasundo);
    gui__menuitem(data, 11, "Copy", prefix + "Copy image to Clipboard", "tea.copy", 0, gui__menunoshortcut, image);
    gui__menuitem(data, 12, "Paste", prefix + "Paste image from Clipboard", "tea.paste", 0, gui__menunoshortcut,
                  canpaste());
    gui__menuseparator(data);
    gui__menuitem(data, 20, "Make Transparent (Top-Left)", prefix + "Make transparency from top-left pixel color",
                  "tea.maketransparent.tl", 0, gui__menunoshortcut, cantransparent);
    gui__menuitem(data, 20, "Make Transparent (Bottom-Left)",
                  prefix + "Make transparency from bottom-left pixel color", "tea.maketransparent.bl", 0,
                  gui__menunoshortcut, cantransparent);
    gui__menuitem(data, 20, "Make Solid", prefix + "Make transparent pixels solid", "tea.makesolid", 0,
                  gui__menunoshortcut, cansolid);
    gui__menuseparator(data);
    gui__menuitem(data, 7, "Open", prefix + "Open image from file", "tea.open", 0, gui__menunoshortcut, true);
    gui__menuitem(data, 8, "Save As", prefix + "Save image to file", "tea.save", 0, gui__menunoshortcut, image);
    if (offerdefault)
      gui__menuitem(data, 36, "Default Image", prefix + "Restore default image", "tea.default", 0,
                    gui__menunoshortcut, image);
  } catch (...) {
  }
}

// ---- timer, input and painting ------------------------------------------------------------------------

void tbasictea::refreshtoolbars() {
  const bool image = hasimage(), paste = canpaste();
  for (tbasictoolbar* t : {toolbar1, toolbar2, toolbar3}) {
    // A bar may have been destroyed since `settoolbars`, so this test has to come before its first
    // use.
    if (!t || !gui__isalive(reinterpret_cast<tbasiccontrol*>(t))) continue;
    t->setbuttonenabled("tea.undo", hasundo);
    t->setbuttonenabled("tea.default", image);
    t->setbuttonenabled("tea.copy", image);
    t->setbuttonenabled("tea.paste", paste);
    t->setbuttonenabled("tea.save", image);
  }
}

void tbasictea::timer() {
  try {
    const int64_t now = time__ms64cached();
    // The bars are polled twice a second, because the clipboard can change without the editor
    // being told.
    if (now >= nextrefresh) {
      nextrefresh = now + 500;
      refreshtoolbars();
    }
    if (needrepaint) {
      // Cleared before the repaint, so a request raised while it runs is kept for the next tick.
      needrepaint = false;
      repaint();
    }
  } catch (...) {
  }
}

bool tbasictea::mouse() {
  bool handled = false;
  try {
    // A right click opens the menu and is still passed on to the mouse event below.
    if (system && system->clicked() && system->isrightbutton()) {
      checkpopup();
      handled = true;
    }
    if (callonmouse()) handled = true;
  } catch (...) {
  }
  return handled;
}

int32_t tbasictea::wantedheight(int32_t) {
  // Room for six rows of facts or the scaled picture box, whichever is higher, plus both borders.
  // With rows of 20, a box of 64 and a border of 1 this is 120 + 2 = 122.
  return std::max(6 * gui__standardheights().rowheight, gui__scaled(boxheight)) + 2 * std::max(borderwidth(), 1);
}

void tbasictea::paint() {
  tpaintinfo pi;
  getpaintinfo(pi);
  ctl__colors lk;
  ctl__colorsof(pi, lk);
  drawfill(pi.local, pi.back, false);
  const int32_t bw = gui__scaled(boxwidth), bh = gui__scaled(boxheight);
  // Centred vertically: in a control 122 high a box of 64 runs from 29 to 92.
  const tarea box{gui__scaledmin(2, 20), (pi.height - bh) / 2, gui__scaledmin(2, 20) + bw - 1, (pi.height - bh) / 2 + bh - 1};
  int32_t iw = 0, ih = 0;
  teps__size(shownicon, iw, ih);
  // The icon keeps its own size and is centred, so one 20 wide starts 22 pixels into a box of 64.
  drawicon(shownicon, box.left + (bw - iw) / 2, box.top + (bh - ih) / 2, lk.textcolor, 1);
  drawframe(tarea{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1}, 1, lk.shade5, lk.shade5, false);

  const bool own = ownpicture(picture);
  std::string dims;
  const int32_t w3 = teps__slotvalue3(shownicon), h4 = teps__slotvalue4(shownicon);
  // When the slot reports neither width nor height, a text takes the place of the size, the
  // caller's own if one is set.
  if (w3 > 0 || h4 > 0)
    dims = num__int64tothousands(w3) + "w x " + num__int64tothousands(h4) + "h";
  else
    dims = defaulttext.empty() ? "( Not in use )" : defaulttext;
  const std::string values[6][2] = {
      {"Source", own ? "Custom ( .ad.tea )" : "Default ( Built-In )"},
      {"Dimensions", dims},
      {"Size", picture->len64() > 0 ? num__bytestextb(picture->len64(), true) : "-"},
      {"Transparent", transparent ? "Yes" : "No"},
      {"Colors", std::to_string(colorcount)},
      {"Shades", std::to_string(shadecount)}};
  const int32_t font = pi.fonthandle, fh = fd__fontheight(font);
  const int32_t x = box.right + 1 + gui__scaled(30);
  // The 6 must match the number of rows in `values` and in `wantedheight`, or the block is no
  // longer centred or does not fit.
  int32_t y = (pi.height - 6 * fh) / 2;
  for (const auto& row : values) {
    // The tab separates the name from its value, so the values line up in a second column.
    drawtext(gui__nocolor, pi.local, x, y, lk.textcolor, "L100;L500;", row[0] + "\t" + row[1], font, 1);
    y += fh;
  }
  ctl__paintborder(this, pi);
}
