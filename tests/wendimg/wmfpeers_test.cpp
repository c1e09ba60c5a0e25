// Metafiles no one here wrote, played by the readers and compared with other programs' renderings
// of the same files: LibreOffice Draw exports shapes, text and a bitmap drawn from SVG to WMF and
// EMF, pstoedit and fig2dev write EMF; LibreOffice renders every file to PNG (one start for all,
// tests/wendimg/wmfpeers.py) and libwmf's wmf2gd renders the WMF files at our size. The share of
// pixels that agree (allowing for smoothed edges), over the whole picture and over the pixels
// either drawing inked, is checked per picture, and the table, the worst region of each and a
// contact sheet (ours, LibreOffice's, wmf2gd's) are written under the build tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/testutil.h"
#include "wendimg/wmftest.h"
#include "wendimg/access.h"
#include "wendimg/dispatch.h"
#include "wendimg/wmf.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

int run(const std::string& cmd) { return std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()); }

// The drawings LibreOffice turns into metafiles.
const char* const kshapes =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='320' height='240'>\n"
    "<rect x='0' y='0' width='320' height='240' fill='#ffffff'/>\n"
    "<rect x='10' y='10' width='120' height='70' fill='#2060c0' stroke='#000000' stroke-width='3'/>\n"
    "<ellipse cx='220' cy='50' rx='80' ry='35' fill='#f0c020' stroke='#803000' stroke-width='2'/>\n"
    "<polygon points='20,120 110,100 140,180 40,200' fill='#30a040' stroke='#104010' stroke-width='1'/>\n"
    "<path d='M160,120 C200,90 260,200 300,130' fill='none' stroke='#c02020' stroke-width='5'/>\n"
    "<text x='150' y='222' font-family='Liberation Sans' font-size='24' fill='#000080'>Metafile</text>\n"
    "<image x='240' y='160' width='60' height='45' xlink:href='data:image/png;base64,@BITMAP@'/>\n"
    "</svg>\n";
const char* const klines =
    "<svg xmlns='http://www.w3.org/2000/svg' width='300' height='200'>\n"
    "<rect x='0' y='0' width='300' height='200' fill='#ffffff'/>\n"
    "<rect x='15' y='15' width='110' height='70' rx='18' ry='18' fill='#e0f0ff' stroke='#204080' stroke-width='4'/>\n"
    "<line x1='150' y1='20' x2='290' y2='20' stroke='#000000' stroke-width='2' stroke-dasharray='12,6'/>\n"
    "<polyline points='150,40 190,80 230,45 280,90' fill='none' stroke='#008000' stroke-width='7' "
    "stroke-linejoin='miter'/>\n"
    "<circle cx='70' cy='145' r='40' fill='#ff8080' stroke='#800000' stroke-width='1'/>\n"
    "<path d='M160,180 L160,110 A70,70 0 0,1 230,180 Z' fill='#a0a0ff' stroke='#000080' stroke-width='2'/>\n"
    "<text x='240' y='190' font-family='Liberation Serif' font-size='20' fill='#600060' "
    "transform='rotate(-30 240 190)'>Turn</text>\n"
    "</svg>\n";
// pstoedit draws EMF from PostScript.
const char* const kpostscript =
    "%!PS\n%%BoundingBox: 0 0 216 144\n"
    "0.9 0.2 0.2 setrgbcolor newpath 20 20 moveto 100 20 lineto 100 80 lineto 20 80 lineto closepath fill\n"
    "0 0.4 0.8 setrgbcolor 3 setlinewidth newpath 150 70 45 0 360 arc stroke\n"
    "0.2 0.6 0.2 setrgbcolor newpath 120 130 moveto 160 100 lineto 200 130 lineto closepath fill\n"
    "0 setgray /Helvetica findfont 18 scalefont setfont 24 100 moveto (Peers) show\n"
    "1 setlinewidth newpath 10 10 moveto 200 10 lineto stroke showpage\n";
// fig2dev draws EMF from its own figure format.
const char* const kfig =
    "#FIG 3.2\nLandscape\nCenter\nInches\nLetter\n100.00\nSingle\n-2\n1200 2\n"
    "2 2 0 2 0 4 50 -1 20 0.000 0 0 -1 0 0 5\n\t 150 150 1350 150 1350 750 150 750 150 150\n"
    "1 1 0 3 1 2 50 -1 20 0.000 1 0.0000 2100 600 450 300 2100 600 2550 600\n"
    "2 1 0 4 12 7 50 -1 -1 0.000 0 0 -1 0 0 3\n\t 300 1050 1200 1350 2400 1050\n"
    "4 0 0 40 -1 0 14 0.0000 4 135 450 300 1500 Figure\\001\n";

struct picture {
  std::string file;  // in the fixture folder
  bool wmf;
};

std::string fixturedir() { return std::string(tw__builddir()) + "/testdata/wmfpeers"; }

