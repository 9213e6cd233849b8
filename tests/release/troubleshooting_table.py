"""Holds the README against the texts that Quillmore.exe writes to its run log, read from the
program's own sources. Quillmore.exe writes nothing but that log, so every string of words in
its sources is a log line or a piece of one. Each must stand in the README: a piece of a line
of trouble (one that ends a run early, refuses the description file, says that a log is not
used, or reports the installer not started or its end unknown) in the first column of the table
"Troubleshooting", any other in that table or in "Reading the run log". A text added to the
code without its place fails here.

    troubleshooting_table.py SOURCE-DIR"""
import os
import re
import sys
import unittest

SOURCE_DIR = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..")
# Quillmore.exe's own sources; platform/ holds only the system's names, tool/ the desk tool.
PROGRAM_FOLDERS = ["app", "log", "description", "detection", "installer", "text"]

# The words by which a piece belongs to a line of trouble...
TROUBLE_WORDS = ["terminated", "cannot", "could not", "failed", "not used"]
# ...and the form of a reason why a log is not used, as log/ words it ("it is a folder").
LOG_REASON = re.compile(r"its? ")
ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "v": "\v", "f": "\f", "0": "\0", "\\": "\\",
           '"': '"', "'": "'", "?": "?"}


def string_literals(code):
    """The narrow string literals of C++ source text, adjacent ones joined as the compiler joins
    them, raw ones included, without comments, preprocessor lines, wide literals and
    static_assert's messages."""
    pieces = []
    joining = False  # the last token was a narrow literal: a next one continues it
    skip_depth = None  # paren depth at which a static_assert's arguments end
    depth = 0
    at = 0
    line_start = True
    while at < len(code):
        c = code[at]
        if c == "\n":
            line_start = True
            at += 1
            continue
        if c in " \t\r\f\v":
            at += 1
            continue
        if line_start and c == "#":
            # A preprocessor line, with its continuations: #include names, #error texts.
            while at < len(code) and (code[at] != "\n" or code[at - 1] == "\\"):
                at += 1
            continue
        line_start = False
        if code.startswith("//", at):
            at = code.find("\n", at) if "\n" in code[at:] else len(code)
            continue
        if code.startswith("/*", at):
            at = code.index("*/", at) + 2
            continue
        prefix = re.match(r'(u8|[LuU])?(R)?"', code[at:])
        if prefix:
            at += len(prefix.group(0))
            if prefix.group(2):
                delimiter = code[at:code.index("(", at)]
                end = code.index(")" + delimiter + '"', at)
                text, at = code[code.index("(", at) + 1:end], end + len(delimiter) + 2
            else:
                text = ""
                while code[at] != '"':
                    if code[at] == "\\":
                        text += ESCAPES.get(code[at + 1], code[at + 1])
                        at += 2
                    else:
                        text += code[at]
                        at += 1
                at += 1
            narrow = not prefix.group(1) and skip_depth is None
            if narrow and joining:
                pieces[-1] += text
            elif narrow:
                pieces.append(text)
            joining = narrow
            continue
        joining = False
        # A character literal, or a number with its digit separators (10'000).
        other = re.match(r"(u8|[LuU])?'(\\.|[^'\\])*'|[0-9]([\w.]|'(?=\w))*", code[at:])
        if other:
            at += other.end()
            continue
        word = re.match(r"[A-Za-z_]\w*", code[at:])
        if word:
            if word.group(0) == "static_assert":
                skip_depth = depth
            at += word.end()
            continue
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if skip_depth is not None and depth == skip_depth:
                skip_depth = None
        at += 1
    return pieces


def program_texts():
    """{piece of a log text: the files it is written in}, for every piece with words."""
    texts = {}
    for folder in PROGRAM_FOLDERS:
        path = os.path.join(SOURCE_DIR, folder)
        for name in sorted(os.listdir(path)):
            if not name.endswith((".cpp", ".h")):
                continue
            with open(os.path.join(path, name), encoding="utf-8") as file:
                for piece in string_literals(file.read()):
                    piece = piece.strip("\n")
                    if re.search(r"[A-Za-z]", piece) and " " in piece:
                        files = texts.setdefault(piece, [])
                        if folder + "/" + name not in files:
                            files.append(folder + "/" + name)
    return texts


def is_trouble(piece, files):
    return (any(word in piece for word in TROUBLE_WORDS) or
            (LOG_REASON.match(piece) is not None and all(f.startswith("log/") for f in files)))


def readme_section(text, title):
    match = re.search(r"^### %s\n(.*?)(?=^##)" % re.escape(title), text, re.M | re.S)
    if match is None:
        raise AssertionError("the README has no section \"%s\"" % title)
    return match.group(1)


def table_lines(section):
    """The texts that the first column of the section's table names, each row's code spans."""
    rows = [line for line in section.splitlines() if line.startswith("| ")][2:]
    return [span for row in rows for span in re.findall(r"`([^`]+)`", row.split(" | ")[0])]


class TroubleshootingTableTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as file:
            readme = file.read()
        cls.table = table_lines(readme_section(readme, "Troubleshooting"))
        cls.reading = readme_section(readme, "Reading the run log")
        cls.texts = program_texts()
        print("%d texts of the run log in the sources, %d of them of trouble; %d lines in the "
              "table" % (len(cls.texts), sum(is_trouble(piece, files) for piece, files in
                                             cls.texts.items()), len(cls.table)))

    def assertNamed(self, missing, what):
        if missing:
            self.fail("%s:\n%s" % (what, "\n".join(
                "  %r in %s" % (piece, ", ".join(self.texts[piece])) for piece in sorted(missing))))

    def in_table(self, piece):
        return any(piece in line for line in self.table)

    def test_the_sources_are_read(self):
        # A change that hides the texts from this reading must not pass as a README in order.
        kinds = {"a run ended early": lambda piece: "terminated" in piece,
                 "a log not used": lambda piece: "not used" in piece,
                 "the installer not started": lambda piece: "could not" in piece,
                 "a reason for a log not used": lambda piece: LOG_REASON.match(piece)}
        for kind, holds in kinds.items():
            self.assertTrue([piece for piece in self.texts if holds(piece)],
                            "no text of %s found in the sources" % kind)

    def test_every_line_of_trouble_has_its_row(self):
        missing = [piece for piece, files in self.texts.items()
                   if is_trouble(piece, files) and not self.in_table(piece)]
        self.assertNamed(missing, "lines of trouble without a row in the README's table "
                         "\"Troubleshooting\"")

    def test_every_other_line_stands_in_the_readme(self):
        missing = [piece for piece, files in self.texts.items() if not is_trouble(piece, files)
                   and not self.in_table(piece) and piece not in self.reading]
        self.assertNamed(missing, "run log texts that neither the README's table "
                         "\"Troubleshooting\" nor its \"Reading the run log\" shows")

    def test_the_reading_finds_what_the_code_holds(self):
        # The reading itself, on the shapes the sources use.
        code = r'''#include "not a text.h"
            // "a comment"
            /* "another comment" */
            WriteLogLine(path, "Exit code " "of installation: " + text);
            Refuse(refusal, "it has ", DecimalText(n), " links");
            CreateFileW(L"wide text", 'x', '"', 10'000);
            static_assert(sizeof(int) == 4, "a message for the compiler");
            line = "Say \"hi\"\n";
            line = R"x(raw "text")x";'''
        self.assertEqual(string_literals(code), ["Exit code of installation: ", "it has ",
                                                 " links", 'Say "hi"\n', 'raw "text"'])


if __name__ == "__main__":
    unittest.main(verbosity=2)
