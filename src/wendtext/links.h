// Opening an address found in document text. Only http, https and mailto addresses without control
// bytes, blanks, quotes or backslashes go out, each as one argument to the desktop's opener;
// anything else is refused.
#pragma once
#include <string>

// True when the address is one the engine may hand out.
bool doc__safeaddress(const std::string& address);
// Hands a safe address to the shell's opener; false when refused.
bool doc__openaddress(const std::string& address);
