// The Open Image dialog on a real X server previews metafiles: a WMF and an EMF that LibreOffice
// wrote (the fuzz seeds, kept in the tree) are chosen in turn; the preview must read each at its
// picture size and show it, and a screenshot of each is kept in the build tree for a person to
// look at.
#include "xgui.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "wendctl/nav.h"
#include "wendctl/imgview.h"
#include "wendgui/guitest.h"
#include "wendgui/pickers.h"

namespace {

struct picturecase {
  const char* file;
  const char* info;  // the preview's description line starts so
};
const picturecase kpictures[] = {{"libreoffice.wmf", "298w x 218h"}, {"libreoffice.emf", "280w x 180h"}};

int childpreview(const std::string& dir) {
  const std::string pictures = dir + "/Pictures";
  std::filesystem::create_directories(pictures);
  for (const auto& p : kpictures)
    std::filesystem::copy_file(std::string(TW_SOURCE_DIR) + "/tests/fuzz/platform/corpus/metafile/" + p.file,
                               pictures + "/" + p.file, std::filesystem::copy_options::overwrite_existing);
  xgui__started g(1100, 760);
  xgui__loadsettings();
  tbasicsystem* sys = g.sys;
  if (!xgui__showandpaint(sys)) return 2;
  int rc = 0;
  for (const auto& p : kpictures) {
    int32_t beats = 0;
    bool shown = false;
    std::string info;
    sys->tickhook = gui__testtickhook();
    gui__testtick() = [&] {
      tbasiccontrol* w = nullptr;
      if (!sys->topmodal(w) || !w) return;
      auto* nav = gui__findcontrol<tbasicnav>(sys);
      if (!nav) return;
      nav->previewon = true;
      ++beats;
      tbasicimgview* view = nav->preview();
      if (view && view->ready && !view->info.empty() && beats > 20) {
        // Some more turns for the window to reach the X server, then the picture.
        if (!shown) {
          shown = true;
          beats = 0;
          return;
        }
        if (beats < 10) return;
        info = view->info;
        tarea r;
        sys->windowrect(r);
        const std::string geo = std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
                                std::to_string(r.left) + "+" + std::to_string(r.top);
        const std::string png = dir + "/open-image-" + std::string(p.file).substr(12) + ".png";
        if (std::system(("import -window root -crop " + geo + " +repage '" + png + "'").c_str()) != 0) rc = 3;
        std::printf("screenshot %s\n", png.c_str());
        auto* s = dynamic_cast<tbasicscroll*>(w);
        if (s) s->modalresult = 0;
        w->setvisible(false);
      } else if (beats > 1500) {
        w->setvisible(false);
      }
    };
    std::string file = tw__winpath(pictures + "/" + p.file);
    int32_t format = 0;
    sys->openimage(file, format, tw__winpath(pictures) + "\\");
    gui__testtick() = nullptr;
    std::printf("%s: %s\n", p.file, info.c_str());
    if (info.rfind(p.info, 0) != 0) rc = 4;
  }
  return rc;
}

TEST(MetafilePreviewX, OpenImageDialogPreviewsWmfAndEmf) {
  xgui__ifchild(childpreview);
  if (std::system("command -v xvfb-run >/dev/null && command -v import >/dev/null"))
    GTEST_SKIP() << "xvfb-run and ImageMagick are needed (scripts/install-deps.sh)";
  const std::string dir = tw__testdir("metafilepreviewx");
  const std::string text = xgui__rununderx("MetafilePreviewX.*", dir);
  std::printf("%s", text.c_str());
  EXPECT_NE(text.find("exit 0"), std::string::npos) << text;
  for (const auto& p : kpictures) EXPECT_NE(text.find(std::string(p.file) + ": " + p.info), std::string::npos) << text;
}

}  // namespace
