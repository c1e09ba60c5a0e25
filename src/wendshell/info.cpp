// The information chain, the start-up check, about rows and service tags.
#include "wendshell/info.h"


#include "platform/core/pathmap.h"
#include "wendroot/numtext.h"
#include "wendroot/txt.h"
#include "wendshell/hooks.h"
#include "wendshell/shell.h"
#include "wendshell/storage.h"
#include "wendwin/wendwin.h"
#include "wendshell/wproc.h"
#include "wendwin2/wendwin2.h"

namespace {

// Changes only a to z, whatever the locale; digits, signs and bytes above 127 pass unchanged.
char upperascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Keys must be written in lower case, since app__infodefaults compares them with a lowered key.
struct defaultrow {
  const char* key;
  const char* value;
};

// These rows apply when the application's procedure answers empty, so an application cannot switch
// a value off by returning nothing; it has to return another text such as "0".
const defaultrow defaultrows[] = {
    {"width", "1500"},        {"height", "830"},          {"new.instance", "1"},
    {"realtimehelp", "0"},    {"hint", "1"},              {"software.tep", "511"},
    {"focused.opacity", "255"}, {"unfocused.opacity", "255"}, {"opacity.speed", "9"},
    {"head.center", "0"},     {"head.align", "1"},        {"high.above", "0"},
    {"modern", "1"},          {"scroll.size", "20"},      {"bordersize", "7"},
    {"sparkle", "7"},         {"brightness", "100"},      {"ecomode", "0"},
    {"emboss", "0"},          {"color.name", "black 8"},  {"frame.name", "narrow"},
    {"frame.max", "1"},       {"splash.show", "1"},       {"font.name", "Arial"},
    {"font.size", "10"},      {"font2.use", "1"},         {"font2.name", "Courier New"},
    {"font2.size", "12"},     {"help.maxwidth", "500"},
};

// Every key here except "ver", "date" and "name" has a row in defaultrows, so in practice those
// three are what the application itself must supply.
const char* const checkedkeys[] = {
    "ver",        "date",        "name",       "width",       "height",       "focused.opacity", "unfocused.opacity",
    "opacity.speed", "head.center", "head.align", "high.above", "scroll.size", "bordersize",   "sparkle",
    "brightness", "ecomode",     "emboss",     "modern",      "color.name",   "frame.name",    "frame.max",
    "font.name",  "font.size",   "font2.use",  "font2.name",  "font2.size",   "help.maxwidth",
};

// The units whose build numbers add up to "wendaryl.build". A unit that gives no version adds 0,
// so a missing one lowers the sum without failing it.
const char* const buildkeys[] = {"wendroot.ver", "wendio.ver",   "wendimg.ver",  "wenddoc.ver",  "wendteps.ver",
                                 "wendnet.ver",  "wendwin.ver",  "wendwina.ver", "wendsnd.ver",  "wendgui.ver",
                                 "wendtext.ver", "wendzip.ver",  "wendjpg.ver",  "wendfast.ver", "wendgame.ver"};

// The executable's size in bytes as grouped digits and " b".
std::string exesizetext() {
  const std::string exe = plat__exepath();
  // Opened for reading with read sharing, because the program's own file is in use while it runs.
  // A failed open ends in an empty text.
  HANDLE f = win____CreateFileA(exe.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE || f == nullptr) return std::string();
  DWORD high = 0;
  const DWORD low = win____GetFileSize(f, &high);
  win____CloseHandle(f);
  if (low == 0xFFFFFFFFu && win____GetLastError() != 0) return std::string();
  // The two halves join into one 64-bit size, so files of 4 GB and more count correctly: high 1
  // and low 0 make 4294967296.
  return num__bytestextb((static_cast<int64_t>(high) << 32) | low, true);
}

// Asks the units in a fixed order and stops at the first text that is not empty, so an earlier
// unit wins when two know the same key.
void unitchain(const std::string& key, std::string& value) {
  const app__hooktable& h = app__hooks();
  const app__infoproc units[] = {&app__rootinfo, h.iounitinfo, h.imgunitinfo, h.tepsunitinfo, h.netunitinfo,
                                 &win__unitinfo, h.fdunitinfo, h.sndunitinfo, h.guiunitinfo,  h.zipunitinfo,
                                 h.jpgunitinfo,  h.textinfo,   h.docunitinfo};
  for (app__infoproc p : units) {
    value.clear();
    // Each unit has its own try block: one that throws counts as having no answer and the next is
    // still asked.
    try {
      p(key, value);
    } catch (...) {
      value.clear();
    }
    if (!value.empty()) return;
  }
  value.clear();
}

}  // namespace

void app__info(const std::string& key, std::string& value) { app__infochain(key, value); }

