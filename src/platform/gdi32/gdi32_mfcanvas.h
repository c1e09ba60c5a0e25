// The drawing side of metafile playback: a device context's state as a picture's records change it
// (objects, colours, modes, mapping, world transform, clip, path, saved states) and the drawing
// they ask for, rasterized without anti-aliasing as GDI draws, into the pixels of any DC of the
// layer. Both players (WMF and EMF) read their records and call this; it knows no record format.
// Hostile pictures are bounded here: coordinates are clamped, curves flattened to a bounded number
// of points, saved states and clip pieces capped, and every drawing call charges the pixels it
// may touch to a budget whose end stops the playback.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi32/gdi32_objects.h"

struct _cairo;
struct _cairo_surface;

struct mf__point {
  double x = 0, y = 0;
};

// An affine transform: x' = x*m11 + y*m21 + dx, y' = x*m12 + y*m22 + dy.
struct mf__xform {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  mf__point apply(double x, double y) const { return {x * m11 + y * m21 + dx, x * m12 + y * m22 + dy}; }
  // this after `first`
  mf__xform after(const mf__xform& first) const;
  bool invertible() const;
};

// A decoded bitmap: top-down 0x00RRGGBB pixels.
struct mf__dib {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> px;
};

// Pen styles, end caps and joins as the records give them.
enum : uint32_t {
  mf__ps_solid = 0, mf__ps_dash = 1, mf__ps_dot = 2, mf__ps_dashdot = 3, mf__ps_dashdotdot = 4, mf__ps_null = 5,
  mf__ps_insideframe = 6, mf__ps_userstyle = 7, mf__ps_alternate = 8, mf__ps_stylemask = 0xF,
  mf__ps_endcapmask = 0xF00, mf__ps_endcapsquare = 0x100, mf__ps_endcapflat = 0x200,
  mf__ps_joinmask = 0xF000, mf__ps_joinbevel = 0x1000, mf__ps_joinmiter = 0x2000, mf__ps_geometric = 0x10000,
};

struct mf__pen {
  uint32_t style = mf__ps_solid;
  double width = 0;  // logical units; 0 is one pixel
  COLORREF color = 0;
  std::vector<double> dashes;  // user style, logical units
};

enum : uint32_t { mf__bs_solid = 0, mf__bs_null = 1, mf__bs_hatched = 2, mf__bs_pattern = 3 };

struct mf__brush {
  uint32_t style = mf__bs_solid;
  COLORREF color = 0xFFFFFF;
  uint32_t hatch = 0;
  std::shared_ptr<mf__dib> pattern;  // bs_pattern
};

struct mf__font {
  int32_t height = 0, width = 0, escapement = 0, weight = 400;
  bool italic = false, underline = false, strike = false;
  uint8_t charset = 0, quality = 0;
  std::string face;  // 1252
};

// The mapping modes, text alignment and fill modes the records use.
enum : int32_t { mf__alternate = 1, mf__winding = 2 };
enum : uint32_t {
  mf__ta_updatecp = 1, mf__ta_right = 2, mf__ta_center = 6, mf__ta_bottom = 8, mf__ta_baseline = 24,
};
enum : int32_t { mf__rgn_and = 1, mf__rgn_or = 2, mf__rgn_xor = 3, mf__rgn_diff = 4, mf__rgn_copy = 5 };

// Bounds of one playback.
constexpr int64_t mf__maxrecords = int64_t(4) << 20;
constexpr int32_t mf__maxobjects = 65535;

class mf__canvas {
 public:
  mf__canvas();
  ~mf__canvas();
  mf__canvas(const mf__canvas&) = delete;
  mf__canvas& operator=(const mf__canvas&) = delete;

  // Starts drawing into a DC's pixels (its clip kept), with the DC's mapping mode and viewport
  // extent as the starting mapping; false when the DC has no pixels or the rasterizer is missing.
  bool open(const plat__dc& dc);
  // Writes what was drawn back into the DC's pixels; false when the playback ran out of budget.
  bool close();
  // True once the budget is spent: the player stops.
  bool spent() const { return spent_; }
  // Charges work that draws nothing yet (bitmaps decoded, points read) to the budget.
  void chargework(int64_t units) {
    budget_ -= units;
    if (budget_ < 0) spent_ = true;
  }

  // The transform after the page mapping (EMF: reference device to the output pixels) and the
  // size of a millimetre in the page's device units for the fixed mapping modes.
  void setbase(const mf__xform& base) { base_ = base, dirty_ = true; }
  void setmillimetre(double x, double y) { mmx_ = x, mmy_ = y, dirty_ = true; }
  // Back to the first mapping: MM_TEXT, origins 0, extents 1 (enhanced metafiles start so).
  void resetmapping();
  // The size of the output surface.
  int32_t width() const { return w_; }
  int32_t height() const { return h_; }

