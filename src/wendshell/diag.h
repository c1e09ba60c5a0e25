// The diagnostics report: 130 rows of four columns built from the usage counters and facts about
// the run (up time, version, scaling, bound Win32 functions, memory, rates).
#pragma once
#include <cstdint>
#include <string>

// The value with "," between groups of three digits; empty when negative.
std::string track__counttext(int64_t value);
// GDI objects of the process; -1 when the function cannot be bound.
int32_t app__guiresources();
void track__fillrow(const std::string& col1, const std::string& col2, const std::string& col3,
                    bool heading, const std::string& col4, int32_t row, bool numbered, bool& outheading,
                    std::string& out4, std::string& out3, std::string& out2, std::string& out1);
// Shorthand forms: two columns with a heading flag; two columns; the row's own name and one value.
void track__fillrowtext(const std::string& col1, const std::string& col2, bool heading, int32_t row, bool numbered,
                        bool& outheading, std::string& out4, std::string& out3, std::string& out2,
                        std::string& out1);
void track__fillrowpair(const std::string& col1, const std::string& col2, int32_t row, bool numbered,
                        bool& outheading, std::string& out4, std::string& out3, std::string& out2,
                        std::string& out1);
void track__fillrowvalue(const std::string& value, int32_t row, bool numbered, bool& outheading, std::string& out4,
                         std::string& out3, std::string& out2, std::string& out1);
// Builds one report row (row clamped to 0..129); true when built. Column layout
// "L200;R150;R150;R150;".
bool track__reportrow(int32_t row, bool numbered, int32_t& rowcount, bool& heading, std::string& col4,
                      std::string& col3, std::string& col2, std::string& col1);
