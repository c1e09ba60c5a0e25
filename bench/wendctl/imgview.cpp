// The image viewer composing a 640 x 480 picture stretched over a 1920 x 1080 surface (nearest
// pixel, the picture at full strength) against SDL's own scaled blit of the same picture onto a
// surface of the same size: goal within 3 times. And a selection moved onto a 6000 x 4000 PNG of
// photo-like grain (a file of some 70 MB) while a picture as large is shown, and moved on again
// while it is being read: the longest single timer run of the viewer from the first new source
// until the second's picture is read and faded in (each iteration's time is that run), against the
// whole read of the same file, which is what one timer run held before the viewer read large
// pictures in steps (the goal is a longest run of at most 20 ms, the viewer's step of 15 ms and what
// one slice runs over; the ratio shows the share of the whole read one run now holds).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "../ratio.h"
#include "ctlbench.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendroot/clock.h"

namespace {

constexpr int32_t kw = 1920, kh = 1080, pw = 640, ph = 480;

SDL_Surface* makepicture(int32_t shift) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, SDL_PIXELFORMAT_XRGB8888);
  for (int32_t y = 0; y < ph; ++y) {
    auto* row = (uint32_t*)((uint8_t*)s->pixels + (size_t)y * s->pitch);
    for (int32_t x = 0; x < pw; ++x)
      row[x] = (uint32_t)((x * 255 / pw) << 16 | (y * 255 / ph) << 8 | ((x + y + shift) & 255));
  }
  return s;
}

