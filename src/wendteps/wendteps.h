// The built-in icons: the icon table (teps.h, teps.cpp), the names and the file and folder icons
// (names.cpp), and the compiled-in pictures (iconart.h, iconart.inc).
#pragma once
#include "wendteps/iconart.h"
#include "wendteps/teps.h"
