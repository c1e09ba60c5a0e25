// Conversions between the clipboard's formats and what other programs exchange on X11: text in
// Windows-1252 with CRLF line ends against UTF-8 (or Latin-1) with LF, the HTML clipboard
// fragment against plain HTML, device-independent bitmaps against BMP and PNG files.
#pragma once
#include <cstdint>
#include <string>

// Text block (1252 bytes, cut at the first zero byte or the block's end) to UTF-8 / Latin-1
// with LF line ends. Latin-1 has no place for some 1252 characters: they become '?'.
std::string clipconv__texttoutf8(const std::string& block);
std::string clipconv__texttolatin1(const std::string& block);
// UTF-8 (invalid bytes read as Latin-1) or Latin-1 text to a text block: 1252 bytes with CRLF
// line ends and one zero byte at the end; characters 1252 lacks become '?'. In UTF-8 text, a line
// that is the absolute Linux path or the file:// address of an existing file becomes that file's
// Windows path, each name as its folder lists it.
std::string clipconv__utf8totext(const std::string& utf8);
std::string clipconv__latin1totext(const std::string& latin1);

// The HTML clipboard fragment (a header of offsets, then UTF-8 HTML) to the HTML it carries,
// and plain HTML (UTF-8, or UTF-16 with a byte-order mark) to a fragment with its header.
bool clipconv__htmlstrip(const std::string& fragment, std::string& html);
std::string clipconv__htmlwrap(const std::string& html);

// Data up to the first zero byte (text formats carry one at the end).
std::string clipconv__cutatzero(const std::string& block);

// A DIB (info header, masks, palette and rows, no file header) as a BMP file, and back.
bool clipconv__dibtobmp(const std::string& dib, std::string& bmp);
bool clipconv__bmptodib(const std::string& bmp, std::string& dib);
// A 24- or 32-bit DIB (BI_RGB or BI_BITFIELDS, rows either way up) as a PNG file; 32-bit with an
// alpha mask keeps its alpha unless every alpha is 0 (then opaque). At most 16,384 pixels a side.
bool clipconv__dibtopng(const std::string& dib, std::string& png);
