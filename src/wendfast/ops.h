// The op interpreter: fd__op runs one numbered op (100 to 121) on the current context. Each op is
// one entry of the table in optable.cpp; an op whose routine is not there answers error 1100 like
// an unknown code and draws nothing.
#pragma once
#include <cstdint>

typedef void (*fd__opproc)();

inline constexpr int32_t fd__opfirst = 100;
inline constexpr int32_t fd__oplast = 121;

// Runs the op: the mask is checked against the destination first; an unknown or missing op reports
// error 1100 with its code.
void fd__op(int32_t code);
// The routine of an op code, nil when there is none.
fd__opproc fd__oproutine(int32_t code);