// Key and value must be different strings, because value is cleared before key is read. An empty
// result means that nobody knew the key or that something threw.
void app__infochain(const std::string& key, std::string& value) {
  value.clear();
  try {
    // The inner try keeps a throwing application procedure from ending the whole lookup: its
    // answer is dropped and the defaults and units still get their turn.
    try {
      app__hooks().infoapp(key, value);
    } catch (...) {
      value.clear();
    }
    if (value.empty()) app__infodefaults(key, value);
    if (!value.empty()) return;
    unitchain(key, value);
    if (!value.empty()) return;
    const std::string k = txt__lower(key);
    if (k == "mode.int" || k == "mode") {
      // The short form is asked again with the prefix, which app__rootinfo answers. The prefixed
      // key matches none of the computed keys below, so the recursion ends after one step.
      app__infochain("wendroot." + k, value);
    } else if (k == "wendaryl.build") {
      // Held in 64 bits because each build number may be as large as 2147483647, and two of those
      // already overflow 32 bits.
      int64_t sum = 0;
      for (const char* b : buildkeys) {
        std::string v;
        app__infochain(b, v);
        // Only the last part of a version counts: "4.00.16542" adds 16542.
        sum += app__verbuild(v);
      }
      value = std::to_string(sum);
    } else if (k == "wendaryl.ver") {
      // Asked through the chain and not summed here, so an application that answers
      // "wendaryl.build" itself changes this version too. A build of 90000 gives "4.00.90000".
      std::string b;
      app__infochain("wendaryl.build", b);
      value = "4.00." + b;
    }
  } catch (...) {
    value.clear();
  }
}

// Fixed rows are searched first, then the keys that need work at run time. Called from the chain
// after the application, so what it finds here hides any unit's answer to the same key.
void app__infodefaults(const std::string& key, std::string& value) {
  value.clear();
  try {
    const std::string k = txt__lower(key);
    for (const defaultrow& r : defaultrows)
      if (k == r.key) {
        value = r.value;
        return;
      }
    const app__hooktable& h = app__hooks();
    if (k == "size") {
      value = exesizetext();
    } else if (k == "diskname") {
      value = app__exename();
    } else if (k == "service.name") {
      // The service keys borrow another answer of the application and ask its procedure directly,
      // not the chain. If that is empty too, the value stays empty and the lookup moves on to the
      // units.
      h.infoapp("name", value);
    } else if (k == "service.displayname") {
      h.infoapp("service.name", value);
    } else if (k == "service.description") {
      h.infoapp("des", value);
    }
  } catch (...) {
    value.clear();
  }
}

void app__rootinfo(const std::string& key, std::string& value) {
  value.clear();
  try {
    const std::string k = txt__lower(key);
    // A key shorter than the nine characters of the prefix simply compares unequal, so no length
    // test is needed before substr.
    if (k.compare(0, 9, "wendroot.") != 0) return;
    const std::string rest = k.substr(9);
    if (rest == "ver")
      value = "4.00.7213";
    else if (rest == "date")
      value = "21nov2026";
    else if (rest == "name")
      value = "Root";
    else if (rest == "mode.int")
      value = std::to_string(app__infomode());
    else if (rest == "mode") {
      switch (app__infomode()) {
        case 1:
          value = "Console App";
          break;
        case 2:
          value = "Windows Service";
          break;
        case 3:
          value = "GUI App";
          break;
        default:
          value = "Unknown";
      }
    }
  } catch (...) {
    value.clear();
  }
}

int32_t app__infomode() {
  switch (appmode.load()) {
    case app__modeservice:
      return 2;
    case app__modegui:
      return 3;
    default:
      return 1;
  }
}

// "4.00.7213" gives 7213 and "1.2b7" gives 2, because reading stops at the first character that is
// not a digit. A point with no digit after it gives 0.
int32_t app__verbuild(const std::string& version) {
  const size_t dot = version.rfind('.');
  if (dot == std::string::npos) return 0;
  // Lenient: leading digits after the point; anything else ends the number.
  int64_t v = 0;
  for (size_t i = dot + 1; i < version.size(); i++) {
    const char c = version[i];
    if (c < '0' || c > '9') break;
    v = v * 10 + (c - '0');
    // Checked after every digit, so the 64-bit value cannot overflow however long the text is; too
    // large a number ends at the 32-bit maximum.
    if (v > 2147483647) return 2147483647;
  }
  return static_cast<int32_t>(v);
}

// Works as a latch: once ok is false, later calls return at once, so a run over many keys shows
// one message box for the first missing key and not one for each.
void app__checkparam(const std::string& key, bool& ok) {
  if (!ok) return;
  std::string v;
  app__info(key, v);
  if (v.empty()) {
    ok = false;
    app__errorbox("App parameter \"" + key + "\" missing in \"info__app()\" procedure.");
  }
}