  // State.
  void savedc();
  void restoredc(int32_t n);
  void setmapmode(int32_t m);
  void setwindoworg(double x, double y);
  void setwindowext(double x, double y);
  void setviewportorg(double x, double y);
  void setviewportext(double x, double y);
  void offsetwindoworg(double x, double y);
  void offsetviewportorg(double x, double y);
  void scalewindowext(double xn, double xd, double yn, double yd);
  void scaleviewportext(double xn, double xd, double yn, double yd);
  void setworld(const mf__xform& x);
  void modifyworld(const mf__xform& x, uint32_t mode);
  void settextcolor(COLORREF c) { st_.textcolor = c & 0xFFFFFF; }
  void setbkcolor(COLORREF c) { st_.bkcolor = c & 0xFFFFFF; }
  void setbkmode(int32_t m) { if (m == TRANSPARENT || m == OPAQUE) st_.bkmode = m; }
  void setpolyfillmode(int32_t m) { if (m == mf__alternate || m == mf__winding) st_.fillmode = m; }
  void setrop2(int32_t r) { if (r >= 1 && r <= 16) st_.rop2 = r; }
  void settextalign(uint32_t a) { st_.textalign = a; }
  void setarcdirection(int32_t d) { st_.clockwise = d == 2; }
  void setmiterlimit(double m) { if (m >= 1 && m < 1e6) st_.miter = m; }
  void settextcharextra(double e) { st_.charextra = e; }
  void selectpen(const mf__pen& p) { st_.pen = p; }
  void selectbrush(const mf__brush& b) { st_.brush = b; }
  void selectfont(const mf__font& f) { st_.font = f; }
  void setpalette(const std::vector<COLORREF>& p) { palette_ = p; }
  const std::vector<COLORREF>& palette() const { return palette_; }
  const mf__brush& currentbrush() const { return st_.brush; }
  const mf__font& currentfont() const { return st_.font; }
  COLORREF textcolor() const { return st_.textcolor; }
  COLORREF bkcolor() const { return st_.bkcolor; }

  // Drawing, in logical units.
  void moveto(double x, double y);
  void lineto(double x, double y);
  void polyline(const std::vector<mf__point>& pts);
  void polylineto(const std::vector<mf__point>& pts);
  void polygon(const std::vector<mf__point>& pts);
  void polypolygon(const std::vector<std::vector<mf__point>>& polys);
  void polypolyline(const std::vector<std::vector<mf__point>>& polys);
  void polybezier(const std::vector<mf__point>& pts);
  void polybezierto(const std::vector<mf__point>& pts);
  // Points with their types (move 6, line 2, Bézier 4, close-figure flag 1).
  void polydraw(const std::vector<mf__point>& pts, const std::vector<uint8_t>& types);
  void rectangle(double l, double t, double r, double b);
  void roundrect(double l, double t, double r, double b, double w, double h);
  void ellipse(double l, double t, double r, double b);
  enum class arckind { arc, arcto, chord, pie };
  void arc(arckind k, double l, double t, double r, double b, double xs, double ys, double xe, double ye);
  void anglearc(double x, double y, double radius, double start, double sweep);
  void setpixel(double x, double y, COLORREF c);
  // A rectangle filled with a brush (or the raster operation alone) in logical units.
  void patblt(double x, double y, double w, double h, uint32_t rop);

  // Paths.
  void beginpath();
  void endpath() { inpath_ = false; }
  void abortpath();
  void closefigure();
  void fillpath();
  void strokepath();
  void strokeandfillpath();
  void selectclippath(int32_t mode);
  void flattenpath() {}  // paths are kept flattened already
  void widenpath();

  // Clipping. Logical rectangles, or rectangles in the page's device units (EMF regions).
  void intersectclip(double l, double t, double r, double b);
  void excludeclip(double l, double t, double r, double b);
  void offsetclip(double dx, double dy);
  void selectclip(const std::vector<RECT>* devicerects, int32_t mode);
  void selectcliplogical(const std::vector<RECT>& logicalrects);
  // Regions (rectangles in logical units for WMF, page device units for EMF) filled, framed or
  // inverted.
  void fillregion(const std::vector<RECT>& rects, bool device, const mf__brush& b);
  void frameregion(const std::vector<RECT>& rects, bool device, const mf__brush& b, double w, double h);
  void invertregion(const std::vector<RECT>& rects, bool device);

  // Text (Unicode) at a logical point, with ETO_ options, an optional logical rectangle and
  // advances in logical units (null: the font's own).
  void text(double x, double y, uint32_t options, const double* rect, const std::u32string& s,
            const std::vector<double>* dx, bool pdy, bool glyphindex = false);

  // A bitmap drawn into a logical rectangle from a part of it (source rectangle in its pixels,
  // top-down), combined with the brush and the pixels by a ternary raster operation.
  void blit(double x, double y, double w, double h, const mf__dib* src, double sx, double sy, double sw,
            double sh, uint32_t rop);
  // A bitmap blended by its own alpha (`alphapx` 0xAARRGGBB) and a constant alpha.
  void alphablit(double x, double y, double w, double h, const mf__dib& src, double sx, double sy, double sw,
                 double sh, uint32_t constalpha, bool srcalpha);

