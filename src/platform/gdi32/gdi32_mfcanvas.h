// The drawing side of metafile playback: a device context's state as a picture's records change it
// (objects, colours, modes, mapping, world transform, clip, path, saved states) and the drawing
// they ask for, rasterized without anti-aliasing as GDI draws, into the pixels of any DC of the
// layer. Both players (WMF and EMF) read their records and call this; it knows no record format.
// Hostile pictures are bounded here: coordinates are clamped, curves flattened to a bounded number
// of points, saved states and clip pieces capped, and every call charges what it will cost before
// it takes memory or draws: the work (points, the rows each edge of a fill crosses, the pairs of
// edges that may cross, the pixels touched, bitmaps decoded) to one budget, the bytes it holds
// (bitmaps, kept by pattern brushes too, points, paths, masks) to another. Either ending stops the
// playback, with what was drawn until then kept.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi32/gdi32_objects.h"

struct _cairo;
struct _cairo_surface;
struct plat__fontrequest;
struct plat__outline;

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

// Bytes taken from a playback's bound on memory, given back when the holder goes.
class mf__hold {
 public:
  mf__hold() = default;
  mf__hold(const mf__hold&) = delete;
  mf__hold& operator=(const mf__hold&) = delete;
  mf__hold(mf__hold&& o) noexcept : left_(std::move(o.left_)), bytes_(o.bytes_) { o.bytes_ = 0; }
  mf__hold& operator=(mf__hold&& o) noexcept {
    if (this != &o) {
      give();
      left_ = std::move(o.left_);
      bytes_ = o.bytes_;
      o.bytes_ = 0;
    }
    return *this;
  }
  ~mf__hold() { give(); }
  // Gives the bytes back now.
  void give() {
    if (left_) *left_ += bytes_;
    bytes_ = 0;
  }

 private:
  friend class mf__canvas;
  std::shared_ptr<int64_t> left_;
  int64_t bytes_ = 0;
};

