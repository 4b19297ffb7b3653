#!/usr/bin/env python3
"""Every text the program translates has a finished translation in the shipped files.

Extracts the translatable texts of the sources and forms with lupdate, adds the texts passed to
the program's own translate helpers (a function of one `const char*` that returns
`QCoreApplication::translate("Context", text)` or `Class::tr(text)`, called with a literal in its
file), and checks them against resources/translations:
  - every text has a finished zh_CN translation;
  - every text whose source is not English (it holds CJK characters) has a finished en one.
Each missing text is named with its context, its source and where it is used. With --pictures,
the words drawn into the shipped pictures (resources/pictures/*.json, "text") are checked too: a
picture outside a language's own folder ("en/") is shown in every language, so it may hold no
English word (the product's name aside; the code writes such a word, translated, over it), and
one with Chinese words needs its English twin in "en/". The exit status is 1 when anything is
missing.

usage: check_translations.py --lupdate LUPDATE --translations DIR [--pictures DIR] [--work DIR]
                             SOURCE_DIR...
"""
import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

LANGUAGES = ("zh_CN", "en")
SOURCE_SUFFIXES = (".cpp", ".h", ".ui")

# `QString Name(const char* text) { return QCoreApplication::translate("Ctx", text); }` or
# `... { return Class::tr(text); }`
HELPER = re.compile(
    r"QString\s+(?P<name>\w+)\s*\(\s*const\s+char\s*\*\s*(?P<arg>\w+)\s*\)\s*\{\s*return\s+"
    r"(?:QCoreApplication::translate\(\s*\"(?P<context>\w+)\"\s*,\s*(?P=arg)\s*\)"
    r"|(?P<klass>\w+)::tr\(\s*(?P=arg)\s*\))\s*;\s*\}")
# Letters of the CJK scripts and their punctuation and full-width forms.
NOT_ENGLISH = re.compile("[\u2e80-\u9fff\uac00-\ud7af\uf900-\ufaff\uff00-\uffef]")
STRING = r"\"(?:[^\"\\\n]|\\.)*\""
ESCAPES = {"n": "\n", "t": "\t", "\\": "\\", "\"": "\"", "'": "'", "r": "\r"}


def unescape(literals):
    """The text of adjacent C++ string literals."""
    text = ""
    for lit in re.findall(STRING, literals):
        text += re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), m.group(1)), lit[1:-1])
    return text


def source_files(dirs):
    for top in dirs:
        for root, _, files in os.walk(top):
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.join(root, name)


def helper_messages(dirs):
    """(context, source, comment, where) of the texts given to the files' own helpers."""
    found = []
    for path in source_files(dirs):
        if path.endswith(".ui"):
            continue
        with open(path, encoding="utf-8") as f:
            code = f.read()
        for helper in HELPER.finditer(code):
            context = helper.group("context") or helper.group("klass")
            call = re.compile(r"(?<![\w:.>])" + re.escape(helper.group("name")) +
                              r"\(\s*((?:" + STRING + r"\s*)+)\)")
            for m in call.finditer(code):
                line = code.count("\n", 0, m.start()) + 1
                found.append((context, unescape(m.group(1)), "", "%s:%d" % (path, line)))
    return found


def read_ts(path):
    """(context, source, comment) -> (translation, finished, where) of one .ts file."""
    messages = {}
    for context in ET.parse(path).getroot().iter("context"):
        name = context.findtext("name") or ""
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            comment = message.findtext("comment") or ""
            tr = message.find("translation")
            numerus = message.get("numerus") == "yes"
            if tr is None:
                text, kind = "", "unfinished"
            else:
                kind = tr.get("type") or ""
                forms = [f.text or "" for f in tr.iter("numerusform")] if numerus else [tr.text or ""]
                text = "" if not all(forms) else forms[0]
            where = ""
            location = message.find("location")
            if location is not None:
                where = "%s:%s" % (os.path.relpath(os.path.join(os.path.dirname(path), location.get("filename"))),
                                   location.get("line"))
            messages[(name, source, comment)] = (text, kind == "" and text != "", where)
    return messages


def extracted_messages(lupdate, dirs, work):
    ts = os.path.join(work, "extracted.ts")
    if os.path.exists(ts):
        os.remove(ts)
    result = subprocess.run([lupdate, "-silent", "-no-obsolete", "-locations", "absolute",
                             "-extensions", "cpp,h,ui", *dirs, "-ts", ts],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0 or not os.path.exists(ts):
        sys.exit("lupdate failed:\n" + result.stdout)
    return [(c, s, m, where) for (c, s, m), (_, _, where) in read_ts(ts).items()]


def shipped(translations, language):
    merged = {}
    for name in sorted(os.listdir(translations)):
        if name.endswith("_%s.ts" % language):
            for key, value in read_ts(os.path.join(translations, name)).items():
                if key not in merged or value[1]:
                    merged[key] = value
    return merged


def finished(table, context, source, comment):
    # A translator looks the text up with its comment first, then without one.
    for key in ((context, source, comment), (context, source, "")):
        if key in table and table[key][1]:
            return True
    return False


PRODUCT_NAME = "VeskPro"  # the same in every language


def picture_words(pictures):
    """What is missing of the words drawn into the pictures of the tables in the folder."""
    entries = []
    for table in sorted(glob.glob(os.path.join(pictures, "*.json"))):
        with open(table, encoding="utf-8") as f:
            entries += [(os.path.basename(table), e) for e in json.load(f) if isinstance(e, dict) and "path" in e]
    paths = {e["path"] for _, e in entries}
    missing = []
    for table, entry in entries:
        text, path = entry.get("text", ""), entry["path"]
        if not text.strip() or text == PRODUCT_NAME or "/en/" in "/" + path:
            continue
        if not NOT_ENGLISH.search(text):
            missing.append("%s: the picture %s shows the English word \"%s\" in every language; draw the "
                           "badge alone and write its word, translated, in the code" % (table, path, text))
        else:
            folder, name = os.path.split(path)
            if os.path.join(folder, "en", name) not in paths:
                missing.append("%s: the picture %s shows \"%s\" and has no English twin %s"
                               % (table, path, text, os.path.join(folder, "en", name)))
    return missing


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lupdate", required=True)
    parser.add_argument("--translations", required=True)
    parser.add_argument("--pictures")
    parser.add_argument("--work")
    parser.add_argument("sources", nargs="+")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as scratch:
        work = args.work or scratch
        messages = extracted_messages(args.lupdate, args.sources, work) + helper_messages(args.sources)
    tables = {lang: shipped(args.translations, lang) for lang in LANGUAGES}
    missing, seen = [], set()
    for context, source, comment, where in messages:
        if (context, source, comment) in seen or not source.strip():
            continue
        seen.add((context, source, comment))
        languages = ["zh_CN"] + (["en"] if NOT_ENGLISH.search(source) else [])
        for lang in languages:
            if not finished(tables[lang], context, source, comment):
                missing.append("%s: no finished %s translation: context %s, text \"%s\"" %
                               (where, lang, context, source.replace("\n", "\\n")))
    print("%d texts checked in %d contexts" % (len(seen), len({k[0] for k in seen})))
    if args.pictures:
        missing += picture_words(args.pictures)
    for line in missing:
        print(line)
    if missing:
        print("%d translations missing" % len(missing))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
