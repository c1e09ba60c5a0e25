/*
 * Combines two lists of rectangles into the region a set operation gives, and estimates the work
 * that takes. The plane is cut into horizontal bands at each top and bottom edge, so within a band
 * the covered x ranges are constant. For each band, both inputs are reduced to merged x intervals,
 * the operation is decided cell by cell between their ends, and the resulting spans become
 * rectangles. All ranges are half-open, and empty or inverted rectangles are ignored.
 */
#include "platform/gdi32/gdi32_mfregion.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr size_t kmaxrects = 65536;

// The rectangles of a region that cover a band, kept as the bands go down: rectangles sorted by
// top enter when the band reaches them and leave when it passes their bottom.
struct active {
  std::vector<RECT> sorted;
  size_t next = 0;
  std::vector<RECT> now;
  explicit active(const std::vector<RECT>& r) {
    for (const RECT& q : r)
      if (q.right > q.left && q.bottom > q.top) sorted.push_back(q);
    std::sort(sorted.begin(), sorted.end(), [](const RECT& x, const RECT& y) { return x.top < y.top; });
  }
  // The merged, sorted x intervals over the band [y0, y1).
  void spans(LONG y0, std::vector<std::pair<LONG, LONG>>& out) {
    while (next < sorted.size() && sorted[next].top <= y0) now.push_back(sorted[next++]);
    now.erase(std::remove_if(now.begin(), now.end(), [&](const RECT& q) { return q.bottom <= y0; }), now.end());
    out.clear();
    for (const RECT& q : now) out.emplace_back(q.left, q.right);
    std::sort(out.begin(), out.end());
    size_t n = 0;
    for (const auto& s : out) {
      // Touching intervals merge as well as overlapping ones: [0,5) and [5,9) become [0,9).
      if (n && s.first <= out[n - 1].second) out[n - 1].second = std::max(out[n - 1].second, s.second);
      else out[n++] = s;
    }
    out.resize(n);
  }
};

bool inside(const std::vector<std::pair<LONG, LONG>>& spans, LONG x) {
  // Pairing x with the largest value finds the first span starting after x, so the one before it
  // is the only candidate. This needs spans sorted and disjoint.
  auto it = std::upper_bound(spans.begin(), spans.end(), std::make_pair(x, LONG(INT32_MAX)));
  return it != spans.begin() && x < std::prev(it)->second;
}

}  // namespace

std::vector<RECT> mf__regionop(const std::vector<RECT>& a, const std::vector<RECT>& b, int op) {
  // A union with nothing returns b alone, rebuilt as disjoint bands.
  if (op == 5) return mf__regionop(b, {}, 2);
  std::vector<LONG> ys;
  ys.reserve(2 * (a.size() + b.size()));
  for (const auto* v : {&a, &b})
    for (const RECT& r : *v)
      if (r.right > r.left && r.bottom > r.top) ys.push_back(r.top), ys.push_back(r.bottom);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<RECT> out;
  active aa(a), ab(b);
  std::vector<std::pair<LONG, LONG>> sa, sb, spans, prevspans;
  std::vector<LONG> xs;
  size_t prevstart = 0;
  LONG prevbottom = 0;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    const LONG y0 = ys[i], y1 = ys[i + 1];
    aa.spans(y0, sa);
    ab.spans(y0, sb);
    xs.clear();
    for (const auto* v : {&sa, &sb})
      for (const auto& s : *v) xs.push_back(s.first), xs.push_back(s.second);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    spans.clear();
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
      const bool ia = inside(sa, xs[k]), ib = inside(sb, xs[k]);
      // Any op other than 1, 2 or 3 subtracts b from a. With a = (0,0,10,10) and b = (5,5,15,15),
      // this leaves (0,0,10,5) and (0,5,5,10).
      const bool in = op == 1 ? (ia && ib) : op == 2 ? (ia || ib) : op == 3 ? (ia != ib) : (ia && !ib);
      if (!in) continue;
      if (!spans.empty() && spans.back().second == xs[k]) spans.back().second = xs[k + 1];
      else spans.emplace_back(xs[k], xs[k + 1]);
    }
    // A band that repeats the one right above it extends its rectangles.
    if (!spans.empty() && spans == prevspans && prevbottom == y0) {
      for (size_t k = prevstart; k < out.size(); ++k) out[k].bottom = y1;
    } else {
      // Marks where this band's rectangles begin, so that a matching band below can stretch just
      // those.
      prevstart = out.size();
      for (const auto& s : spans) out.push_back(RECT{s.first, y0, s.second, y1});
    }
    prevspans = spans;
    prevbottom = y1;
    if (out.size() > kmaxrects) {
      RECT box = out[0];
      for (const RECT& r : out) {
        box.left = std::min(box.left, r.left), box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right), box.bottom = std::max(box.bottom, r.bottom);
      }
      return {box};
    }
  }
  return out;
}

double mf__regioncost(const std::vector<RECT>& a, const std::vector<RECT>& b) {
  // Each band runs from one rectangle's top or bottom to the next: rectangles enter at their top
  // and leave at their bottom.
  std::vector<std::pair<LONG, int>> ends;
  ends.reserve(2 * (a.size() + b.size()));
  for (const auto* v : {&a, &b})
    for (const RECT& r : *v)
      if (r.right > r.left && r.bottom > r.top) ends.emplace_back(r.top, 1), ends.emplace_back(r.bottom, -1);
  std::sort(ends.begin(), ends.end());
  double cost = double(ends.size());
  int64_t active = 0;
  for (size_t i = 0; i < ends.size();) {
    const LONG y = ends[i].first;
    // Every change at this y is applied before charging, so active is the count for the band
    // below; gaps cost nothing. One rectangle costs 2 + log2(3), two identical ones 4 + 2 *
    // log2(4) = 8.
    for (; i < ends.size() && ends[i].first == y; ++i) active += ends[i].second;
    if (active > 0) cost += double(active) * std::log2(double(active) + 2);
  }
  return cost;
}
