// GDI (DCs, DIB sections, fonts, text, regions, metafiles) declarations of the Win32 layer.
#pragma once
#include "platform/win32_base.h"

typedef DWORD COLORREF;
typedef RECT RECTL;
typedef SIZE SIZEL;

// Red sits in the low byte: RGB(0x11, 0x22, 0x33) is 0x00332211. An RGBQUAD stores blue first and
// reads as 0x00112233 on a little-endian machine, so copying a COLORREF straight into a pixel
// swaps red and blue.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | (((WORD)((BYTE)(g))) << 8) | (((DWORD)((BYTE)(b))) << 16)))
#define GetRValue(c) ((BYTE)((c) & 0xff))
#define GetGValue(c) ((BYTE)(((c) >> 8) & 0xff))
#define GetBValue(c) ((BYTE)(((c) >> 16) & 0xff))
// RGB leaves the top byte zero, so this value cannot be mistaken for white, which is 0x00FFFFFF.
#define CLR_INVALID 0xFFFFFFFFu
#define GDI_ERROR 0xFFFFFFFFu
#define HGDI_ERROR ((HGDIOBJ)(intptr_t)-1)

// Bitmaps and DIBs. BITMAPINFOHEADER is 40 bytes; a negative biHeight means rows run top-down.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  // Zero is allowed for BI_RGB, and the size then has to be computed. Rows are padded to 4 bytes:
  // at 24 bits a width of 5 needs 15 bytes, stored as 16, so three rows take 48. Use the magnitude
  // of biHeight, since it may be negative.
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
struct RGBQUAD { BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved; };
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // The array is declared with one entry but stands for the whole colour table. A 256-colour
  // bitmap needs 40 + 256 * 4 = 1064 bytes, so sizeof(BITMAPINFO) is not enough for the
  // allocation.
  RGBQUAD bmiColors[1];
};
typedef BITMAPINFO* LPBITMAPINFO;
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // Step from row to row with this value rather than width times pixel size, because it includes
  // the padding.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
typedef BITMAP* LPBITMAP;
struct DIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  // With BI_BITFIELDS these are the red, green and blue masks, in that order.
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};
#define BI_RGB 0u
#define BI_RLE8 1u
#define BI_RLE4 2u
#define BI_BITFIELDS 3u
#define DIB_RGB_COLORS 0u
#define DIB_PAL_COLORS 1u

// Raster operations.
#define SRCCOPY 0x00CC0020u
// The third byte from the right is the truth table of the operation. The source is 0xCC there, so
// the inverted copy has its complement 0x33, and black and white have 0x00 and 0xFF.
#define NOTSRCCOPY 0x00330008u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
#define COLORONCOLOR 3
#define HALFTONE 4

// Brushes.
struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  ULONG_PTR lbHatch;
};
typedef LOGBRUSH* LPLOGBRUSH;
#define BS_SOLID 0u
#define BS_NULL 1u
#define BS_HOLLOW 1u
#define BS_HATCHED 2u

// Stock objects.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH 5
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17

// Object types (GetObjectType).
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
// A memory DC answers this and not OBJ_DC, so a check for any device context has to accept both.
#define OBJ_MEMDC 10

