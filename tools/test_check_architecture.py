#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Tests of check_architecture.py on a small tree of its own: a page that is true of it passes,
and each kind of falsehood is named."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.realpath(__file__)))
import check_architecture  # noqa: E402

# Every kind of static-storage object, mutable or not, and what the compiler adds around them.
ALPHA = r"""
#include <string>
#include "alpha/A.h"
int counter = 1;
std::string folderName;
const int kLimit = 3;
constexpr int kTable[] = {1, 2, 3};
static const char* const kNames[] = {"a", "b"};
namespace {
int hidden;
}
struct Shape {
  virtual ~Shape() = default;
  virtual int corners() const { return kTable[0]; }
  static int made;
};
int Shape::made = 0;
std::string& Rows() {
  static std::string rows = folderName + "x";
  return rows;
}
int Use() {
  ++hidden;
  Shape s;
  return s.corners() + hidden + kLimit + counter + static_cast<int>(Rows().size()) +
         static_cast<int>(sizeof(kNames));
}
"""

TRUE_PAGE = """
## Layers and folders

| folder | library | what it holds |
|---|---|---|
| `src/alpha/` | `lib_alpha` | the alpha |
| `src/beta/` | `lib_beta` | the beta |

The build makes 2 libraries of `src/`.

## Module state and who writes it

| state | owner | made afresh by |
|---|---|---|
| `counter`, `folderName`, `made` | `src/alpha/A.cpp` | |
| `hidden` | `src/alpha/A.cpp` | |
| `Rows()::rows` | `src/alpha/A.cpp` | |
| `mSize`, a member | `src/beta/B.h` | a new B |
"""


class CheckArchitecture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = cls.folder.name
        cls.src = os.path.join(root, "src")
        cls.build = os.path.join(root, "build")
        for sub in ("src/alpha", "src/beta", "build/architecture"):
            os.makedirs(os.path.join(root, sub))
        cls.write("src/alpha/A.h", "#pragma once\nint Use();\n")
        cls.write("src/alpha/A.cpp", ALPHA)
        cls.write("src/beta/B.h", "#pragma once\nstruct B {\n  int mSize = 0;\n};\n")
        obj = os.path.join(cls.build, "A.cpp.o")
        subprocess.run([os.environ.get("CXX", "c++"), "-std=c++20", "-g", "-gdwarf-4", "-O2", "-c",
                        "-I", cls.src, os.path.join(cls.src, "alpha/A.cpp"), "-o", obj],
                       check=True)
        cls.write("build/architecture/targets.txt",
                  "lib_alpha\tSTATIC_LIBRARY\talpha/A.cpp|alpha/A.h\t%s\n"
                  "lib_beta\tINTERFACE_LIBRARY\tbeta/B.h\t\n" % obj)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    @classmethod
    def write(cls, name, text):
        with open(os.path.join(cls.folder.name, name), "w", encoding="utf-8") as f:
            f.write(text)

    def problems(self, page):
        self.write("page.md", page)
        return check_architecture.check(self.build, os.path.join(self.folder.name, "page.md"),
                                        self.src)

    def test_a_true_page_passes(self):
        self.assertEqual(self.problems(TRUE_PAGE), [])

    def test_each_falsehood_is_named(self):
        cases = [
            ("a folder without its row",
             TRUE_PAGE.replace("| `src/beta/` | `lib_beta` | the beta |\n", ""),
             ["folder table: no row for src/beta/ (the build makes lib_beta of it)"]),
            ("a library left out of its folder's row",
             TRUE_PAGE.replace("`lib_alpha`", "the alpha library"),
             ["folder table: src/alpha/ does not name lib_alpha, which the build makes of it"]),
            ("a folder that is not there",
             TRUE_PAGE.replace("| `src/beta/` |", "| `src/gamma/` |"),
             ["folder table: no row for src/beta/ (the build makes lib_beta of it)",
              "folder table: src/gamma/ is named but not in src/"]),
            ("a wrong count", TRUE_PAGE.replace("2 libraries", "3 libraries"),
             ["count: the page states \"3 libraries\", the code has 2 libraries"]),
            ("a stateful object left out",
             TRUE_PAGE.replace("| `Rows()::rows` | `src/alpha/A.cpp` | |\n", ""),
             ["module-state table: no row names Rows()::rows (in src/alpha/A.cpp)"]),
            ("an object given the wrong owner",
             TRUE_PAGE.replace("| `hidden` | `src/alpha/A.cpp` |", "| `hidden` | `src/beta/B.h` |"),
             ["module-state table: hidden is not found in src/beta/B.h",
              "module-state table: hidden is owned by src/alpha/A.cpp, not src/beta/B.h"]),
            ("a name its owner does not hold",
             TRUE_PAGE.replace("`mSize`, a member", "`mSize`, `mGhost`"),
             ["module-state table: mGhost is not found in src/beta/B.h"]),
        ]
        for what, page, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.problems(page), expected)

    def test_an_include_that_climbs_or_names_no_folder_is_refused(self):
        self.write("src/beta/C.cpp",
                   '#include "../alpha/A.h"\n#include "B.h"\n#include "beta/B.h"\n')
        try:
            self.assertEqual(self.problems(TRUE_PAGE), [
                'src/beta/C.cpp:1: "../alpha/A.h" does not name its folder from src/',
                'src/beta/C.cpp:2: "B.h" does not name its folder from src/'])
        finally:
            os.remove(os.path.join(self.src, "beta/C.cpp"))

    def test_names_are_shortened_as_the_page_writes_them(self):
        for demangled, short in [
            ("modGame::birdCount", "birdCount"),
            ("gdi::(anonymous namespace)::tables()::t", "tables()::t"),
            ("(anonymous namespace)::WatchModalWindows()::watcher", "WatchModalWindows()::watcher"),
            ("audio::(anonymous namespace)::device(int, std::map<int, int>)::state",
             "device()::state"),
            ("Shape::made", "made"),
        ]:
            with self.subTest(demangled):
                self.assertEqual(check_architecture.short_name(demangled), short)


if __name__ == "__main__":
    unittest.main()