// Makes the fixtures once per build tree: the sources, the tools' metafiles and the renderings.
// The folder is kept with a stamp of its sources and the tools' versions; a changed stamp makes
// it anew.
bool makefixtures(std::string& why) {
  const std::string d = fixturedir();
  std::string bitmap64 = tw__capture("convert -size 40x30 gradient:red-blue -depth 8 png:- | base64 -w0");
  std::string shapes = kshapes;
  shapes.replace(shapes.find("@BITMAP@"), 8, bitmap64);
  const std::string script = std::string(TW_SOURCE_DIR) + "/tests/wendimg/wmfpeers.py";
  const std::string stamp = shapes + klines + kpostscript + kfig + tw__readall(script) +
                            tw__readall(std::string(TW_SOURCE_DIR) + "/tests/support/office.py") +
                            tw__capture("soffice --version; pstoedit -help 2>&1 | head -1; fig2dev -V");
  if (tw__readall(d + "/stamp") == stamp && !tw__readall(d + "/shapes-lo.emf.lo.png").empty()) return true;
  run("rm -rf '" + d + "' && mkdir -p '" + d + "'");
  tw__writeall(d + "/shapes.svg", shapes);
  tw__writeall(d + "/lines.svg", klines);
  tw__writeall(d + "/peers.ps", kpostscript);
  tw__writeall(d + "/figure.fig", kfig);
  const std::string cd = "cd '" + d + "' && ";
  if (run(cd + "pstoedit -q -f emf:-OO peers.ps peers-pstoedit.emf") != 0) return why = "pstoedit failed", false;
  if (run(cd + "fig2dev -L emf figure.fig figure-fig2dev.emf") != 0) return why = "fig2dev failed", false;
  // What the office script says (how long the office took to answer, or why it was given up) goes
  // to the test's output.
  const bool drawn = run(cd + "/usr/bin/python3 '" + script + "' . 2>office.log") == 0;
  const std::string said = tw__readall(d + "/office.log");
  if (!drawn) return why = "LibreOffice failed: " + said, false;
  std::printf("%s", said.c_str());
  tw__writeall(d + "/stamp", stamp);
  return true;
}

struct image {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> px;  // 0xRRGGBB
  uint32_t at(int32_t x, int32_t y) const { return px[size_t(y) * w + x]; }
};

// A picture file read by the library, laid over white.
bool readimage(const std::string& path, image& out, bool ours, std::string& error) {
  tbasicimage* img = img__new32(1, 1);
  tstr8* s = str__newtext(tw__readall(path));
  bool ok = ours ? false : img__fromdata(img, s, error);
  if (ours) {
    ok = path.size() > 4 && path.substr(path.size() - 4) == ".wmf" ? wmf__read(img, s, error) : emf__read(img, s, error);
  }
  if (ok) {
    out.w = img__width(img);
    out.h = img__height(img);
    out.px.resize(size_t(out.w) * out.h);
    for (int32_t y = 0; y < out.h; ++y)
      for (int32_t x = 0; x < out.w; ++x) {
        const uint32_t v = img__pixel32(img, y, x);  // blue low, alpha on top
        const uint32_t a = ours ? 255 : v >> 24;
        uint32_t rgb = 0;
        for (int c = 0; c < 3; ++c) {
          const uint32_t ch = (v >> (8 * c)) & 0xFF;
          rgb |= ((ch * a + 255 * (255 - a) + 127) / 255) << (8 * c);
        }
        out.px[size_t(y) * out.w + x] = rgb;
      }
  }
  str__free(s);
  obj__freeandnil(img);
  return ok;
}

bool near(uint32_t a, uint32_t b, int tol) {
  for (int c = 0; c < 3; ++c) {
    int d = int((a >> (8 * c)) & 0xFF) - int((b >> (8 * c)) & 0xFF);
    if (d > tol || d < -tol) return false;
  }
  return true;
}

struct agreement {
  double share = 0;
  double inked = 0;  // the share among pixels that either picture draws (not white)
  std::string worst;  // the 1/8 x 1/8 region that agrees least, and its share
  double worstshare = 1;
};

