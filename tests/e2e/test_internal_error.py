"""An internal error under Wine: where the C++ runtime cannot go on, each program ends with
its own documented code (Quillmore.exe 1603, QuillmoreTool.exe 4), not with abort's 3, which
reads as one of their answers. QUILLMORE_INTERNAL_ERROR_APP and _TOOL name a program built with
each one's runtime and code that fails in the runtime on purpose (internal_error.cpp)."""
import os
import shutil
import unittest

from harness import Sandbox, check_environment, windows_path

PROGRAMS = ((os.environ.get("QUILLMORE_INTERNAL_ERROR_APP", ""), 1603),
            (os.environ.get("QUILLMORE_INTERNAL_ERROR_TOOL", ""), 4))


class InternalErrorTest(unittest.TestCase):

    def test_failures_in_the_runtime_end_with_the_programs_internal_error_code(self):
        check_environment()
        if not all(built for built, _ in PROGRAMS):
            raise RuntimeError("QUILLMORE_INTERNAL_ERROR_* not set: run the tests through ctest")
        sandbox = Sandbox()
        self.addCleanup(sandbox.remove)
        for built, code in PROGRAMS:
            program = os.path.join(sandbox.app, os.path.basename(built))
            shutil.copyfile(built, program)
            for failure in ("range", "memory"):
                with self.subTest(program=os.path.basename(built), failure=failure):
                    result = sandbox.run_program(windows_path(program), failure)
                    self.assertEqual(result.exit_code, code, result)


if __name__ == "__main__":
    unittest.main(verbosity=2)
