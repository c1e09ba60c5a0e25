// The player made in this process for the X tests: its settings given as text, then the program's
// window system takes the place of the test's own; and the parent's side, which runs the test's
// copy under X.
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/testutil.h"
#include "tunewick/appinfo.h"
#include "tunewick/player.h"
#include "wendctl/xgui.h"
#include "wendgui/gui.h"
#include "wendgui/guitest.h"
#include "wendio/iohooks.h"
#include "wendroot/str.h"
#include "wendshell/storage.h"
#include "wendsnd/sound.h"

// The program's information answers, as it installs them at start (its name in the header).
inline void tw__infohooks() {
  app__hooktable hooks = app__gethooks();
  hooks.infoapp = &info__app;
  app__sethooks(hooks);
}

// The program's own hooks (its information, the sound unit, the drawing engine's figures) and the
// sound unit started, as the program starts them, and the storage folder as the shell names it
// (the settings and the auto-saved playlist live in its "settings").
inline void tw__startasprogram() {
  tw__installhooks();
  snd__start();
  io__hooks io = io__gethooks();
  io.storagefolder = [](const std::string& sub, std::string& path) { app__storagefolder(sub, path); };
  io__sethooks(io);
}

// Frees the test's window system and makes the player, whose window system takes its place.
inline tapp* tw__makeplayer(xgui__started& g, const std::string& settings) {
  obj__freeandnil(g.sys);
  tstr8* t = str__newtext(settings);
  gui__prgstore()->fromtext(t);
  str__free(t);
  auto* app = new tapp();
  tw__setapp(app);
  app->createwith();
  g.sys = app->system;
  return app;
}

// In the parent: skips the test when a program the copy needs is not on the PATH (`tools`, names
// separated by blanks), else runs the copy under X for the filter (xgui__rununderx, in the test
// folder `dir`) and expects it to end with 0 after printing `says`.
inline void tw__runplayerx(const std::string& filter, const std::string& dir, const std::string& says,
                           const std::string& tools = "xvfb-run xdotool import", const std::string& extraenv = "") {
  std::istringstream names(tools);
  for (std::string name; names >> name;)
    if (std::system(("command -v " + name + " >/dev/null").c_str()) != 0)
      GTEST_SKIP() << tools << " are needed (scripts/install-deps.sh); " << name << " is missing";
  const std::string out = xgui__rununderx(filter, dir, extraenv);
  EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
  EXPECT_NE(out.find(says), std::string::npos) << out;
}
