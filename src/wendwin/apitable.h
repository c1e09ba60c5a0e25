// The Win32 function table: for each function the system knows, the DLL that exports it, the
// exact export name and what its wrapper answers when it cannot be bound. Row numbers are fixed:
// the binder's slots, the wrappers and the binding report's order refer to functions by them.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t win__tablesize = 353;

// Stores one row's three values in the outputs.
void win__apidescribe(int32_t dll, int32_t resultwhenmissing, const char* name, int32_t& outdll,
                      int32_t& outresultwhenmissing, std::string& outname);
// Clears the outputs, then fills them from row `number`; outside 0..352 DLL 0 and an empty name.
// The spare text is never filled.
void win__apientry(int32_t number, int32_t& dll, int32_t& resultwhenmissing, std::string& name,
                   std::string& spare);
// The binder's entry to the table.
void win__apilookup(int32_t number, int32_t& dll, int32_t& resultwhenmissing, std::string& name);

// Kind letter of a row's wrapper ('b' BOOL, 'w' ATOM, 'i' signed, 'u' unsigned, 'p' pointer,
// 'h' handle or result code, 'v' no result), or 0 for a row without a wrapper.
char win__apikind(int32_t number);