  // Reads one DIB (header, colour table, bits) into pixels; false when it is damaged or too large.
  // `palette` serves DIB_PAL_COLORS tables.
  static bool decodedib(const uint8_t* info, size_t infosize, const uint8_t* bits, size_t bitssize,
                        uint32_t usage, const std::vector<COLORREF>& palette, mf__dib& out,
                        std::vector<uint8_t>* alpha = nullptr);

 private:
  struct figure {
    std::vector<mf__point> pts;  // device pixels (whole numbers)
    bool closed = false;
  };
  struct state {
    mf__pen pen;
    mf__brush brush;
    mf__font font;
    COLORREF textcolor = 0, bkcolor = 0xFFFFFF;
    int32_t bkmode = OPAQUE, fillmode = mf__alternate, rop2 = 13;
    uint32_t textalign = 0;
    bool clockwise = false;
    double miter = 10, charextra = 0;
    int32_t mapmode = MM_TEXT;
    mf__point winorg, winext{1, 1}, vporg, vpext{1, 1};
    mf__xform world;
    bool hasclip = false;
    std::vector<RECT> clip;  // output pixels, disjoint
    mf__point cp;            // current position, logical
  };

  // Transform of logical points to output pixels.
  const mf__xform& xf();
  mf__point dev(double x, double y);  // rounded output pixel
  mf__point devexact(double x, double y);
  double devlength(double v);  // a logical length as output pixels
  bool axisaligned();
  RECT devrect(double l, double t, double r, double b);  // normalised, right and bottom exclusive

  // The figures of a primitive go to the open path or are drawn.
  void emit(std::vector<figure>& strokefigs, std::vector<figure>* fillfigs, bool fill, bool stroke);
  void fillfigures(const std::vector<figure>& figs, const mf__brush& b, int32_t fillmode);
  void strokefigures(const std::vector<figure>& figs);
  void cosmetic(const std::vector<figure>& figs, COLORREF color, uint32_t style);
  void rectshape(int kind, double l, double t, double r, double b, double w, double h, double xs, double ys,
                 double xe, double ye);
  // Points of an elliptic arc, enough that none strays a fraction of a pixel from the curve as
  // `todevice` (its linear part) carries it onto the output.
  void arcpoints(std::vector<mf__point>& out, double cx, double cy, double rx, double ry, double a0,
                 double sweep, const mf__xform& todevice);
  void bezierpoints(std::vector<mf__point>& out, mf__point p0, mf__point p1, mf__point p2, mf__point p3);
  void pathappend(const std::vector<mf__point>& devpts, bool startnew);
  // An open figure (a line or curve) joins the open path, as a figure of its own where `startnew`,
  // or is stroked.
  void openfigure(figure f, bool startnew);
  bool setsource(const mf__brush& b);
  void setop(int32_t rop2);
  void applyclip();
  bool charge(double l, double t, double r, double b);
  std::vector<RECT> regiondevice(const std::vector<RECT>& rects, bool device);
  void setclip(std::vector<RECT> rects);
  void fillrects(const std::vector<RECT>& rects, uint32_t rgb, int32_t op);
  // Output-pixel rectangles filled with a brush, as the region calls fill them.
  void brushrects(const std::vector<RECT>& rects, const mf__brush& b);
  bool drawglyphs(const std::u32string& s, const std::vector<double>& adv, mf__point origin, double angle,
                  double sx);
  // Where a bitmap's source rectangle (sx, sy, sw, sh, in its pixels) lands when drawn onto the
  // logical rectangle (x, y, w, h) through the transform: `t` carries source pixels to output pixels.
  // False where it cannot be inverted or the pixels it covers are past the budget (charged here).
  bool placesource(double x, double y, double w, double h, double sx, double sy, double sw, double sh, mf__xform& t);
  // Then the drawing, nearest pixels: the rectangle filled over the output, or with `opacity` the
  // surface painted at that opacity through the rectangle as a clip.
  void drawsource(_cairo_surface* ss, const mf__xform& t, double sx, double sy, double sw, double sh,
                  std::optional<double> opacity);

  _cairo_surface* surf_ = nullptr;
  _cairo* cr_ = nullptr;
  uint8_t* px_ = nullptr;
  int32_t stride_ = 0;
  int32_t w_ = 0, h_ = 0;
  const plat__dc* dc_ = nullptr;
  plat__surface target_;
  std::vector<RECT> metaclip_;  // the DC's own clip (output pixels); every clip is inside it
  state st_;
  std::vector<state> saved_;
  size_t savedrects_ = 0;
  mf__xform base_;
  double mmx_ = 96 / 25.4, mmy_ = 96 / 25.4;
  mf__xform xf_;
  bool dirty_ = true;
  bool inpath_ = false;
  std::vector<figure> path_;
  bool pathfigopen_ = false;
  bool widened_ = false;
  std::vector<COLORREF> palette_;
  int64_t budget_ = 0;
  bool spent_ = false;
};
