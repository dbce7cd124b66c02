#!/usr/bin/env python3
"""Checks a Qt translation file (.ts) that lupdate has just brought up to date with the sources.

Reports, naming context and text:
  - texts the sources have that the committed file lacked (with --original: the file as committed),
  - texts without a finished translation (unfinished or empty),
  - translations that drop or add a place holder (%1 ... %99, %n) or lose the accelerator (&x) of
    their source: the first would show a raw "%2" or lose a value, the second a menu key.
Texts lupdate marks vanished or obsolete are no longer in the sources and are not checked.

Exit status 0 when all is well, 1 otherwise (0 with --summary, which only prints the counts).
"""
import argparse
import re
import sys
import xml.etree.ElementTree as ET

PLACEHOLDER = re.compile(r"%(\d{1,2}|n)")
# An accelerator: "&" before a character that is not "&", a blank or the start of an entity.
ACCELERATOR = re.compile(r"&(?!&|\s|#?\w+;)")


def text_of(element):
    return "" if element is None or element.text is None else element.text


def messages(path):
    """(context, source, comment, translation forms, state) for every live message."""
    root = ET.parse(path).getroot()
    for context in root.iter("context"):
        name = text_of(context.find("name"))
        for message in context.iter("message"):
            translation = message.find("translation")
            state = "" if translation is None else translation.get("type", "")
            if state in ("vanished", "obsolete"):
                continue
            if message.get("numerus") == "yes" and translation is not None:
                forms = [text_of(f) for f in translation.iter("numerusform")]
            else:
                forms = [text_of(translation)]
            yield name, text_of(message.find("source")), text_of(message.find("comment")), forms, state


def placeholders(text, numerus):
    found = set(PLACEHOLDER.findall(text))
    if numerus:
        # A numerus form may leave the count out ("eine Datei" for one file).
        found.discard("n")
    return found


def describe(context, source):
    shown = source if len(source) <= 90 else source[:87] + "..."
    return "%s: %r" % (context, shown)


def check(path, original=None):
    problems = []
    counts = {"texts": 0, "unfinished": 0, "missing": 0}
    known = None
    if original:
        known = {(c, s, m) for c, s, m, _, _ in messages(original)}
    for context, source, comment, forms, state in messages(path):
        counts["texts"] += 1
        where = describe(context, source)
        if known is not None and (context, source, comment) not in known:
            counts["missing"] += 1
            problems.append("not in the file: " + where)
            continue
        if state == "unfinished" or not forms or any(not f.strip() for f in forms):
            counts["unfinished"] += 1
            problems.append("no finished translation: " + where)
            continue
        numerus = len(forms) > 1
        wanted = placeholders(source, numerus)
        for form in forms:
            if placeholders(form, numerus) != wanted:
                problems.append("place holders differ (%s in the source, %s in %r): %s"
                                % (sorted(wanted), sorted(placeholders(form, numerus)), form, where))
            if len(ACCELERATOR.findall(source)) != len(ACCELERATOR.findall(form)):
                problems.append("accelerator lost or added in %r: %s" % (form, where))
    return counts, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("ts", help="the .ts file lupdate has brought up to date")
    parser.add_argument("--original", help="the file as committed, before lupdate ran over it")
    parser.add_argument("--name", help="the name to report the file under")
    parser.add_argument("--summary", action="store_true", help="print the counts only, never fail")
    args = parser.parse_args()
    name = args.name or args.ts
    counts, problems = check(args.ts, args.original)
    if args.summary:
        print("%s: %d texts, %d without a finished translation" % (name, counts["texts"], counts["unfinished"]))
        return 0
    for problem in problems:
        print("%s: %s" % (name, problem))
    if problems:
        print("%s: %d problem(s) in %d texts; run scripts/translations.sh and translate the texts named above"
              % (name, len(problems), counts["texts"]))
        return 1
    print("%s: all %d texts translated" % (name, counts["texts"]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
