// Playing an enhanced metafile of some 4,500 records (shapes, circles and text in 300 colours,
// written by pstoedit from PostScript) into a white 24-bit DIB section at its own size, as the
// picture reader does, against LibreOffice rendering the same bytes to a picture of the same
// size (its graphics import and PNG export, timed inside one running office by
// metafile_peer.py, one start for the whole run). The ratio is what counts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/gdi32/gdi32_dc.h"
#include "platform/gdi32/gdi32_metafile.h"
#include "../ratio.h"

namespace {

const char* const kpostscript =
    "%!PS\n%%BoundingBox: 0 0 600 450\n/Helvetica findfont 9 scalefont setfont\n"
    "0 1 299 { /i exch def\n"
    "  /x i 37 mul 580 mod def /y i 53 mul 430 mod def\n"
    "  i 7 mod 7 div i 3 mod 3 div i 5 mod 5 div setrgbcolor\n"
    "  i 3 mod 0 eq { newpath x y moveto 18 0 rlineto -6 14 rlineto closepath fill } if\n"
    "  i 3 mod 1 eq { newpath x 8 add y 8 add 8 0 360 arc stroke } if\n"
    "  i 3 mod 2 eq { x y moveto (Play) show } if\n"
    "} for\nshowpage\n";

std::string& folder() {
  static std::string d = [] {
    char tmpl[] = "/tmp/twmfbenchXXXXXX";
    const char* p = mkdtemp(tmpl);
    return std::string(p ? p : "/tmp");
  }();
  return d;
}

// The picture, made once.
const std::string& picture() {
  static const std::string bytes = [] {
    const std::string d = folder();
    std::ofstream(d + "/many.ps") << kpostscript;
    const std::string cmd = "cd '" + d + "' && pstoedit -q -f emf:-OO many.ps many.emf >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return std::string();
    std::ifstream in(d + "/many.emf", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }();
  return bytes;
}

void emf_ours(benchmark::State& st) {
  const std::string& bytes = picture();
  if (bytes.size() < 100) {
    st.SkipWithError("pstoedit made no picture");
    return;
  }
  int32_t b[4];
  std::memcpy(b, bytes.data() + 8, sizeof b);
  const int w = std::max(b[2] - b[0], 1), h = std::max(b[3] - b[1], 1);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  for (auto _ : st) {
    // What the reader does: a handle from the bytes, its header, a white bitmap, the playback.
    HENHMETAFILE m = gdi32::SetEnhMetaFileBits(UINT(bytes.size()), reinterpret_cast<const BYTE*>(bytes.data()));
    ENHMETAHEADER hd{};
    gdi32::GetEnhMetaFileHeader(m, 100, &hd);
    HDC dc = gdi32::CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bm = gdi32::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = gdi32::SelectObject(dc, bm);
    std::memset(bits, 0xFF, size_t((w * 3 + 3) & ~3) * h);
    RECT area{0, 0, w - 1, h - 1};
    if (!gdi32::PlayEnhMetaFile(dc, m, &area)) st.SkipWithError("playback failed");
    benchmark::DoNotOptimize(bits);
    gdi32::SelectObject(dc, old);
    gdi32::DeleteObject(bm);
    gdi32::DeleteDC(dc);
    gdi32::DeleteEnhMetaFile(m);
  }
  uint32_t records = 0;
  std::memcpy(&records, bytes.data() + 52, 4);
  st.counters["records"] = double(records);
}

void emf_libreoffice(benchmark::State& st) {
  if (picture().size() < 100) {
    st.SkipWithError("pstoedit made no picture");
    return;
  }
  // One office start for the run; its median time per rendering stands for every iteration.
  static const double seconds = [] {
    const std::string cmd = "/usr/bin/python3 '" TW_BENCH_SOURCE_DIR "/platform/metafile_peer.py' '" + folder() +
                            "/many.emf' 20";
    FILE* p = popen(cmd.c_str(), "r");
    double s = -1;
    if (p) {
      if (std::fscanf(p, "%lf", &s) != 1) s = -1;
      pclose(p);
    }
    return s;
  }();
  if (seconds <= 0) {
    st.SkipWithError("LibreOffice did not render");
    return;
  }
  for (auto _ : st) st.SetIterationTime(seconds);
}

}  // namespace

BENCHMARK(emf_ours)->Name("BM_EmfPlay_ours")->Unit(benchmark::kMillisecond);
BENCHMARK(emf_libreoffice)->Name("BM_EmfPlay_libreoffice")->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCH_RATIO("BM_EmfPlay_ours", "BM_EmfPlay_libreoffice", 1);
BENCH_RATIO_MAIN()
