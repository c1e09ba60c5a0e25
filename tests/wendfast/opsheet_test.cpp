// A sheet of the drawing ops beyond the core, side by side: gradients (two-part, four-colour,
// flipped, half-opaque, clipped), the spectrum, frames with each corner shape, blended and textured
// frames, bevels, thick and gradient frames, invert, highlight and dash, run-length images of the
// three formats (opaque, blended, feathered, clipped), the alpha copy, rounded fills and a strip of
// text. Written as a PNG under the build tree for a person to look at; everything above the text
// strip is compared exactly with the golden sheet in the repository (glyph shapes belong to the
// platform's renderer, so the text strip is not). Set TW_REGEN_GOLDEN=1 to write the golden sheet
// again after a deliberate change.
#include "wendfast/fastutil.h"
#include "wendfast/noise.h"
#include "wendfast/sheetutil.h"
#include "wendroot/str.h"
#include "wendwin/binder.h"

namespace {

struct opsheet : tfastengine {
  static void SetUpTestSuite() {
    win__apistart();
    img__start();
  }
};

constexpr int32_t sheetw = 420, sheeth = 300, textstrip = 260;

void area(int32_t l, int32_t t, int32_t w, int32_t h) { fd__setrectxywh(40, l, t, w, h); }

// A 20 x 20 picture for the run-length formats: a grey ring, a red bar, a green dot, a blue corner
// and a soft alpha edge.
tbasicimage* icon() {
  tbasicimage* im = img__new32(20, 20);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      uint8_t* p = im->rows8[y] + x * 4;
      const int32_t dx = x - 10, dy = y - 10, d2 = dx * dx + dy * dy;
      p[0] = p[1] = p[2] = p[3] = 0;
      if (d2 >= 49 && d2 <= 81) p[0] = p[1] = p[2] = 200, p[3] = 255;
      if (y >= 9 && y <= 11 && x >= 4 && x <= 15) p[0] = 0, p[1] = 0, p[2] = 255, p[3] = 255;
      if (d2 <= 4) p[0] = 0, p[1] = 230, p[2] = 0, p[3] = 255;
      if (x >= 15 && y >= 15) p[0] = 255, p[1] = 0, p[2] = 0, p[3] = uint8_t(40 * (x - 14));
    }
  return im;
}

