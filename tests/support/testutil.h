// Small helpers shared by the tests.
#pragma once
#include <string>

// A fresh empty folder under the build tree for one test's fixtures.
std::string tw__testdir(const std::string& name);

// Whole-file helpers for fixtures made by outside tools (empty text when the file is missing).
std::string tw__readall(const std::string& path);
void tw__writeall(const std::string& path, const std::string& bytes);
// Runs a shell command and gives what it wrote to standard output.
std::string tw__capture(const std::string& cmd);
