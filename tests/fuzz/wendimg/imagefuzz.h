// Start-up shared by the image fuzz targets: the layer and the image library with every format.
#pragma once
#include "fuzz/fuzzcheck.h"
#include "wendimg/image.h"
#include "wendwin/binder.h"

inline int fuzz__imagestart() {
  win__apistart();
  img__start();
  return 0;
}
