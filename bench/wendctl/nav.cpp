// The file navigator over a folder of 10,000 files in a 1500 x 980 window: a folder request up to
// the first painted rows (one timer run lists the folder, one paint shows it) against the file
// layer's own listing of the same folder (the least a listing must do); and scrolling the list by
// one row against a full paint of the same window (the goal for a scroll step is an absolute one:
// under 4 ms).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "../ratio.h"
#include "wendctl/wendctl.h"
#include "wendfast/wendfast.h"
#include "wendgui/system/wendgui.h"
#include "wendimg/image.h"
#include "wendio/filelist.h"
#include "wendio/scan.h"
#include "wendroot/str.h"
#include "wendshell/monitors.h"
#include "wendteps/teps.h"
#include "wendwin/wendwin.h"

namespace {

constexpr int kfiles = 10000;

std::string linuxroot() {
  const char* t = std::getenv("TMPDIR");
  std::string base = (t && t[0] == '/') ? t : "/tmp";
  return base + "/tw-bench-nav-" + std::to_string(::getpid());
}

std::string winroot() {
  std::string w = "C:" + linuxroot() + "/";
  for (char& c : w)
    if (c == '/') c = '\\';
  return w;
}

void makefolder() {
  ::mkdir(linuxroot().c_str(), 0777);
  for (int i = 0; i < kfiles; ++i) {
    const std::string p = linuxroot() + "/Track " + std::to_string((i * 7919) % kfiles) + ".mp3";
    const int fd = ::open(p.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd >= 0) ::close(fd);
  }
}

void removefolder() {
  const std::string cmd = "rm -rf '" + linuxroot() + "'";
  if (std::system(cmd.c_str()) != 0) {
  }
}

struct window {
  tbasicsystem* sys = nullptr;
  tbasicnav* nav = nullptr;
  window() {
    makefolder();
    win__apistart();
    img__start();
    fd__start();
    ctl__registerclasses();
    mon__scan();
    gui__start();
    teps__start();
    sys = obj__make<tbasicsystem>(1500, 980);
    auto* m = dynamic_cast<tbasicscroll*>(sys->mainwindow());
    m->toolbar();
    nav = dynamic_cast<tbasicnav*>(m->newnav());
    nav->autoheight_ = true;
    nav->caption = "Tracks";
    nav->asbrowser();
    nav->setfolder(winroot());
    sys->setshowstate('n');
    MSG msg;
    while (win____PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) win____DispatchMessageA(&msg);
    nav->runtimer();
    sys->relayoutall();
    sys->repaintall();
    sys->paintall();
  }
};

window*& one() {
  static window* p = nullptr;
  return p;
}

window& w() {
  if (!one()) one() = new window();
  return *one();
}

void finish() {
  if (!one()) return;
  obj__freeandnil(one()->sys);
  teps__stop();
  gui__stop();
  delete one();
  one() = nullptr;
  removefolder();
}

void BM_NavListAndShow(benchmark::State& state) {
  window& g = w();
  for (auto _ : state) {
    g.nav->setfolder(winroot());
    g.nav->runtimer();
    g.sys->paintall();
    if (g.nav->filecount != kfiles || g.nav->filelist_->rowtablecount < 10) state.SkipWithError("not listed");
  }
  state.counters["rows"] = g.nav->filelist_->rowtablecount;
}

void BM_FileLayerListing(benchmark::State& state) {
  w();
  tstr8* t = str__new();
  const std::string dir = winroot();
  for (auto _ : state) {
    io__listfolderfiles(t, 0, dir, "", "", true, true, true);
    int32_t c0 = 0, c1 = 0, c2 = 0, n = 0;
    io__filelistinfo(t, c0, c1, c2, n);
    if (c2 != kfiles) state.SkipWithError("wrong count");
  }
  str__free(t);
}

void BM_NavScrollOneRow(benchmark::State& state) {
  window& g = w();
  tbasicmenu* l = g.nav->filelist_;
  int32_t step = 1;
  for (auto _ : state) {
    if (l->topindex >= l->maxtop()) step = -1;
    if (l->topindex <= 0) step = 1;
    l->settopindex(l->topindex + step);
    g.sys->paintall();
  }
  state.counters["rows"] = l->rowtablecount;
}

void BM_NavWindowPaint(benchmark::State& state) {
  window& g = w();
  for (auto _ : state) {
    g.sys->repaintall();
    g.sys->paintall();
  }
}

BENCHMARK(BM_NavListAndShow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileLayerListing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavScrollOneRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavWindowPaint)->Unit(benchmark::kMillisecond);
BENCH_RATIO("BM_NavListAndShow", "BM_FileLayerListing", 1.5);
BENCH_RATIO("BM_NavScrollOneRow", "BM_NavWindowPaint", 0);
BENCH_RATIO_FINALLY(finish);

}  // namespace

BENCH_RATIO_MAIN();