void app__checkparams() {
  try {
    bool ok = true;
    for (const char* k : checkedkeys) app__checkparam(k, ok);
  } catch (...) {
  }
}

void app__name(std::string& value) {
  value.clear();
  try {
    app__hooks().infoapp("name", value);
  } catch (...) {
    value.clear();
  }
}

void app__slogan(std::string& value) {
  value.clear();
  try {
    app__hooks().infoapp("slogan", value);
  } catch (...) {
    value.clear();
  }
}

bool app__newinstance() {
  std::string v;
  app__info("new.instance", v);
  // Only the exact text "1" counts. The default row holds "1", so an application that says nothing
  // allows new instances.
  return v == "1";
}

// Returns false for a row with nothing to show, which includes the licence, extra and rights rows
// when the application gives no text for them, as well as numbers outside 0 to 5.
bool app__aboutrow(int32_t row, std::string& caption, std::string& text) {
  caption.clear();
  text.clear();
  try {
    switch (row) {
      case 0: {
        caption = "Version";
        std::string v;
        app__info("ver", v);
        // The width this build was made for: a 64-bit build says so.
        text = v + "  ( " + std::to_string(sizeof(void*) * 8) + " bit )";
        break;
      }
      case 1:
        // The licence the application declares, if any.
        app__info("license", text);
        // The caption is set only together with a text; a caption alone would make the row count
        // as filled.
        if (!text.empty()) caption = "License";
        break;
      case 2: {
        caption = "Type";
        // The packaged flag is looked at only for a GUI run; a packaged console run still reads
        // "Console App".
        std::string kind = !app__isgui() ? "Console App" : (apppackaged ? "Microsoft Store App" : "Desktop App");
        text = kind + " (" + "Standard" + " Edition)";
        break;
      }
      case 3: {
        caption = "Codebase";
        std::string v;
        app__info("wendaryl.ver", v);
        text = "Wendaryl v" + v;
        break;
      }
      case 4: {
        std::string n;
        app__info("splash.infoname", n);
        // The extra line needs a name to appear: without "splash.infoname" its text is not even
        // asked for.
        if (!n.empty()) {
          caption = n;
          app__info("splash.infoline", text);
        }
        break;
      }
      case 5: {
        // The rights notice: an application that answers "nocopyright" shows that text alone.
        app__info("nocopyright", text);
        if (text.empty()) {
          app__info("copyright", text);
          if (!text.empty()) caption = "Copyright";
        }
        break;
      }
      default:
        return false;
    }
  } catch (...) {
    caption.clear();
    text.clear();
  }
  return !caption.empty() || !text.empty();
}

void app__aboutpart(int32_t row, bool wanttext, std::string& value) {
  std::string c, t;
  app__aboutrow(row, c, t);
  value = wanttext ? t : c;
}

bool app__ispackaged() { return apppackaged; }

void app__msixtags(std::string& tags) {
  app__info("msix.tags", tags);
  // Raised to upper case here so that an application may write "m" or "M"; app__msixtagsreport
  // compares with the capital only.
  for (char& c : tags) c = upperascii(c);
}

void app__msixtagsreport(std::string& text) {
  text.clear();
  std::string tags;
  app__msixtags(tags);
  // Tags are reported once per occurrence, so "MM" gives "M=Midi, M=Midi"; any character other
  // than M is passed over.
  for (char c : tags)
    if (c == 'M') text += text.empty() ? "M=Midi" : ", M=Midi";
}

bool app__knowntag(char tag) {
  tag = upperascii(tag);
  return tag == '-' || tag == 'M';
}

bool app__tagsinclude(const std::string& tags, char tag) {
  // An unknown tag is refused before the list is searched: in "MX" the tag X answers false
  // although it is there.
  if (!app__knowntag(tag)) return false;
  tag = upperascii(tag);
  for (char c : tags)
    if (upperascii(c) == tag) return true;
  return false;
}

bool app__hasmsixtag(char tag) {
  std::string tags;
  app__msixtags(tags);
  return app__tagsinclude(tags, tag);
}

void app__msixtagmissing(const std::string& service, const std::string& tag) {
  // An empty name is shown as a marker, so the message never has a blank where the service or tag
  // should be.
  const std::string s = service.empty() ? "<unspecified>" : service;
  const std::string t = tag.empty() ? "<unspecified>" : tag;
  app__errorbox("MSIX service tag missing from app__info('msix.tags'):\r\n\r\nService Tag: " + t +
                "\r\nFor Service: " + s);
}

void app__needmiditag(bool usesmidi) {
  // The tag matters only in a packaged run that uses MIDI, so the tests come in that order and the
  // application is asked for its tags only then. A missing tag brings up a message; it does not
  // stop the caller.
  if (usesmidi && apppackaged && !app__hasmsixtag('M')) app__msixtagmissing("Midi", "M");
}