// A pixel agrees when the peer has a pixel within 48 levels per channel at the same place or
// next to it (a smoothed edge may lie a pixel either way). A peer picture of another size is
// sampled at the matching place.
agreement compare(const image& ours, const image& peer) {
  agreement r;
  const int gx = 8, gy = 8;
  std::vector<int64_t> good(gx * gy, 0), all(gx * gy, 0);
  int64_t ok = 0, ink = 0, inkok = 0;
  for (int32_t y = 0; y < ours.h; ++y)
    for (int32_t x = 0; x < ours.w; ++x) {
      const int32_t px = int32_t(int64_t(x) * peer.w / ours.w), py = int32_t(int64_t(y) * peer.h / ours.h);
      bool agree = false;
      for (int dy = -1; dy <= 1 && !agree; ++dy)
        for (int dx = -1; dx <= 1 && !agree; ++dx) {
          const int32_t qx = px + dx, qy = py + dy;
          if (qx >= 0 && qy >= 0 && qx < peer.w && qy < peer.h) agree = near(ours.at(x, y), peer.at(qx, qy), 48);
        }
      const int cell = (y * gy / ours.h) * gx + x * gx / ours.w;
      ++all[cell];
      if (agree) ++good[cell], ++ok;
      if (!near(ours.at(x, y), 0xFFFFFF, 8) || !near(peer.at(px, py), 0xFFFFFF, 8)) {
        ++ink;
        if (agree) ++inkok;
      }
    }
  r.share = double(ok) / (double(ours.w) * ours.h);
  r.inked = ink ? double(inkok) / ink : 1;
  for (int c = 0; c < gx * gy; ++c) {
    if (!all[c]) continue;
    const double s = double(good[c]) / all[c];
    if (s < r.worstshare || r.worst.empty()) {
      r.worstshare = s;
      const int cx = c % gx, cy = c / gx;
      std::ostringstream o;
      o << "(" << cx * ours.w / gx << "," << cy * ours.h / gy << ")-(" << (cx + 1) * ours.w / gx << ","
        << (cy + 1) * ours.h / gy << ")";
      r.worst = o.str();
    }
  }
  return r;
}

std::string pct(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f %%", v * 100);
  return b;
}

TEST(wmfpeers, toolmadepicturesagreewithlibreofficeandlibwmf) {
  std::string why;
  ASSERT_TRUE(makefixtures(why)) << why;
  const std::string d = fixturedir();
  const picture pictures[] = {
      {"shapes-lo.wmf", true}, {"shapes-lo.emf", false}, {"lines-lo.wmf", true},
      {"lines-lo.emf", false}, {"peers-pstoedit.emf", false}, {"figure-fig2dev.emf", false},
  };
  std::ostringstream table;
  table << "| picture | our size | LibreOffice's | agrees with LibreOffice: all, inked | worst region | "
           "agrees with wmf2gd: all, inked | worst region |\n"
        << "| --- | --- | --- | --- | --- | --- | --- |\n";
  std::string sheet;
  for (const picture& p : pictures) {
    SCOPED_TRACE(p.file);
    const std::string path = d + "/" + p.file;
    image ours, lo, gd;
    std::string error;
    ASSERT_TRUE(readimage(path, ours, true, error)) << error;
    // Ours as a PNG, for the sheet.
    {
      tbasicimage* img = img__new24(ours.w, ours.h);
      for (int32_t y = 0; y < ours.h; ++y)
        for (int32_t x = 0; x < ours.w; ++x) {
          const uint32_t v = ours.at(x, y);
          img__setpixel(img, y, x, v);  // blue low, as read
        }
      tstr8* png = str__new();
      ASSERT_TRUE(img__todata(img, png, "png", error)) << error;
      tw__writeall(path + ".ours.png", png->text());
      str__free(png);
      obj__freeandnil(img);
    }
    ASSERT_TRUE(readimage(path + ".lo.png", lo, false, error)) << error;
    const agreement alo = compare(ours, lo);
    agreement agd;
    std::string gdcell = "null:";
    if (p.wmf) {
      ASSERT_EQ(run("wmf2gd --maxwidth=" + std::to_string(ours.w) + " --maxheight=" + std::to_string(ours.h) +
                    " --maxsize -o '" + path + ".gd.png' '" + path + "'"),
                0);
      ASSERT_TRUE(readimage(path + ".gd.png", gd, false, error)) << error;
      agd = compare(ours, gd);
      gdcell = "'" + path + ".gd.png'";
    }
    table << "| " << p.file << " | " << ours.w << " x " << ours.h << " | " << lo.w << " x " << lo.h << " | "
          << pct(alo.share) << ", " << pct(alo.inked) << " | " << alo.worst << " " << pct(alo.worstshare) << " | "
          << (p.wmf ? pct(agd.share) + ", " + pct(agd.inked) : "-") << " | "
          << (p.wmf ? agd.worst + " " + pct(agd.worstshare) : "-") << " |\n";
    sheet += " -label '" + p.file + " (ours)' '" + path + ".ours.png' -label 'LibreOffice' '" + path +
             ".lo.png' -label '" + std::string(p.wmf ? "wmf2gd" : "") + "' " + gdcell;
    // Most of the picture agrees with each peer; text, smoothing and line ends account for the rest.
    // wmf2gd places the drawing a few pixels off where the others put it, so less of it agrees.
    EXPECT_GE(alo.share, 0.95) << "LibreOffice";
    EXPECT_GE(alo.inked, 0.80) << "LibreOffice";
    if (p.wmf) {
      EXPECT_GE(agd.share, 0.80) << "wmf2gd";
    }
  }
  tw__writeall(d + "/agreement.md", table.str());
  std::printf("%s", table.str().c_str());
  EXPECT_EQ(run("cd '" + d + "' && montage -background white -tile 3x -geometry '360x260>+8+8'" + sheet + " contactsheet.png"), 0);
}

}  // namespace
