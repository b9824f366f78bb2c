#!/usr/bin/env python3
"""The layer check over small trees: what it must refuse and what it lets by."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import check_layers  # noqa: E402

BASE = {
    "low/README.md": "# low\n\nMay depend on: no folder of ours; zlib. Nothing else.\n",
    "low/Low.h": "#pragma once\n#include <string>\n",
    "mid/README.md": "# mid\n\nSome text.\nMay depend on: low;\nlibcurl. The top\nfolder is not named here.\n",
    "mid/Mid.cpp": '#include "mid/Mid.h"\n#include "low/Low.h"\n',
    "mid/Mid.h": "#pragma once\n",
    "mid/CMakeLists.txt": "qx_core_library(qx_mid SOURCES a.cpp DEPS qx_low CURL::libcurl)\n",
    "top/README.md": "# top\n\nMay depend on: mid, low.\n",
    "top/Top.cpp": '#include "mid/Mid.h"\n#include <low/Low.h>\n',
    "top/CMakeLists.txt": "target_link_libraries(qx_top PUBLIC qx_core)\n",
    "tests/README.md": "# tests\n\nMay depend on: any\nfolder.\n",
    "tests/deep/x_test.cpp": '#include "top/Top.h"\n',
    "CMakeLists.txt": 'target_link_libraries(qx_core INTERFACE "$<LINK_GROUP:RESCAN,qx_mid,qx_low>")\n',
    "res/README.md": "# res\n\nPictures.\n",
    "build/dev/gen.cpp": '#include "top/Top.h"\n',
}


class CheckLayersTest(unittest.TestCase):
    def tree(self, changes):
        files = dict(BASE)
        files.update(changes)
        root = tempfile.mkdtemp(prefix="qx_layers_")
        self.addCleanup(lambda: __import__("shutil").rmtree(root))
        for rel, text in files.items():
            if text is None:
                continue
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        return root

    def test_tree_in_order_passes_with_its_layers(self):
        root = self.tree({})
        self.assertEqual(check_layers.check(root), [])
        rules, _ = check_layers.read_rules(root)
        self.assertEqual(check_layers.layer_order(rules), ["low", "mid", "top"])

    def test_breaches_are_reported_where_they_are(self):
        cases = [
            ("include upwards",
             {"low/Low.cpp": '#include "low/Low.h"\n\n#include "mid/Mid.h"\n'},
             ["low/Low.cpp:3: includes mid/, which low/ may not depend on"]),
            ("include in angle brackets, in a subfolder",
             {"mid/sub/Deep.h": "#pragma once\n# include <top/Top.h>\n"},
             ["mid/sub/Deep.h:2: includes top/, which mid/ may not depend on"]),
            ("library linked upwards",
             {"mid/CMakeLists.txt": "qx_core_library(qx_mid SOURCES a.cpp DEPS qx_low qx_top)\n"},
             ["mid/CMakeLists.txt:1: links qx_top (top), which mid/ may not depend on"]),
            ("the core group holds a folder above",
             {"low/CMakeLists.txt": "target_link_libraries(qx_low PUBLIC\n  qx_core)\n"},
             ["low/CMakeLists.txt:1: links qx_core (mid), which low/ may not depend on"]),
            ("code folder without rules",
             {"extra/Extra.h": "#pragma once\n"},
             ['extra/README.md: no "May depend on" line']),
            ("rules that go round",
             {"low/README.md": "May depend on: top.\n"},
             ["the README rules go round: low -> top -> low"]),
        ]
        for name, changes, expected in cases:
            with self.subTest(name):
                self.assertEqual(check_layers.check(self.tree(changes)), expected)

    def test_rules_end_with_their_sentence(self):
        # "top" after the sentence's end grants nothing.
        root = self.tree({"low/README.md": "May depend on: zlib. The top and mid folders use it.\n",
                          "low/Low.cpp": '#include "top/Top.h"\n'})
        self.assertEqual(check_layers.check(root),
                         ["low/Low.cpp:1: includes top/, which low/ may not depend on"])

    def test_main_exit_status(self):
        self.assertEqual(check_layers.main(["x", self.tree({})]), 0)
        self.assertEqual(check_layers.main(["x", self.tree({"low/Low.cpp": '#include "top/T.h"\n'})]), 1)


if __name__ == "__main__":
    unittest.main()
