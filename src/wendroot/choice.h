// Flag and choice routines: one-line picks used in place of inline conditionals.
// Both candidates are evaluated by the caller before the choice, so both must be safe to compute.
#pragma once
#include <cstdint>
#include <string>

// iftrue when the flag is set, else iffalse.
int32_t num__pick(int32_t iffalse, int32_t iftrue, bool flag);
int32_t num__pickalt(int32_t iffalse, int32_t iftrue, bool flag);
double num__pickfloat(double iffalse, double iftrue, bool flag);
std::string txt__pick(const std::string& iffalse, const std::string& iftrue, bool flag);

// "Yes" when set, else "No".
std::string txt__yesno(bool flag);

// Flag combinations.
bool num__and(bool a, bool b);
bool num__or(bool a, bool b);
bool num__all4(bool a, bool b, bool c, bool d);
bool num__any3(bool a, bool b, bool c);

// Exchanges the two values.
void num__swap(int32_t& a, int32_t& b);