// Fonts.
#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64
struct LOGFONTA {
  // A negative height asks for the character height and a positive one for the cell height, which
  // includes internal leading; 0 takes the default. For 12 points at 96 dpi the value is -(12 * 96
  // / 72) = -16.
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  // The 32 bytes include the terminator, so a name has room for 31.
  CHAR lfFaceName[LF_FACESIZE];
};
typedef LOGFONTA* LPLOGFONTA;
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA is 60 bytes");
struct ENUMLOGFONTEXA {
  LOGFONTA elfLogFont;
  BYTE elfFullName[LF_FULLFACESIZE];
  BYTE elfStyle[LF_FACESIZE];
  BYTE elfScript[LF_FACESIZE];
};
struct TEXTMETRICA {
  // The height is ascent plus descent and includes the internal leading. A height of 19 with an
  // internal leading of 3 means a character height of 16.
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};
typedef TEXTMETRICA* LPTEXTMETRICA;
// The text metrics followed by the outline-font fields; enumeration hands it on as a TEXTMETRICA.
struct NEWTEXTMETRICA : TEXTMETRICA {
  DWORD ntmFlags;
  UINT ntmSizeEM;
  UINT ntmCellHeight;
  UINT ntmAvgWidth;
};
// Eleven LONGs and nine BYTEs make 53 bytes, padded to 56, and the four added fields bring 72. The
// padding puts ntmFlags at offset 56, as callbacks that cast the pointer expect.
static_assert(sizeof(TEXTMETRICA) == 56 && sizeof(NEWTEXTMETRICA) == 72, "NEWTEXTMETRICA extends TEXTMETRICA");
struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};
struct NEWTEXTMETRICEXA {
  NEWTEXTMETRICA ntmTm;
  FONTSIGNATURE ntmFontSig;
};
// Font enumeration callback: the LOGFONTA is the head of an ENUMLOGFONTEXA and the metrics the
// head of a NEWTEXTMETRICEXA; answering 0 stops the enumeration.
typedef int (CALLBACK* FONTENUMPROCA)(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD fonttype, LPARAM data);
#define RASTER_FONTTYPE 0x0001u
#define DEVICE_FONTTYPE 0x0002u
#define TRUETYPE_FONTTYPE 0x0004u
#define ANSI_CHARSET 0
// The default is 1, not 0: a LOGFONTA cleared to zero asks for ANSI_CHARSET.
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
// The family occupies the high four bits and the pitch the low ones, so FIXED_PITCH | FF_MODERN is
// 0x31. Mask with 0xF0 before comparing families.
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
// In tmPitchAndFamily this bit is set for a variable-pitch font and clear for a fixed one, against
// its name. FIXED_PITCH, also 1, has the opposite sense in lfPitchAndFamily.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
#define NTM_REGULAR 0x00000040u
#define NTM_BOLD 0x00000020u
#define NTM_ITALIC 0x00000001u

// Text output.
#define ETO_OPAQUE 0x0002u
#define ETO_CLIPPED 0x0004u
#define TRANSPARENT 1
#define OPAQUE 2
#define TA_LEFT 0
#define TA_TOP 0

// Device capabilities (GetDeviceCaps).
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMBRUSHES 16
#define NUMPENS 18
#define NUMFONTS 22
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define COLORRES 108
#define VREFRESH 116
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define DT_RASDISPLAY 1
#define RC_BITBLT 0x0001
#define RC_STRETCHBLT 0x0800
#define RC_DI_BITMAP 0x0080

// Mapping modes.
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define MM_HIMETRIC 3
#define MM_LOENGLISH 4
#define MM_HIENGLISH 5
#define MM_TWIPS 6
#define MM_ISOTROPIC 7
#define MM_ANISOTROPIC 8

// Regions (GetRgnBox and region selection answers).
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
// Failure is 0, while an empty region answers NULLREGION (1), so a nonzero result does not mean
// that there is any area.
#define RGN_ERROR 0

// Metafiles: only the header the readers look at.
struct ENHMETAHEADER {
  DWORD iType;
  DWORD nSize;
  RECTL rclBounds;
  // The frame is in hundredths of a millimetre, unlike rclBounds, which is in device units. A
  // frame 2540 wide is one inch, or 96 pixels at 96 dpi.
  RECTL rclFrame;
  DWORD dSignature;
  DWORD nVersion;
  DWORD nBytes;
  DWORD nRecords;
  WORD nHandles;
  WORD sReserved;
  DWORD nDescription;
  DWORD offDescription;
  DWORD nPalEntries;
  SIZEL szlDevice;
  SIZEL szlMillimeters;
  DWORD cbPixelFormat;
  DWORD offPixelFormat;
  DWORD bOpenGL;
  SIZEL szlMicrometers;
};
typedef ENHMETAHEADER* LPENHMETAHEADER;
// Headers without szlMicrometers are 100 bytes long, so check nSize before reading the last field
// of a stored metafile.
static_assert(sizeof(ENHMETAHEADER) == 108, "ENHMETAHEADER is 108 bytes");

// Printer device modes are never built by the system; only pointers to them pass.
struct DEVMODEA;

#ifndef ERROR_INVALID_PRINTER_NAME
// The guard keeps an earlier definition from another header instead of redefining the macro.
#define ERROR_INVALID_PRINTER_NAME 1801
#endif
#ifndef ERROR_BUSY
#define ERROR_BUSY 170
#endif
