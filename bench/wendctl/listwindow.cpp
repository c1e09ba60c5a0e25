// A window with a header, a toolbar, a 1,000-row virtual list and its scroll bar at 1500 x 980:
// one full paint against its peer, a plain fill of the same back buffer (the least any paint of
// the whole window must do); and scrolling the list by one row, which repaints the list only,
// against the full paint of the same window (the ratio is the share a scroll step costs).
#include <benchmark/benchmark.h>

#include "../ratio.h"
#include "ctlbench.h"
#include "wendgui/draw.h"

namespace {

bool rowprovider(void*, tobjectex*, int32_t index, tlistitem& it) {
  it.caption = "Track " + std::to_string(index + 1) + "\tArtist " + std::to_string(index % 37);
  it.columns = "L300;L200;";
  return true;
}

struct window : ctl__benchwindow {
  tbasicmenu* list = nullptr;
  window() : ctl__benchwindow(1500, 980) {
    tbasictoolbar* bar = main->secondtoolbar();
    bar->addbutton("Play", 0, 0, "play", "");
    bar->addbutton("Stop", 0, 0, "stop", "");
    bar->addoptionsbutton();
    bar->addhelpbutton();
    list = main->menu();
    list->ongetitem = tgetitemevent::bindfn<&rowprovider>();
    list->setvirtuallist(1000);
    list->numberfrom = 0;
    show();
  }
};

window& w() { return ctl__bench<window>(); }

void BM_WindowPaint(benchmark::State& state) {
  window& g = w();
  for (auto _ : state) {
    g.sys->repaintall();
    g.sys->paintall();
  }
}

void BM_BackBufferFill(benchmark::State& state) {
  window& g = w();
  tarea a{0, 0, g.sys->clientwidth - 1, g.sys->clientheight - 1};
  int32_t colour = 0;
  for (auto _ : state) {
    gui__setupcontexts(g.sys);
    gui__selectpaint(g.sys, a, a, -1);
    gui__paintfill(g.sys, a, colour++ & 0xFFFFFF);
  }
}

void BM_ListScrollOneRow(benchmark::State& state) {
  window& g = w();
  int32_t step = 1;
  for (auto _ : state) {
    if (g.list->topindex >= g.list->maxtop()) step = -1;
    if (g.list->topindex <= 0) step = 1;
    g.list->settopindex(g.list->topindex + step);
    g.sys->paintall();
  }
  state.counters["rows"] = g.list->rowtablecount;
}

BENCHMARK(BM_WindowPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackBufferFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListScrollOneRow)->Unit(benchmark::kMillisecond);
BENCH_RATIO("BM_WindowPaint", "BM_BackBufferFill", 0);
BENCH_RATIO("BM_ListScrollOneRow", "BM_WindowPaint", 0);
BENCH_RATIO_FINALLY(ctl__benchfinish<window>);

}  // namespace

BENCH_RATIO_MAIN();
