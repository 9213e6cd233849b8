"""Runs started at once under Wine, all writing one run log but naming it in different ways:
TEMP spelt with forward slashes, "\\?\", "." and ".." components, a trailing backslash, and
other letter cases, ASCII and not. They must take turns all the same."""
import os
import unittest

from harness import windows_path
from test_concurrent_runs import SharedLogTestCase

RUNS = 48


class ConcurrentSpellingsTest(SharedLogTestCase):

    def test_runs_naming_one_log_in_different_spellings_keep_every_line_whole(self):
        def spellings_of(temp):
            name = os.path.basename(temp)
            other_case = name.upper().replace("\u0416", "\u0436")
            root = windows_path(self.sandbox.root)
            plain = windows_path(temp)
            return [plain, plain.replace("\\", "/"), "\\\\?\\" + plain, plain + "\\.",
                    root + "\\app\\..\\" + name,
                    root.replace("\\quillmore-e2e\\", "\\.\\quillmore-e2e\\") + "\\" + name,
                    root + "\\" + other_case, root.lower() + "\\" + other_case + "\\"]
        self.assertBurstsKeepEveryLineWhole(RUNS, spellings_of)


if __name__ == "__main__":
    unittest.main(verbosity=2)
