// The player made in this process for the X tests: its settings given as text, then the program's
// window system takes the place of the test's own.
#pragma once
#include <string>

#include "tunewick/player.h"
#include "wendgui/gui.h"
#include "wendgui/guitest.h"
#include "wendroot/str.h"

inline tapp* tw__makeplayer(xgui__started& g, const std::string& settings) {
  tstr8* t = str__newtext(settings);
  gui__prgstore()->fromtext(t);
  str__free(t);
  auto* app = new tapp();
  tw__setapp(app);
  app->createwith();
  g.sys = app->system;
  return app;
}