// A colour as a surface pixel: 0x00RRGGBB.
inline uint32_t mf__rgbof(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// A decoded bitmap: top-down 0x00RRGGBB pixels, held against the playback that decoded it.
struct mf__dib {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> px;
  mf__hold held;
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

// What drawing costs, in units of about a nanosecond of the machine the budget was measured on,
// a shared one under load (bench/platform/metafile_hostile.py --calibrate writes a picture that
// spends its work on each kind; bench/wendimg/metafile.cpp plays the costliest of each): the
// budget of work is two seconds of it, so that with the slack of the estimates no picture takes
// more than three seconds beyond the time its empty picture takes.
namespace mf__cost {
constexpr double record = 200;          // a record read and dispatched
constexpr double call = 2000;           // a call of the rasterizer: path, clip and composite set up
constexpr double point = 30;            // a point transformed and added to a path
constexpr double edgerow = 30;          // an edge stepped over one row of a fill
constexpr double crossing = 25;         // a pair of edges that may cross: one step of the row sort
constexpr double smoothedgerow = 350;   // the same in a smoothed fill (text), sampled within rows
constexpr double smoothcrossing = 250;  // a pair of its edges that may cross
constexpr double pixel = 1;             // a pixel of a box painted with one colour
constexpr double spanpixel = 4;         // of any other figure
constexpr double patternpixel = 6;      // painted with a pattern
constexpr double blendpixel = 50;       // blended with the pixel by a raster operation
constexpr double smoothpixel = 8;       // a pixel of smoothed text
constexpr double blitpixel = 14;        // a pixel of a bitmap copy under a raster operation
constexpr double linepixel = 16;        // a pixel of a one-pixel line
constexpr double linerow = 40;          // a row a one-pixel line steps into
constexpr double linesegment = 40;      // a straight piece of one
constexpr double sortstep = 8;          // one step of sorting a pixel among the others
constexpr double clipsearch = 4;        // one step of finding a pixel in a clip of many pieces
constexpr double decodepixel = 6;       // a bitmap pixel decoded or converted, its memory new
constexpr double regionrect = 80;       // a clip or region piece through a band of a region operation
constexpr double cliprect = 200;        // a clip piece given to the rasterizer
constexpr double copyrect = 4;          // a clip piece copied with a saved state
constexpr double glyph = 300;           // a character's outline found
constexpr double glyphload = 20000;     // a glyph outline read from its font
constexpr double font = 250000;         // a font searched for and opened at a size
constexpr double pathbytes = 96;        // bytes the rasterizer takes for a point of a path
}  // namespace mf__cost

// A box that edges of a fill lie in, over whole rows y0..y1, standing for `weight` edges.
struct mf__edgebox {
  double x0, x1;
  int32_t y0, y1;
  double weight;
};
// The sum, over the pairs of boxes that overlap, of the product of their weights: an upper bound
// on the pairs of edges that cross each other (two edges cross only where their boxes meet), each
// crossing costing the scan conversion a step. It takes mf__overlapbytes for each box.
double mf__overlapweight(const std::vector<mf__edgebox>& boxes);
constexpr double mf__overlapbytes = 96;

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
  // Writes what was drawn back into the DC's pixels, also after the budget ended the playback.
  bool close();
  // True once either budget is spent: the player stops.
  bool spent() const { return spent_; }
  // Charges work (in units of about a nanosecond) to the budget; false once it is spent.
  bool chargework(double units) {
    if (!(units < double(work_))) {
      work_ = 0;
      spent_ = true;
    } else {
      work_ -= static_cast<int64_t>(units);
    }
    return !spent_;
  }
  // Adds bytes to a hold before they are taken; false, with nothing taken, when the bound on
  // memory would be passed: the budget is then spent.
  bool hold(mf__hold& h, double bytes);
  // What one playback may cost beyond its picture: two seconds of work (mf__cost), and 160 MB held
  // at once, which leaves room below 256 MB for what the rasterizer and the allocator keep besides.
  static constexpr int64_t workbudget = int64_t(2000) * 1000 * 1000;
  static constexpr int64_t bytebudget = int64_t(160) << 20;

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
  // A bitmap blended by its own alpha (0xAARRGGBB pixels, premultiplied) where `srcalpha`, and by
  // a constant alpha; its pixels are made the rasterizer's own in place.
  void alphablit(double x, double y, double w, double h, mf__dib& src, double sx, double sy, double sw, double sh,
                 uint32_t constalpha, bool srcalpha);

  // Reads one DIB (header, colour table, bits) into pixels, their memory and decoding paid for
  // first; false when it is damaged, too large or past the budget. The palette serves
  // DIB_PAL_COLORS tables. `withalpha` keeps the alpha of 32-bit pixels in their top byte (the
  // others are opaque).
  bool decodedib(const uint8_t* info, size_t infosize, const uint8_t* bits, size_t bitssize, uint32_t usage,
                 mf__dib& out, bool withalpha = false);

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
  // The straight pieces a Bezier curve is flattened into: enough that none strays a quarter pixel
  // from the curve, at most 256.
  static int bezierpieces(mf__point p0, mf__point p1, mf__point p2, mf__point p3);
  void bezierpoints(std::vector<mf__point>& out, mf__point p0, mf__point p1, mf__point p2, mf__point p3);
  // Flattens a run of Bezier curves from `start` (3 logical points each) after paying for the
  // points first; false when past the budget.
  bool flatten(figure& f, mf__point start, const std::vector<mf__point>& pts, size_t from, mf__hold& held);
  // Holds the memory of `n` points of a figure being built.
  bool holdpoints(mf__hold& held, size_t n) { return hold(held, double(n) * sizeof(mf__point)); }
  void pathappend(const std::vector<mf__point>& devpts, bool startnew);
  void clearpath();
  // An open figure (a line or curve) joins the open path, as a figure of its own where `startnew`,
  // or is stroked.
  void openfigure(figure f, bool startnew);
  bool setsource(const mf__brush& b);
  void setop(int32_t rop2);
  void applyclip();
  // Charges a call that paints the output pixels of a box (clipped to the surface), each at a cost.
  bool charge(double l, double t, double r, double b, double perpixel = mf__cost::pixel);
  // How the rasterizer paints: one colour over the pixels, a pattern, or a blend with them.
  enum class paint { plain, pattern, blend };
  // Charges the rasterizer's fill of figures (closed where `closeall`, or as their own figures say)
  // or, given a pen's `width` and the edges of each join, their stroke: its points, the rows its
  // edges cross, the pairs of edges that may cross and its pixels; `held` holds its memory.
  bool chargefill(const std::vector<figure>& figs, bool closeall, double width, double joinedges, paint kind,
                  mf__hold& held);
  // A region operation (mf__regionop) paid for first; nothing when the budget is spent.
  std::vector<RECT> regionop(const std::vector<RECT>& a, const std::vector<RECT>& b, int op);
  std::vector<RECT> regiondevice(const std::vector<RECT>& rects, bool device);
  void setclip(std::vector<RECT> rects);
  void fillrects(const std::vector<RECT>& rects, uint32_t rgb, int32_t op);
  // Output-pixel rectangles filled with a brush, as the region calls fill them.
  void brushrects(const std::vector<RECT>& rects, const mf__brush& b);
  // Charges finding the font a text asks for.
  bool chargefont(const plat__fontrequest& req);
  // Charges the filling of a text's glyphs, placed along the baseline from (ox, oy) by their
  // advances at `scale` pixels a font unit (widened by `xs`): their points, the rows their edges
  // cross and the pairs of edges, of one glyph or of glyphs stacked, that may cross.
  bool chargeglyphs(const std::vector<const plat__outline*>& outlines, const std::vector<double>& adv, double ox,
                    double oy, double ux, double uy, double scale, double xs, mf__hold& held);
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
  mf__hold pathheld_;  // the points of the open path
  std::set<std::string> fontsasked_;
  std::vector<COLORREF> palette_;
  int64_t work_ = 0;
  std::shared_ptr<int64_t> bytesleft_ = std::make_shared<int64_t>(0);
  bool spent_ = false;
};
