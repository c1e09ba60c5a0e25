// Text engine tests: the Win32 layer and the drawing engine started, a storage folder of the test's
// own (settings and temp below it), and small helpers to make engines and read their planes.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "platform/core/pathmap.h"
#include "platform/core/testing_files.h"
#include "support/testutil.h"
#include "wendfast/frame.h"
#include "wendimg/image.h"
#include "wendio/iohooks.h"
#include "wendroot/str.h"
#include "wendroot/txt.h"
#include "wendtext/wendtext.h"
#include "wendwin/wendwin.h"

// What a reader sees of a document: every character with its style's values, its font key and its
// width, or its picture's bytes (numbered in order of first use, with their length and a hash) and
// size. Two documents that look alike here resolve alike, whatever their slot numbers.
inline std::string text__look(ttextcore* t, bool colours = true) {
  std::string s;
  std::map<std::string, int> pictures;
  for (int32_t p = 1; p <= t->len(); ++p) {
    const uint8_t c = t->chars->getbyte(p - 1);
    const int32_t slot = t->slotat(p);
    s += std::to_string(c) + "[";
    if (ttextcore::charkind(c) == 2) {
      const ttextimage& im = t->images[slot];
      const std::string data = im.data ? im.data->text() : "";
      s += "pic" + std::to_string(pictures.emplace(data, int(pictures.size())).first->second) + " " +
           std::to_string(data.size()) + "#" + std::to_string(std::hash<std::string>()(data) % 100000) + " " +
           std::to_string(im.width) + "x" + std::to_string(im.height);
    } else {
      const ttextinfo& i = t->styles[slot];
      s += i.fontname + " " + std::to_string(i.size) + " " + std::to_string(i.bold) + std::to_string(i.italic) +
           std::to_string(i.underline) + std::to_string(i.strikeout) + " a" + std::to_string(i.align);
      if (colours) s += " " + std::to_string(i.color) + "/" + std::to_string(i.highlight) + "/" + std::to_string(i.color2);
      s += " " + t->fontkeys[ttextcore::clampstyle(i.fontentry)];
      tcharinfo ci;
      if (t->charinfo2(p, 1, ci)) s += " w" + std::to_string(ci.width);
    }
    s += "]";
  }
  return s;
}

inline std::string& text__testroot() {
  static std::string root;
  return root;
}

class TextTest : public ::testing::Test {
 protected:
  std::string root;  // the storage folder (Linux form)
  void SetUp() override {
    win__apistart();
    if (!fd__started()) fd__start();
    if (!img__started()) img__start();
    plat__testfailreset();
    root = tw__testdir(std::string("text_") + ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                       "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    text__testroot() = root;
    io__hooks h = io__gethooks();
    h.storagefolder = [](const std::string& sub, std::string& path) {
      // The sub-folder comes in the Windows form ("backups\\<date>"): on Linux each part is a folder.
      std::string linux = text__testroot() + "/" + sub;
      std::replace(linux.begin(), linux.end(), '\\', '/');
      std::filesystem::create_directories(linux);
      path = plat__pathtowin(linux) + "\\";
    };
    io__sethooks(h);
  }
  void TearDown() override {
    plat__testfailreset();
    spell__unload();
    io__hooks h = io__gethooks();
    h.storagefolder = nullptr;
    io__sethooks(h);
  }
  // An engine that measures with real fonts (headless ones measure with the empty fallback font).
  static ttextcore* newengine(bool headless = false) {
    ttextcore* t = obj__make<ttextcore>();
    if (t && !headless) {
      obj__freeandnil(t);
      t = new ttextcore();
      t->createwith(false);
    }
    return t;
  }
  static std::string planes(ttextcore* t) { return t->chars->text() + "|" + t->stylelo->text() + "|" + t->stylehi->text(); }
  static std::string text(ttextcore* t) { return t->chars->text(); }
};
