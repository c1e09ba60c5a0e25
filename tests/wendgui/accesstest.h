// A control that can take the focus when asked, answers with its own name and records the actions
// it is sent, and a window-system fixture that makes such controls and names the focused one: the
// shape the accessibility tests (bridge on and off) share.
#pragma once
#include <string>
#include <vector>

#include "wendgui/guitest.h"

struct gui__focusable : tbasiccontrol {
  std::string name;
  std::vector<std::string>* log = nullptr;
  bool takes = true, canup = false, typing = false;
  const char* classname() const override { return "focusable"; }
  void getaccessname(std::string& text) override { text = name; }
  void getautoval(tautoval& v) override {
    if (v.code == 1 && !v.action) return v.answerbool(takes);
    if (v.code == 22 && !v.action) return v.answerbool(canup);
    if (v.action && log) log->push_back(name + " " + std::to_string(v.code));
    tbasiccontrol::getautoval(v);
  }
};

class AccessTest : public SystemTest {
 protected:
  std::vector<std::string> log;
  gui__focusable* make(tobjectex* parent, const std::string& name, bool takes = true) {
    auto* c = new gui__focusable();
    c->name = name;
    c->log = &log;
    c->takes = takes;
    c->create(parent);
    return c;
  }
  std::string focusedname() {
    auto* f = dynamic_cast<gui__focusable*>(sys->focused());
    return f ? f->name : "";
  }
};
