// The player's information answers and shell hooks.
#include "tunewick/appinfo.h"

#include "tunewick/player.h"

#include "platform/core/pathmap.h"
#include "wendfast/wendfast.h"
#include "wendctl/wendctl.h"
#include "wendgui/app.h"
#include "wendgui/gui.h"
#include "wendimg/image.h"
#include "wendjpg/jpg.h"
#include "wendroot/numtext.h"
#include "wendroot/txt.h"
#include "wendshell/wendshell.h"
#include "wendsnd/hooks.h"
#include "wendteps/wendteps.h"
#include "wendtext/doctypes.h"
#include "wendwin/wendwin.h"

namespace {

// Answers text queries by key, and creates, saves and frees the one player object when the shell
// calls its hooks. Keys are resolved by a single chain of comparisons that asks itself for other
// keys to compose longer answers. The installer takes a copy of the shell's hook table, fills in
// these functions and those of the image, drawing, sound, text and GUI units, and hands the table
// back; main does this before it starts the shell. Exceptions in answers, creation and closing
// stop here and do not reach the shell.
const char* const portal = "https://www.arduntools.example";

// Goes straight to info__app, not through the information chain, so composed answers use this
// procedure's own values.
std::string ask(const std::string& key) {
  std::string v;
  info__app(key, v);
  return v;
}

// Asks the defaults procedure directly: ask("size") would come back to the "size" branch and
// recurse without end.
std::string exesize() {
  std::string v;
  app__infodefaults("size", v);
  return v;
}

bool inhooktimer = false;

}  // namespace

void app__askinfo(const std::string& key, std::string& value) { app__infochain(key, value); }

// The key's case does not matter. The value is emptied first, so an unknown key answers with an
// empty string and never with the caller's old text.
void info__app(const std::string& key, std::string& value) {
  value.clear();
  try {
    const std::string k = txt__lower(key);
    if (k == "slogan")
      value = ask("name") + " by Ardun Tools";
    else if (k == "width")
      value = "1500";
    else if (k == "height")
      value = "980";
    else if (k == "language")
      value = "english-australia";
    else if (k == "codepage")
      value = "1252";
    else if (k == "msix.tags")
      value = "-";
    else if (k == "msstore.name")
      value = "ArdunTunewick";
    else if (k == "ver")
      value = "1.00.972";
    else if (k == "date")
      value = "05dec2026";
    else if (k == "name")
      value = "Tunewick";
    else if (k == "web.name")
      value = "tunewick";
    else if (k == "des")
      value = "Plays the music files on this computer, from a folder or a playlist, offline.";
    else if (k == "infoline") {
      std::string v;
      app__askinfo("ver", v);
      value = ask("name") + " " + ask("des") + " v" + v + "  (c) Ardun Tools. All rights reserved.";
    } else if (k == "size")
      value = exesize();
    else if (k == "diskname")
      value = app__exename();
    else if (k == "service.name")
      value = ask("name");
    else if (k == "service.displayname")
      value = ask("service.name");
    else if (k == "service.description")
      value = ask("des");
    else if (k == "linkname")
      value = ask("name") + " by Ardun Tools.lnk";
    else if (k == "author.shortname")
      value = "Ardun";
    else if (k == "author.name")
      value = "Ardun Tools";
    else if (k == "portal.name")
      value = "Ardun Tools Portal";
    else if (k == "portal.tep")
      value = "35";
    else if (k == "url.software")
      value = ask("url.portal") + "/" + ask("web.name") + ".html";
    else if (k == "url.software.zip")
      value = ask("url.portal") + "/" + ask("web.name") + ".zip";
    else if (k == "url.portal")
      value = portal;
    else if (k == "url.contact")
      value = ask("url.portal") + "/contact.html";
    // The maker keeps no accounts on other services: those addresses stay empty.
    else if (k == "url.facebook" || k == "url.mastodon" || k == "url.twitter" || k == "url.instagram" ||
             k == "url.sourceforge" || k == "url.github")
      value.clear();
    else if (k == "url.x")
      value = ask("url.twitter");
    else if (k == "splash.web") {
      std::string v;
      app__askinfo("url.portal", v);
      value = "Web Portal: " + v;
    }
  } catch (...) {
  }
}

bool app__savesettingssafe() {
  try {
    app__savesettings();
    return true;
  } catch (...) {
    return false;
  }
}

void app__hookcreate() {
  if (tw__app()) return;
  try {
    tapp* a = new tapp();
    // Registered before createwith runs, so code called while the window is being built already
    // finds the player through tw__app().
    tw__setapp(a);
    a->createwith();
  } catch (...) {
  }
}

void app__hookremove() {}

void app__hookclose() {
  try {
    app__savesettingssafe();
  } catch (...) {
  }
  // A separate try block, so that trouble while saving cannot keep the player from being freed.
  try {
    if (tapp* a = tw__app()) {
      // The global pointer is cleared before the object goes, so nothing called during the
      // teardown can reach a half-destroyed player through tw__app().
      tw__setapp(nullptr);
      obj__freeandnil(a);
    }
  } catch (...) {
  }
}

void app__hooktimer() {
  // If one of the queries below leads back into this hook, the inner call returns at once.
  if (inhooktimer) return;
  inhooktimer = true;
  (void)app__isclosing();
  (void)app__isrunning();
  (void)app__isstarting();
  inhooktimer = false;
}

void tw__installhooks() {
  // Works on a copy: the entries set below take effect together at app__sethooks, and entries not
  // touched here keep their values.
  app__hooktable t = app__gethooks();
  t.infoapp = &info__app;
  t.hookcreate = &app__hookcreate;
  t.hookremove = &app__hookremove;
  t.hookclose = &app__hookclose;
  t.hooktimer = &app__hooktimer;
  // The image library with its JPEG glue, which registers its reader and writer at start.
  t.imgstart = [] {
    // The library starts first, because the JPEG glue registers itself with it.
    img__start();
    jpg__start();
  };
  t.imgstop = &img__stop;
  t.imgunitinfo = &img__unitinfo;
  t.jpgunitinfo = &jpg__unitinfo;
  // The drawing engine.
  t.fdstart = &fd__start;
  t.fdstop = &fd__stop;
  t.fdunitinfo = &fd__unitinfo;
  t.fdtick = &fd__tick;
  t.fdhandlesused = &fd__handlesused;
  t.fdhandlelimit = &fd__handlelimit;
  t.fdpixelrate = &fd__pixelrate;
  t.fdframerate = &fd__framerate;
  // The built-in icons.
  teps__installhooks(t);
  // The sound unit.
  snd__installhooks(t);
  // The text unit (its word lists and undo files).
  doc__installhooks(t);
  // The GUI unit, and the control classes it makes for every window.
  gui__installhooks(t);
  ctl__registerclasses();
  app__sethooks(t);
}
