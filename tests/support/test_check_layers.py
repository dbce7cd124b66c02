#!/usr/bin/env python3
"""Runs scripts/check-layers.py on small source trees in a temporary folder."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "scripts", "check-layers.py")

DOC = """# map

## Layer order

1. `low`: the bottom.
2. `mid`: uses `low`.
3. `top`: uses everything.
4. `screen`: UI.

## Next section

1. `ignored`: not an area.
"""


class CheckLayers(unittest.TestCase):
    def tree(self, files, allow=None):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root, True)
        os.makedirs(os.path.join(root, "docs"))
        os.makedirs(os.path.join(root, "scripts"))
        with open(os.path.join(root, "docs", "architecture.md"), "w") as doc:
            doc.write(DOC)
        for path, text in files.items():
            full = os.path.join(root, "src", path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as source:
                source.write(text)
        for area in ("low", "mid", "top", "screen"):
            os.makedirs(os.path.join(root, "src", area), exist_ok=True)
        if allow is not None:
            with open(os.path.join(root, "scripts", "layers-allow.txt"), "w") as out:
                out.write(allow)
        return root

    def run_check(self, root, *extra):
        result = subprocess.run([sys.executable, CHECK, "--root", root, *extra],
                                capture_output=True, text=True, timeout=60)
        return result.returncode, result.stdout + result.stderr

    def test_downward_and_own_area_includes_pass(self):
        root = self.tree({
            "mid/a.cpp": '#include "low/x.h"\n#include "mid/b.h"\n#include <vector>\n#include "local.h"\n',
            "top/t.h": '#include "mid/a.h"\n  #  include "low/x.h"\n',
            "screen/w.cpp": '#include "top/t.h"\n',
            "low/ui/dialog.cpp": '#include "top/t.h"\n',
        })
        code, out = self.run_check(root)
        self.assertEqual(code, 0, out)

    def test_upward_include_names_file_and_line(self):
        root = self.tree({"low/x.cpp": '// first\n#include "low/y.h"\n#include "top/t.h"\n'})
        code, out = self.run_check(root)
        self.assertEqual(code, 1)
        self.assertIn('src/low/x.cpp:3: #include "top/t.h"', out)

    def test_machine_side_may_not_include_a_ui_folder(self):
        root = self.tree({"mid/a.cpp": '#include "low/ui/dialog.h"\n'})
        code, out = self.run_check(root)
        self.assertEqual(code, 1)
        self.assertIn("src/mid/a.cpp:1", out)

    def test_area_missing_from_the_order_fails(self):
        root = self.tree({"ignored/n.cpp": '#include "low/x.h"\n', "low/x.cpp": '#include "ignored/n.h"\n'})
        code, out = self.run_check(root)
        self.assertEqual(code, 1)
        self.assertIn("'ignored' is not in the layer order", out)
        self.assertIn("src/low/x.cpp:1", out)
        self.assertIn("src/ignored/n.cpp:1", out)

    def test_areas_of_the_ui_storey_may_include_each_other_but_not_round_in_a_cycle(self):
        acyclic = {
            "screen/proxy.h": '#include "low/ui/pin.h"\n',
            "low/ui/pin.cpp": '#include "mid/ui/lamp.h"\n#include "low/ui/pin.h"\n',
        }
        code, out = self.run_check(self.tree(acyclic))
        self.assertEqual(code, 0, out)

        two = dict(acyclic, **{"low/ui/pin.cpp": '#include "low/x.h"\n#include "screen/lamp.h"\n'})
        code, out = self.run_check(self.tree(two))
        self.assertEqual(code, 1, out)
        self.assertIn("include cycle between areas of one storey: low/ui -> screen -> low/ui", out)
        self.assertIn('src/low/ui/pin.cpp:2: #include "screen/lamp.h"', out)
        self.assertIn('src/screen/proxy.h:1: #include "low/ui/pin.h"', out)

        # Three areas round, beside an area only included: one cycle, through the three.
        three = {
            "screen/a.h": '#include "low/ui/b.h"\n#include "top/ui/d.h"\n',
            "low/ui/b.cpp": '#include "mid/ui/c.h"\n',
            "mid/ui/c.cpp": '#include "screen/a.h"\n',
        }
        code, out = self.run_check(self.tree(three))
        self.assertEqual(code, 1, out)
        self.assertIn("include cycle between areas of one storey: low/ui -> mid/ui -> screen -> low/ui", out)
        self.assertEqual(out.count("include cycle"), 1, out)
        self.assertNotIn("top/ui", out)

    def test_allow_list_covers_listed_includes_and_fails_on_stale_lines(self):
        files = {"low/x.cpp": '#include "top/t.h"\n'}
        code, out = self.run_check(self.tree(files, "# comment\nsrc/low/x.cpp  top/t.h\n"))
        self.assertEqual(code, 0, out)
        code, out = self.run_check(self.tree(files, "src/low/x.cpp top/t.h\nsrc/low/gone.cpp top/t.h\n"))
        self.assertEqual(code, 1)
        self.assertIn("'src/low/gone.cpp top/t.h' no longer occurs", out)

    def test_generate_writes_a_list_the_check_accepts(self):
        root = self.tree({"low/x.cpp": '#include "top/t.h"\n#include "mid/m.h"\n', "mid/m.cpp": '#include "top/t.h"\n'})
        self.assertEqual(self.run_check(root)[0], 1)
        code, _ = self.run_check(root, "--generate")
        self.assertEqual(code, 0)
        with open(os.path.join(root, "scripts", "layers-allow.txt")) as allow:
            lines = [l.strip() for l in allow if l.strip() and not l.startswith("#")]
        self.assertEqual(lines, ["src/low/x.cpp mid/m.h", "src/low/x.cpp top/t.h", "src/mid/m.cpp top/t.h"])
        code, out = self.run_check(root)
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
