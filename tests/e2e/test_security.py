"""Under Wine, whose runs count as an administrator's elevated ones: the run log is not
written through a hard link, a new one is readable by no one but SYSTEM, Administrators and the
running account, and QuillmoreTool does not load an msi.dll planted beside it. Wine enforces
no DACL and shows symbolic links as their targets: those rules are shown in the unit tests.
QUILLMORE_READ_SECURITY names the program that reads a DACL back, QUILLMORE_PLANTED_MSI the
planted msi.dll."""
import os
import re
import shutil
import unittest

from harness import (BITNESS_LINE, MISSING_FILE_LINE, OPENING_BANNER, QuillmoreTestCase, new_code,
                     wine, windows_path)
from test_tool import UPGRADE_KEY, ToolTestCase, build_odd_package, description_text

READ_SECURITY = os.environ.get("QUILLMORE_READ_SECURITY", "")
PLANTED_MSI = os.environ.get("QUILLMORE_PLANTED_MSI", "")


class RunLogSecurityTest(QuillmoreTestCase):

    def test_log_that_is_a_hard_link_is_left_alone_and_nothing_installed(self):
        program = self.sandbox.program_with_description(new_code(), "2.1.0")
        other = os.path.join(self.sandbox.root, "other.txt")
        content = b"another file, not to be written\r\n" * 3
        with open(other, "wb") as file:
            file.write(content)
        os.link(other, self.sandbox.default_log())
        result = self.sandbox.run_program(program, "/i product.msi /qn")
        self.assertRunEnds(result, 1)
        self.assertEqual(self.sandbox.installer_command_lines(), [])
        with open(other, "rb") as file:
            self.assertEqual(file.read(), content)

    def test_new_log_is_readable_only_by_system_administrators_and_the_running_account(self):
        result = self.sandbox.run_program(self.sandbox.place_program(), "/qn")
        self.assertRunEnds(result, 2)
        self.assertLogRuns(self.sandbox.default_log(),
                           [OPENING_BANNER, BITNESS_LINE, MISSING_FILE_LINE])
        user, trustees = self.read_dacl(self.sandbox.default_log())
        # Wine 8 keeps no security descriptor: it turns the DACL into Unix permissions and
        # reads back one made from those, unprotected, with the entry for Administrators
        # dropped. Windows gives back "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;<user>)".
        self.assertLessEqual(trustees, {"SY", "BA", user})
        self.assertIn(user, trustees)
        # A file made without a descriptor of its own is readable by everyone ("WD").
        plain = os.path.join(self.sandbox.temp, "plain.txt")
        with open(plain, "wb"):
            pass
        self.assertIn("WD", self.read_dacl(plain)[1])

    def read_dacl(self, path):
        """The running account's SID and the trustees of the DACL that a file reads back with."""
        answer = wine(READ_SECURITY, windows_path(path)).stdout.decode("ascii").split()
        self.assertEqual([line.split("=")[0] for line in answer], ["dacl", "user"], answer)
        dacl, user = (line.split("=", 1)[1] for line in answer)
        self.assertRegex(dacl, r"^D:P?(\(A;;[^;()]*;;;[^;()]+\))+$")
        return user, {ace.split(";")[-1] for ace in re.findall(r"\(([^)]*)\)", dacl)}


class PlantedMsiDllTest(ToolTestCase):

    def test_msi_dll_beside_the_tool_is_never_loaded(self):
        shutil.copyfile(PLANTED_MSI, os.path.join(self.sandbox.app, "msi.dll"))
        package = build_odd_package(self.sandbox.root, "product.msi", "2.1.0")
        # Wine takes its own msi.dll first unless told to search as Windows does.
        result = wine(self.tool, "describe", windows_path(package), check=False,
                      extra_env={"WINEDLLOVERRIDES": "mscoree,mshtml=;msi=n,b"})
        self.assertFalse(os.path.exists(os.path.join(self.sandbox.app, "msi.dll.loaded")))
        self.assertEqual((result.returncode, result.stdout),
                         (0, description_text(UPGRADE_KEY, "2.1.0")), result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
