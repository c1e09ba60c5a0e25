/*
 * Small helpers that pick one of two values by a flag, combine flags, or swap two integers; the
 * value for a clear flag comes first.
 */
#include "wendroot/choice.h"

int32_t num__pick(int32_t iffalse, int32_t iftrue, bool flag) { return flag ? iftrue : iffalse; }
int32_t num__pickalt(int32_t iffalse, int32_t iftrue, bool flag) { return flag ? iftrue : iffalse; }
double num__pickfloat(double iffalse, double iftrue, bool flag) { return flag ? iftrue : iffalse; }

std::string txt__pick(const std::string& iffalse, const std::string& iftrue, bool flag) {
  try {
    // Copying the chosen string can run out of memory; the caller then gets an empty string
    // instead of an exception.
    return flag ? iftrue : iffalse;
  } catch (...) {
    return {};
  }
}

std::string txt__yesno(bool flag) { return flag ? "Yes" : "No"; }

bool num__and(bool a, bool b) { return a && b; }
bool num__or(bool a, bool b) { return a || b; }
bool num__all4(bool a, bool b, bool c, bool d) { return a && b && c && d; }
bool num__any3(bool a, bool b, bool c) { return a || b || c; }

void num__swap(int32_t& a, int32_t& b) {
  const int32_t t = a;
  a = b;
  b = t;
}
