"""Runs started at once under Wine, all writing one run log: deployment systems in the system
context share one TEMP, and a second run beside the first is to be expected."""
import collections
import os
import unittest

from harness import (BITNESS_LINE, MISSING_FILE_LINE, OPENING_BANNER, QuillmoreTestCase,
                     read_log, windows_path)

RUNS = 40
BURSTS = 8


class ConcurrentRunsTest(QuillmoreTestCase):
    maxDiff = None

    def test_runs_started_at_once_keep_every_line_of_the_shared_log_whole(self):
        # No description file: each run writes three lines and ends, so the writes of all
        # runs fall close together.
        program = self.sandbox.place_program()
        expected = collections.Counter({OPENING_BANNER: RUNS, BITNESS_LINE: RUNS,
                                        MISSING_FILE_LINE: RUNS})
        damaged = []
        for burst in range(BURSTS):
            temp = os.path.join(self.sandbox.root, "temp-%d" % burst)
            os.makedirs(temp)
            result = self.sandbox.run_program(program, "/qn", temp=windows_path(temp),
                                              copies=RUNS)
            self.assertEqual(result.exit_codes, [2] * RUNS)
            try:
                found = collections.Counter(read_log(os.path.join(temp, "Quillmore.log")))
            except AssertionError as error:  # a line cut or run into another
                damaged.append("burst %d: %s" % (burst, error))
                continue
            if found != expected:
                damaged.append("burst %d: lines missing %s, extra %s" % (
                    burst, dict(expected - found), dict(found - expected)))
        self.assertEqual(damaged, [], "%d of %d bursts of %d runs" % (len(damaged), BURSTS, RUNS))


if __name__ == "__main__":
    unittest.main(verbosity=2)