struct window : ctl__benchwindow {
  tbasicimgview* view = nullptr;
  SDL_Surface* first = nullptr;
  SDL_Surface* second = nullptr;
  SDL_Surface* target = nullptr;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t*> rows;
  std::string a, b;
  window() : ctl__benchwindow(800, 600) {
    first = makepicture(0);
    second = makepicture(128);
    const std::string dir = std::filesystem::temp_directory_path().string();
    a = dir + "/bench_imgview_a.bmp";
    b = dir + "/bench_imgview_b.bmp";
    SDL_SaveBMP(first, a.c_str());
    SDL_SaveBMP(second, b.c_str());
    target = SDL_CreateRGBSurfaceWithFormat(0, kw, kh, 32, SDL_PIXELFORMAT_XRGB8888);
    pixels.assign((size_t)kw * kh * 4, 0);
    for (int32_t y = 0; y < kh; ++y) rows.push_back(pixels.data() + (size_t)y * kw * 4);
    view = dynamic_cast<tbasicimgview*>(main->newimgview());
    view->fitmode = 3;
    show();
  }
  ~window() override {
    SDL_FreeSurface(first);
    SDL_FreeSurface(second);
    SDL_FreeSurface(target);
    std::remove(a.c_str());
    std::remove(b.c_str());
    if (!large.empty()) std::remove(large.c_str());
  }
  // A 6000 x 4000 PNG of soft bands under a fine grain that compresses as little as a photo's, made
  // once by the library's own writer; its name in Windows form.
  static constexpr int32_t largew = 6000, largeh = 4000;
  std::string large;
  const std::string& largepng() {
    if (!large.empty()) return large;
    large = std::filesystem::temp_directory_path().string() + "/bench_imgview_large.png";
    tbasicimage* img = img__new32(largew, largeh);
    for (int32_t y = 0; y < largeh; ++y)
      for (int32_t x = 0; x < largew; ++x) {
        uint32_t n = uint32_t(x) * 2654435761u ^ uint32_t(y) * 2246822519u;
        n = (n ^ (n >> 15)) * 2654435761u >> 24;
        img__setpixel(img, y, x,
                      0xFF000000u | (n & 63) << 16 | ((uint32_t(y) / 32 + n) & 255) << 8 | ((uint32_t(x) / 32 + (n >> 2)) & 255));
      }
    std::string error;
    img__tofile(img, winname(large), "png", error);
    obj__freeandnil(img);
    return large;
  }
  static std::string winname(const std::string& linuxname) {
    std::string file = "C:" + linuxname;
    for (char& c : file)
      if (c == '/') c = '\\';
    return file;
  }
  // Loads a picture and runs the viewer's timer until its fade has ended (or, with half, until it
  // is half way).
  bool load(const std::string& linuxname, bool half) {
    const std::string file = winname(linuxname);
    view->setsource(file, false);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
      time__ms64();
      view->runtimer();
      if (view->loadedsource == "0" + file && view->fadelevel >= (half ? 255 : 510)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

window& w() { return ctl__bench<window>(); }

void BM_ViewerLongestRunOntoLargePng(benchmark::State& state) {
  window& g = w();
  const std::string large = window::winname(g.largepng());
  g.view->fitmode = 0;
  // The same file is two sources (asked animated, then not): the selection moves onto the first,
  // on to the second after 20 timer runs (the first is then part read), and stays there. From the
  // second iteration on, the picture shown before is the large one.
  if (!g.load(g.a, false)) state.SkipWithError("not loaded");
  for (auto _ : state) {
    g.view->setsource(large, true);
    int32_t runs = 0, count = -1;
    double longest = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((count < 0 || g.view->loadcount == count || !g.view->ready) && std::chrono::steady_clock::now() < end) {
      if (++runs == 20) {
        g.view->setsource(large, false);
        count = g.view->loadcount;
      }
      time__ms64();
      const auto t0 = std::chrono::steady_clock::now();
      g.view->runtimer();
      longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!g.view->ready || g.view->cellwidth != window::largew) state.SkipWithError("the large picture was not read");
    state.SetIterationTime(longest);
  }
  g.view->fitmode = 3;
}

void BM_WholeReadOfLargePng(benchmark::State& state) {
  window& g = w();
  const std::string large = window::winname(g.largepng());
  tbasicimage* img = img__new32(1, 1);
  std::string error;
  for (auto _ : state)
    if (!img__fromfile(img, large, error)) state.SkipWithError(error.c_str());
  obj__freeandnil(img);
}

void BM_ViewerStretch(benchmark::State& state) {
  window& g = w();
  if (!g.load(g.a, false)) state.SkipWithError("not loaded");
  for (auto _ : state) g.view->render(g.rows.data(), kw, kh, 32);
}

void BM_SdlBlitScaled(benchmark::State& state) {
  window& g = w();
  SDL_Rect to{0, 0, kw, kh};
  SDL_SetSurfaceBlendMode(g.first, SDL_BLENDMODE_NONE);
  for (auto _ : state) SDL_BlitScaled(g.first, nullptr, g.target, &to);
}

void BM_ViewerHalfFade(benchmark::State& state) {
  window& g = w();
  if (!g.load(g.a, false) || !g.load(g.b, true)) state.SkipWithError("not loaded");
  for (auto _ : state) g.view->render(g.rows.data(), kw, kh, 32);
}

void BM_SdlTwoBlendedBlits(benchmark::State& state) {
  window& g = w();
  SDL_Rect to{0, 0, kw, kh};
  SDL_SetSurfaceBlendMode(g.first, SDL_BLENDMODE_NONE);
  SDL_SetSurfaceBlendMode(g.second, SDL_BLENDMODE_BLEND);
  SDL_SetSurfaceAlphaMod(g.second, 128);
  for (auto _ : state) {
    SDL_BlitScaled(g.first, nullptr, g.target, &to);
    SDL_BlitScaled(g.second, nullptr, g.target, &to);
  }
}

BENCHMARK(BM_ViewerStretch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlBlitScaled)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerHalfFade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlTwoBlendedBlits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerLongestRunOntoLargePng)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_WholeReadOfLargePng)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCH_RATIO("BM_ViewerStretch", "BM_SdlBlitScaled", 3);
BENCH_RATIO("BM_ViewerHalfFade", "BM_SdlTwoBlendedBlits", 3);
BENCH_RATIO("BM_ViewerLongestRunOntoLargePng", "BM_WholeReadOfLargePng", 0);
BENCH_RATIO_FINALLY(ctl__benchfinish<window>);

}  // namespace

BENCH_RATIO_MAIN();
