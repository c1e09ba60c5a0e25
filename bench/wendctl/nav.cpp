// The file navigator over a folder of 10,000 files in a 1500 x 980 window: a folder request up to
// the first painted rows (one timer run lists the folder, one paint shows it) against the file
// layer's own listing of the same folder (the least a listing must do); and scrolling the list by
// one row against a full paint of the same window (the goal for a scroll step is an absolute one:
// under 4 ms).
#include <benchmark/benchmark.h>

#include "../ratio.h"
#include "../trackfolder.h"
#include "ctlbench.h"
#include "wendio/filelist.h"
#include "wendio/scan.h"
#include "wendroot/str.h"

namespace {

struct window : ctl__benchwindow {
  tbasicnav* nav = nullptr;
  window() : ctl__benchwindow(1500, 980) {
    trackfolder__make();
    nav = dynamic_cast<tbasicnav*>(main->newnav());
    nav->autoheight_ = true;
    nav->caption = "Tracks";
    nav->asbrowser();
    nav->setfolder(trackfolder__win());
    nav->runtimer();
    show();
  }
};

window& w() { return ctl__bench<window>(); }

void finish() {
  ctl__benchfinish<window>();
  trackfolder__remove();
}

void BM_NavListAndShow(benchmark::State& state) {
  window& g = w();
  for (auto _ : state) {
    g.nav->setfolder(trackfolder__win());
    g.nav->runtimer();
    g.sys->paintall();
    if (g.nav->filecount != trackfolder__files || g.nav->filelist_->rowtablecount < 10)
      state.SkipWithError("not listed");
  }
  state.counters["rows"] = g.nav->filelist_->rowtablecount;
}

void BM_FileLayerListing(benchmark::State& state) {
  w();
  tstr8* t = str__new();
  const std::string dir = trackfolder__win();
  for (auto _ : state) {
    io__listfolderfiles(t, 0, dir, "", "", true, true, true);
    int32_t c0 = 0, c1 = 0, c2 = 0, n = 0;
    io__filelistinfo(t, c0, c1, c2, n);
    if (c2 != trackfolder__files) state.SkipWithError("wrong count");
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
