// Code pages: single characters and whole texts between Windows-1252, Unicode code points, UTF-8
// and a 7-bit approximation, and the UTF-8 byte-order mark. Free routines without state, callable
// from any thread.
//
// "?" (63) replaces what a direction cannot carry. The five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) make every single-character routine answer false; the buffer
// routines drop them. The UTF-8 reader is lenient on purpose: a byte that does not start a sequence
// it can complete stands for itself (0x80..0xFF), so Windows-1252 text read as UTF-8 comes through
// unchanged. Code points U+0080..U+009F map straight to the bytes 0x80..0x9F.
#pragma once
#include <cstdint>
#include <string>

#include "wendroot/str8.h"

// ---- Single characters (each out value is first set to 63) -----------------------------------
// 0..127 and 160..255 as they are, 128..159 by the code page; false (63) for the undefined bytes and
// for values outside 0..255.
bool cp__cp1252tounicode(int32_t byte, int32_t& code);
int32_t cp__cp1252tounicode1(int32_t byte);
// A code point to its byte: false (63) for 129, 141, 143, 144 and 157; "?" (true) for a character
// the code page lacks, which the flag variant reports as replaced (preset false).
bool cp__tocp1252(int32_t code, uint8_t& byte);
bool cp__tocp1252flag(int32_t code, uint8_t& byte, bool& replaced);
// Below 128: the code, true; else 63, false.
bool cp__asciionly(int32_t code, uint8_t& out);
// The 7-bit approximation of a Windows-1252 byte or a code point (one table holds both kinds of
// key); approximated (preset false) is set for every true answer of a code outside 0..127.
bool cp__toascii(int32_t code, uint8_t& out);
bool cp__toasciiflag(int32_t code, uint8_t& out, bool& approximated);

// ---- UTF-8 of one character ------------------------------------------------------------------
// Sequence length by lead byte: 4 from 0xF0, 3 from 0xE0, 2 from 0xC0, else 1.
int32_t cp__utf8len(uint8_t lead);
// Decodes the sequence at the 0-based position and moves past it; bytes past the end read as 0.
// Always true for a position inside the buffer (false outside it or without a byte string).
bool cp__utf8decode(tstrvar buffer, int64_t& pos, int32_t& code);
// Appends the UTF-8 bytes of a code point 0..0x10FFFF (surrogates included); other values append
// nothing. False only when an append fails.
bool cp__utf8encode(tstrvar buffer, int32_t code);
bool cp__utf8encodetext(std::string& text, int32_t code);

// ---- Byte-order mark -------------------------------------------------------------------------
bool cp__hasbom(tstrvar buffer);
// pos := 3 with a mark, else 0; answers whether it was there.
bool cp__skipbom(tstrvar buffer, int64_t& pos);
bool cp__addbom(tstrvar buffer);
bool cp__addbomtext(std::string& text);

// ---- Whole texts -------------------------------------------------------------------------------
// Source and target must hold byte strings and differ; the target is replaced. A leading mark in a
// UTF-8 source is skipped. count := characters replaced by "?" (saturating); undefined bytes are
// dropped.
bool cp__utf8tocp1252(tstrvar source, tstrvar target, int32_t& count);
bool cp__utf8tocp1252text(const std::string& text, std::string& out, int32_t& count);
bool cp__utf8tocp1252text2(const std::string& text, std::string& out);
// Windows-1252 to UTF-8, with a leading mark when asked (never for an empty source); the undefined
// bytes are dropped.
bool cp__cp1252toutf8x(tstrvar source, tstrvar target, bool bom);
bool cp__cp1252toutf8(tstrvar source, tstrvar target);
// The text forms: false for an empty text (the output emptied). Here the undefined bytes become "?"
// whatever the length of the text.
bool cp__cp1252toutf8textx(const std::string& text, std::string& out, bool bom);
bool cp__cp1252toutf8text(const std::string& text, std::string& out);
bool cp__cp1252toutf8textbom(const std::string& text, bool bom, std::string& out);
// UTF-8 to the 7-bit approximation; count := characters approximated.
bool cp__utf8toascii(tstrvar source, tstrvar target, int32_t& count);
bool cp__utf8toasciitext(const std::string& text, std::string& out, int32_t& count);
bool cp__utf8toasciitext2(const std::string& text, std::string& out);
