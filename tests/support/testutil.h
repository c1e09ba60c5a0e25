// Small helpers shared by the tests.
#pragma once
#include <string>

// A fresh empty folder under the build tree for one test's fixtures.
std::string tw__testdir(const std::string& name);
