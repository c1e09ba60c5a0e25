// Applying an undo record file of arbitrary bytes: it must end, change nothing unless the record is
// whole and fits the document, and leave the three planes equal, closed by a line feed, with caret
// and anchor inside the text. The first byte picks undo or redo; the rest is the file.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/fuzzcheck.h"
#include "platform/core/pathmap.h"
#include "wendfast/frame.h"
#include "wendio/iohooks.h"
#include "wendroot/str.h"
#include "wendtext/textcore.h"
#include "wendtext/undofiles.h"
#include "wendwin/wendwin.h"

namespace {

std::string& rootdir() {
  static std::string r;
  return r;
}

// Started on the first input: the layer's tables are complete only once static set-up is over.
int startonce() {
  win__apistart();
  fd__start();
  const char* t = std::getenv("TMPDIR");
  rootdir() = std::string(t && t[0] == '/' ? t : "/tmp") + "/tw-fuzz-undo-" + std::to_string(::getpid());
  io__hooks h = io__gethooks();
  h.storagefolder = [](const std::string& sub, std::string& path) {
    const std::string linux = rootdir() + "/" + sub;
    std::error_code ec;
    std::filesystem::create_directories(linux, ec);
    path = plat__pathtowin(linux) + "\\";
  };
  io__sethooks(h);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(rootdir(), ec);
  });
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int started = startonce();
  (void)started;
  if (size < 1) return 0;
  // One engine for the run, emptied (with its history) for every input.
  static ttextcore* t = [] {
    ttextcore* e = doc__newtextcore();
    fuzz__check(e != nullptr);
    e->setundo(true);
    return e;
  }();
  t->clear();
  t->inserttext("A small document\nwith two lines and some words");
  t->flushundo();
  const int32_t slot = 0;
  tstr8* file = str__new();
  file->addbuf(data + 1, int64_t(size) - 1);
  t->undoinfo.written[slot + 1] = undo__writerecord(t->undofile(slot), file);
  obj__freeandnil(file);
  t->readundo(slot, (data[0] & 1) != 0);
  const int32_t n = t->len();
  fuzz__check(n >= 1 && t->stylelo->len() == n && t->stylehi->len() == n);
  fuzz__check(t->chars->getbyte(n - 1) == 10);
  fuzz__check(t->caret >= 1 && t->caret <= n && t->anchor >= 1 && t->anchor <= n);
  return 0;
}
