#!/usr/bin/env python3
"""scripts/check-includes.py run on small trees written for each case: what it must refuse, and a clean
tree it must accept."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-includes.py")

# A tree laid out as the program's: each floor includes only downwards, folders by subject.
CLEAN = {
    "core/format/NotebookFormat.h": '#pragma once\n#include "core/xml/XmlCheck.h"\n#include <QString>\n',
    "core/format/NotebookFormat.cpp": '#include "core/format/NotebookFormat.h"\n',
    "core/xml/XmlCheck.h": "#pragma once\n",
    "core/xml/XmlCheck.cpp": '#include "core/xml/XmlCheck.h"\n',
    "gui/common/WidgetLook.h": '#pragma once\n#include "core/format/NotebookFormat.h"\n',
    "gui/tree/NotebookTreeView.h": '#pragma once\n#include "gui/common/WidgetLook.h"\n',
    "gui/tree/NotebookTreeView.cpp": '#include "gui/tree/NotebookTreeView.h"\n#include "NotebookTreeView.moc"\n',
    "app/MainWindow.h": '#pragma once\n#include "gui/tree/NotebookTreeView.h"\n#include "core/xml/XmlCheck.h"\n',
    "app/main.cpp": '#include "app/MainWindow.h"\n',
    "cli/main.cpp": '#include "core/format/NotebookFormat.h"\n#  include "cli/CliArgs.h"\n',
    "cli/CliArgs.h": "#pragma once\n",
}


def run(tree):
    with tempfile.TemporaryDirectory() as top:
        src = os.path.join(top, "src")
        for path, text in tree.items():
            full = os.path.join(src, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, SCRIPT, src], capture_output=True, text=True)
        return done.returncode, done.stdout, done.stderr


def changed(**files):
    """The clean tree with some files added or rewritten (keys: paths with "__" for "/")."""
    tree = dict(CLEAN)
    for key, text in files.items():
        tree[key.replace("__", "/")] = text
    return tree


class CheckIncludes(unittest.TestCase):
    def test_clean_tree_is_accepted(self):
        code, out, err = run(CLEAN)
        self.assertEqual(code, 0, err)
        self.assertEqual(err, "")
        # Every quoted include was read, the generated one too.
        self.assertIn("12 includes in 11 files", out)

    def test_wrong_way_includes_are_refused(self):
        # (case, files changed, the line the refusal must name, what it must say)
        cases = [
            ("core up to gui", {"core__xml__XmlCheck.cpp": '#include "core/xml/XmlCheck.h"\n#include "gui/tree/NotebookTreeView.h"\n'},
             'core/xml/XmlCheck.cpp:2: "gui/tree/NotebookTreeView.h"', "core may include only core"),
            ("core up to app", {"core__format__NotebookFormat.cpp": '#include "app/MainWindow.h"\n'},
             'core/format/NotebookFormat.cpp:1: "app/MainWindow.h"', "core may include only core"),
            ("gui up to app", {"gui__common__WidgetLook.h": '#pragma once\n#include "app/MainWindow.h"\n'},
             'gui/common/WidgetLook.h:2: "app/MainWindow.h"', "gui may include only core, gui"),
            ("cli on a widget", {"cli__main.cpp": '#include "gui/common/WidgetLook.h"\n'},
             'cli/main.cpp:1: "gui/common/WidgetLook.h"', "cli may include only cli, core"),
            ("app on the command-line program", {"app__main.cpp": '#include "cli/CliArgs.h"\n'},
             'app/main.cpp:1: "cli/CliArgs.h"', "app may include only app, core, gui"),
            ("a name without its folder", {"gui__tree__NotebookTreeView.cpp": '#include "NotebookTreeView.h"\n'},
             'gui/tree/NotebookTreeView.cpp:1: "NotebookTreeView.h"', 'name the file from src/: "gui/tree/NotebookTreeView.h"'),
            ("a climb out of the folder", {"app__main.cpp": '#include "../app/MainWindow.h"\n'},
             'app/main.cpp:1: "../app/MainWindow.h"', 'without ".."'),
            ("a file that is not there", {"app__main.cpp": '#include "core/format/Gone.h"\n'},
             'app/main.cpp:1: "core/format/Gone.h"', "no such file under src/"),
            ("a source outside the floors", {"document__Old.cpp": "int x;\n"},
             "document/Old.cpp", "not on a floor"),
        ]
        for name, files, where, why in cases:
            with self.subTest(name):
                code, out, err = run(changed(**files))
                self.assertEqual(code, 1, out + err)
                refusal = [line for line in err.splitlines() if line.startswith(where)]
                self.assertEqual(len(refusal), 1, err)
                self.assertIn(why, refusal[0])
                # Nothing else in the tree is refused.
                self.assertEqual(len(err.splitlines()), 2, err)

    def test_folders_including_each_other_are_refused(self):
        # Two subject folders of one floor, each including the other.
        code, _, err = run(changed(**{
            "core__xml__XmlCheck.h": '#pragma once\n#include "core/format/NotebookFormat.h"\n'}))
        self.assertEqual(code, 1)
        self.assertIn("core/format and core/xml include each other", err)
        self.assertIn('core/format/NotebookFormat.h:2: "core/xml/XmlCheck.h"', err)
        self.assertIn('core/xml/XmlCheck.h:2: "core/format/NotebookFormat.h"', err)

        # Three folders round a cycle, no pair of them including each other directly.
        code, _, err = run(changed(**{
            "gui__common__WidgetLook.h": '#pragma once\n#include "gui/search/SearchBox.h"\n',
            "gui__search__SearchBox.h": '#pragma once\n#include "gui/tree/NotebookTreeView.h"\n'}))
        self.assertEqual(code, 1)
        self.assertIn("round a cycle gui/common -> gui/search -> gui/tree -> gui/common", err)
        self.assertIn('gui/tree/NotebookTreeView.h:2: "gui/common/WidgetLook.h"', err)

        # Within one folder files include each other freely.
        code, _, err = run(changed(**{"core__xml__XmlCheck.h": '#pragma once\n#include "core/xml/XmlCheck.h"\n'}))
        self.assertEqual(code, 0, err)

    def test_angle_brackets_and_comments_are_not_includes_of_ours(self):
        code, _, err = run(changed(**{
            "core__xml__XmlCheck.cpp": '#include <gui/tree/NotebookTreeView.h>\n// #include "app/MainWindow.h"\n'}))
        self.assertEqual(code, 0, err)

    def test_a_missing_folder_is_a_usage_error(self):
        done = subprocess.run([sys.executable, SCRIPT, "/nonexistent/src"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 2)
        self.assertIn("is not a folder", done.stderr)


if __name__ == "__main__":
    unittest.main()