TEST_F(opsheet, every_op_side_by_side) {
  tbasicimage* d = img__new24(sheetw, sheeth);
  fd__setsurface(90, d);
  fd__setint(25, 0x604848);
  area(0, 0, sheetw, sheeth);
  fd__op(105);
  // A fixed noise table, so that the textured frames are the same on every run.
  for (int32_t i = 0; i < fd__noisesize; ++i) fd__noisebase[i] = uint8_t((i * 37 + i / 7) % 41);
  fd__noiselevel = -1;
  fd__setsparkle(12);

  // Row 1: gradients and the spectrum.
  fd__setint(25, 0xFFFFFF);
  fd__setint(26, 0x202020);
  area(10, 10, 40, 50);
  fd__op(108);
  fd__setint(25, 0x0000FF);
  fd__setint(26, 0x00FFFF);
  fd__setint(27, 0xFF0000);
  fd__setint(28, 0x00FF00);
  fd__setint(8, 40);
  area(60, 10, 40, 50);
  fd__op(108);
  fd__setint(1, 1);
  area(110, 10, 40, 50);
  fd__op(108);
  fd__setint(2, 1);
  fd__setint(7, 110);
  area(160, 10, 40, 50);
  fd__op(108);
  fd__setint(7, 255);
  fd__setrect(41, tarea{210, 25, 260, 45});
  area(210, 10, 40, 50);
  fd__op(108);
  fd__setrect(41, tarea{0, 0, sheetw - 1, sheeth - 1});
  fd__setint(8, 100);
  area(260, 10, 150, 50);
  fd__op(120);

  // Row 2: frames with no, small, large and one-pixel corners; blended, textured, gradient frames.
  fd__setint(25, 0xF0F0F0);
  const int32_t corners[4] = {60, 61, 61, 62};
  for (int32_t i = 0; i < 4; ++i) {
    fd__setuiscale(i == 2 ? 2.0 : 1.0);
    fd__corner(corners[i]);
    area(10 + 45 * i, 70, 40, 40);
    fd__op(117);
  }
  fd__setuiscale(1.0);
  fd__corner(61);
  fd__setint(7, 100);
  area(190, 70, 40, 40);
  fd__op(117);
  fd__setint(7, 255);
  fd__setint(79, 1);
  fd__noisepos(0);
  fd__setint(25, 0x808080);
  area(235, 70, 40, 40);
  fd__op(117);
  fd__setint(25, 0x00FFFF);
  fd__setint(26, 0xFF00FF);
  fd__setint(27, 0xFFFF00);
  fd__setint(28, 0x0000FF);
  fd__setint(8, 50);
  fd__noisepos(500);
  area(280, 70, 40, 40);
  fd__op(121);
  fd__setint(79, 0);
  area(325, 70, 40, 40);
  fd__op(121);
  fd__setint(8, 100);
  fd__corner(60);
  area(370, 70, 40, 40);
  fd__op(121);

  // Row 3: bevel, thick frame, invert, highlight, dash.
  tstr8* recipe = str__newtext("30,s,d|40,d,s|30,s,d");
  fd__gradienttable("", recipe, 8, 0xFFE0C0, 0x403020);
  obj__freeandnil(recipe);
  fd__corner(61);
  area(10, 120, 50, 40);
  fd__op(118);
  fd__setint(25, 0x30C0F0);
  fd__setint(80, 4);
  area(65, 120, 50, 40);
  fd__op(119);
  fd__corner(60);
  area(35, 135, 60, 10);
  fd__op(111);
  area(120, 120, 50, 40);
  fd__op(112);
  area(175, 120, 50, 40);
  fd__op(111);
  fd__setint(25, 0xFFFFFF);
  for (int32_t k = 0; k < 4; ++k) {
    fd__setint(79, k + 1);
    fd__setint(80, k);
    area(230, 122 + 10 * k, 80, 6);
    fd__op(113);
  }
  fd__setint(79, 0);
  fd__setint(80, 0);

  // Row 4: run-length images (opaque, half-opaque, feathered, clipped) and the alpha copy.
  tbasicimage* pic = icon();
  tbasicrle6* r6 = obj__make<tbasicrle6>();
  tbasicrle8* r8 = obj__make<tbasicrle8>();
  tbasicrle32* r32 = obj__make<tbasicrle32>();
  r6->encode(pic);
  r8->encode(pic);
  r32->encode(pic);
  const tarea all{0, 0, sheetw - 1, sheeth - 1};
  int32_t x = 10;
  for (int32_t variant = 0; variant < 4; ++variant) {
    const int32_t o = variant == 1 ? 128 : 255, feather = variant == 2 ? 4 : 0;
    const tarea clip = variant == 3 ? tarea{x, 180, x + 200, 190} : all;
    fd__drawimageex(clip, r6, x, 172, 0xFFFFFF, 0x3030FF, 0x30FF30, 0xFF3030, o, feather, false, false);
    fd__drawimageex(clip, r8, x + 24, 172, 0x40E0FF, 0, 0, 0, o, feather, false, false);
    fd__drawimageex(clip, r32, x + 48, 172, 0, 0, 0, 0, o, feather, false, false);
    x += 76;
  }
  fd__drawimageex(all, pic, 320, 172, 0, 0, 0, 0, 255, 0, false, false);
  fd__drawimageex(all, pic, 344, 172, 0, 0, 0, 0, 128, 0, true, false);
  fd__drawimagearea(all, pic, tarea{0, 0, 19, 19}, 368, 166, 40, 30, 0, 0, 0, 0, 255, 0, false, false);

  // Row 5: the convenience fills.
  fd__drawfillround(all, tarea{10, 210, 69, 249}, 0x2080F0, 61, 63, true);
  fd__drawfillalpha(all, tarea{80, 210, 139, 249}, 0xF08020, 150, 61, 64, true);
  fd__drawgradientround(all, tarea{150, 210, 209, 249}, 0xFFFFFF, 0x4060A0, 61, 65, true);
  fd__drawgradient4(all, tarea{220, 210, 279, 249}, 0x000000, 0x00FF00, 0xFF0000, 0xFFFFFF, 30, 255, 60, 63, false);
  fd__drawhighlightround(all, tarea{290, 210, 349, 249}, 62, 63, true);
  fd__drawframeround(all, tarea{360, 210, 409, 249}, 0x00FFFF, 255, 61, 63, false, 1);

  // The text strip: sans and mono faces, effects and columns.
  const int32_t sans = fd__makefont("arial", 12, true, false, false);
  const int32_t mono = fd__makefont("courier new", 12, true, true, true);
  fd__textout(0x1FFFFFFF, all, tarea{0, textstrip, sheetw - 1, sheeth - 1}, 10, textstrip + 4, 0xFFFFFF, "",
              "Tunewick 0123 Wq", sans, 1, 0);
  fd__textout(0x000000, all, tarea{0, textstrip, sheetw - 1, sheeth - 1}, 150, textstrip + 4, 0x30E0FF, "",
              "shadow", sans, 2 | 4, 0);
  fd__textout(0x1FFFFFFF, all, tarea{0, textstrip, sheetw - 1, sheeth - 1}, 10, textstrip + 20, 0xFFFFFF,
              "L120;C120;R120;", "left\tcentre\tright", mono, 8, 0);
  fd__free(sans);
  fd__free(mono);

  fd__checksheet(d, "op-sheet", textstrip);
  obj__freeandnil(r6);
  obj__freeandnil(r8);
  obj__freeandnil(r32);
  obj__freeandnil(pic);
  obj__freeandnil(d);
}

}  // namespace
