// The 2D rasterizer metafile playback draws with, opened on first use instead of at program start:
// it pulls in a chain of libraries that every start would otherwise load, while only a metafile
// picture needs it. Include after cairo's own header; calls by their usual names then go through
// the table, which `plat__cairoload` must have filled first.
#pragma once
#include <cairo.h>

struct plat__cairotable {
#define PLAT_CAIRO_FUNCS(X)                                                                            \
  X(cairo_image_surface_create) X(cairo_image_surface_get_data) X(cairo_image_surface_get_stride)      \
  X(cairo_image_surface_create_for_data) X(cairo_surface_destroy) X(cairo_surface_flush)              \
  X(cairo_surface_mark_dirty) X(cairo_surface_status) X(cairo_create) X(cairo_destroy) X(cairo_status) \
  X(cairo_set_antialias) X(cairo_set_fill_rule) X(cairo_set_operator) X(cairo_set_source_rgb)          \
  X(cairo_set_source) X(cairo_set_line_width) X(cairo_set_line_cap) X(cairo_set_line_join)             \
  X(cairo_set_miter_limit) X(cairo_set_dash) X(cairo_new_path) X(cairo_move_to) X(cairo_line_to)       \
  X(cairo_curve_to) X(cairo_close_path) X(cairo_rectangle) X(cairo_fill) X(cairo_stroke) X(cairo_clip) \
  X(cairo_reset_clip) X(cairo_pattern_create_for_surface) X(cairo_pattern_set_extend)                 \
  X(cairo_pattern_set_filter) X(cairo_pattern_set_matrix) X(cairo_pattern_destroy) X(cairo_matrix_init) \
  X(cairo_paint) X(cairo_save) X(cairo_restore) X(cairo_set_tolerance) X(cairo_new_sub_path)          \
  X(cairo_set_matrix) X(cairo_identity_matrix) X(cairo_paint_with_alpha)
#define PLAT_CAIRO_SLOT(f) decltype(&::f) f = nullptr;
  PLAT_CAIRO_FUNCS(PLAT_CAIRO_SLOT)
#undef PLAT_CAIRO_SLOT
};

// Opens the library once (thread-safe); false when it or one of its functions is missing.
bool plat__cairoload();
// The filled table; only valid after plat__cairoload answered true.
const plat__cairotable& plat__cairo();
