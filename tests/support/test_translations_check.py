#!/usr/bin/env python3
"""Runs scripts/translations.sh (update and --check) with the real lupdate on small source trees in
a temporary folder: the check must name what it finds and the update must bring a file in line."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "scripts")

SOURCE = """#include <QObject>
class Panel : public QObject
{
    Q_OBJECT
public:
    void texts()
    {
        tr("Spindle");
        tr("Feed %1 of %2").arg(1).arg(2);
        tr("&Open");
    }
};
"""

TS_HEAD = '<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n<TS version="2.1" language="de_DE">\n'


def ts(messages, context="Panel"):
    body = "".join("<message><source>%s</source>%s</message>\n" % (source, translation)
                   for source, translation in messages)
    return TS_HEAD + "<context><name>%s</name>\n%s</context>\n</TS>\n" % (context, body)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def done(text):
    return "<translation>%s</translation>" % text


COMPLETE = [("Spindle", done("Spindel")), ("Feed %1 of %2", done("Vorschub %1 von %2")),
            ("&amp;Open", done("&amp;Öffnen"))]


class TranslationsCheck(unittest.TestCase):
    def tree(self, sources, translation):
        root = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, root, True)
        shutil.copytree(SCRIPTS, os.path.join(root, "scripts"))
        for path, text in sources.items():
            full = os.path.join(root, "src", path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as out:
                out.write(text)
        os.makedirs(os.path.join(root, "translations"))
        self.ts = os.path.join(root, "translations", "Kestrin_de.ts")
        with open(self.ts, "w", encoding="utf-8") as out:
            out.write(translation)
        return root

    def run_script(self, root, *args):
        result = subprocess.run(["bash", os.path.join(root, "scripts", "translations.sh"), *args],
                                capture_output=True, text=True, timeout=120)
        return result.returncode, result.stdout + result.stderr

    def test_a_complete_file_passes_and_is_left_as_it_was(self):
        root = self.tree({"panel/panel.cpp": SOURCE}, ts(COMPLETE))
        before = read(self.ts)
        code, out = self.run_script(root, "--check")
        self.assertEqual(code, 0, out)
        self.assertIn("all 3 texts translated", out)
        self.assertEqual(read(self.ts), before)

    def test_faults_are_named(self):
        cases = [
            # (what is wrong, sources, file, what the report must name)
            ("a new text in the sources", {"panel/panel.cpp": SOURCE.replace('tr("Spindle");',
                                                                             'tr("Spindle"); tr("Rapid");')},
             ts(COMPLETE), "not in the file: Panel: 'Rapid'"),
            ("an unfinished translation", {"panel/panel.cpp": SOURCE},
             ts([("Spindle", '<translation type="unfinished">Spindel</translation>')] + COMPLETE[1:]),
             "no finished translation: Panel: 'Spindle'"),
            ("an empty translation", {"panel/panel.cpp": SOURCE},
             ts([("Spindle", done(""))] + COMPLETE[1:]), "no finished translation: Panel: 'Spindle'"),
            ("a lost place holder", {"panel/panel.cpp": SOURCE},
             ts([COMPLETE[0], ("Feed %1 of %2", done("Vorschub %1")), COMPLETE[2]]), "place holders differ"),
            ("a lost accelerator", {"panel/panel.cpp": SOURCE},
             ts(COMPLETE[:2] + [("&amp;Open", done("Öffnen"))]), "accelerator lost or added"),
            ("a text in the wrong context", {"panel/panel.cpp": SOURCE}, ts(COMPLETE, context="Other"),
             "not in the file: Panel: 'Spindle'"),
            ("tr() in a class without a context of its own",
             {"panel/panel.cpp": SOURCE, "panel/plain.cpp": "#include <QWidget>\nclass Plain : public QWidget\n"
                                                            "{\npublic:\n    void f() { tr(\"Spindle\"); }\n};\n"},
             ts(COMPLETE), "without a translation context of its own"),
        ]
        for what, sources, translation, named in cases:
            with self.subTest(what):
                root = self.tree(sources, translation)
                code, out = self.run_script(root, "--check")
                self.assertNotEqual(code, 0, out)
                self.assertIn(named, out)

    def test_the_update_adds_new_texts_unfinished_and_drops_gone_ones(self):
        sources = {"panel/panel.cpp": SOURCE.replace('tr("Spindle");', 'tr("Coolant");'),
                   # The uploader keeps translations of its own.
                   "uploader/window.cpp": SOURCE.replace("Panel", "Uploader").replace("Spindle", "Firmware")}
        root = self.tree(sources, ts(COMPLETE))
        code, out = self.run_script(root)
        self.assertEqual(code, 0, out)
        text = read(self.ts)
        self.assertIn("<source>Coolant</source>", text)
        self.assertIn('type="unfinished"', text)
        self.assertNotIn("<source>Spindle</source>", text)
        self.assertNotIn("Firmware", text)
        self.assertIn("Vorschub %1 von %2", text)
        # No source locations: moving code does not change the file.
        self.assertNotIn("<location", text)
        code, out = self.run_script(root, "--check")
        self.assertNotEqual(code, 0)
        self.assertIn("no finished translation: Panel: 'Coolant'", out)


if __name__ == "__main__":
    unittest.main()
