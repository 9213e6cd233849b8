"""Runs started at once under Wine, all writing one run log: deployment systems in the system
context share one TEMP, and a second run beside the first is to be expected."""
import collections
import os
import unittest

from harness import (BITNESS_LINE, MISSING_FILE_LINE, OPENING_BANNER, QuillmoreTestCase,
                     new_code, read_log, windows_path)
from test_detection import codes_in_order

BURSTS = 8


class SharedLogTestCase(QuillmoreTestCase):
    maxDiff = None

    def assertBurstsKeepEveryLineWhole(self, runs, spellings_of):
        """Bursts of `runs` runs without a description file (each writes three lines and ends,
        so the writes of all runs fall close together); `spellings_of(directory)` gives the
        spellings of TEMP that the runs of a burst share out among them."""
        program = self.sandbox.place_program()
        expected = collections.Counter({OPENING_BANNER: runs, BITNESS_LINE: runs,
                                        MISSING_FILE_LINE: runs})
        damaged = []
        for burst in range(BURSTS):
            temp = os.path.join(self.sandbox.root, "temp-\u0416-%d" % burst)
            os.makedirs(temp)
            result = self.sandbox.run_program(program, "/qn", encoding="utf-16", copies=runs,
                                              each=("TEMP", spellings_of(temp)))
            self.assertEqual(result.exit_codes, [2] * runs)
            try:
                found = collections.Counter(read_log(os.path.join(temp, "Quillmore.log")))
            except AssertionError as error:  # a line cut or run into another
                damaged.append("burst %d: %s" % (burst, error))
                continue
            if found != expected:
                damaged.append("burst %d: lines missing %s, extra %s" % (
                    burst, dict(expected - found), dict(found - expected)))
        self.assertEqual(damaged, [], "%d of %d bursts of %d runs" % (len(damaged), BURSTS, runs))


class ConcurrentRunsTest(SharedLogTestCase):

    def test_runs_started_at_once_keep_every_line_of_the_shared_log_whole(self):
        self.assertBurstsKeepEveryLineWhole(40, lambda temp: [windows_path(temp)])

    def test_runs_walking_products_at_once_keep_every_line_whole(self):
        """A product's lines share one lock, held across its registry calls: the other runs
        wait for it, and lose no line."""
        code = new_code()
        *older, newer = codes_in_order(6)
        self.registry.add_products(code, [(product, "1.%d.0" % index)
                                          for index, product in enumerate(older)] +
                                   [(newer, "3.0.0")])
        program = self.sandbox.program_with_description(code, "2.0.0")
        log = self.sandbox.default_log()
        self.assertEqual(self.sandbox.run_program(program, "/qn").exit_codes, [0])
        alone = collections.Counter(read_log(log))
        os.remove(log)
        runs = 30
        self.assertEqual(self.sandbox.run_program(program, "/qn", copies=runs).exit_codes,
                         [0] * runs)
        found = collections.Counter(read_log(log))
        expected = collections.Counter({line: count * runs for line, count in alone.items()})
        self.assertEqual(found, expected)


if __name__ == "__main__":
    unittest.main(verbosity=2)
