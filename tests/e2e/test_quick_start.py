"""The README's quick start, run as written: its commands, each the whole command line of its
program, in a folder that holds the two programs and the sample product's package as
product.msi, with Wine's own msiexec. Only the product code is filled in where the README
writes {PRODUCT-CODE}. Every command the quick start holds runs; one that is missing or new
fails the test."""
import filecmp
import os
import re
import shutil
import unittest

from harness import (STUB_MSIEXEC, SYSTEM_MSIEXEC, UPGRADE_CODES_KEY, Sandbox, check_environment,
                     read_log, runs_of, windows_path, wine)
from test_real_msi import TOOL, build_packages, packed_guid, reg_query, upgrade_code

README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
# A command in the quick start's list, after its label ("Install:") if it has one.
COMMAND = re.compile(r"^ {7}(?:[A-Z][a-z]+: +)?((Quillmore|QuillmoreTool)\.exe( .*)?)$")
# The product code as the quick start shows describe printing it.
PRODUCT_CODE_SHOWN = re.compile(r"^ {7}(Product code: +)\{PRODUCT-CODE\}$", re.M)


def quick_start_section():
    with open(README, encoding="utf-8") as file:
        text = file.read()
    section = re.search(r"^## Quick start\n(.*?)^## ", text, re.M | re.S)
    if section is None:
        raise AssertionError("the README has no section \"Quick start\"")
    start = text[:section.start()].count("\n")
    end = start + section.group(0).count("\n")
    if end > 60:
        raise AssertionError("the quick start ends on line %d, not within the first 60" % end)
    return section.group(1)


def quick_start_commands():
    return [match.group(1) for match in map(COMMAND.match, quick_start_section().splitlines())
            if match]


class QuickStartTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        check_environment()
        if not TOOL:
            raise RuntimeError("QUILLMORE_TOOL_EXE is not set: run the tests through ctest")
        if filecmp.cmp(SYSTEM_MSIEXEC, STUB_MSIEXEC, shallow=False):
            raise RuntimeError("the stub installer still stands in for Wine's msiexec")

    def setUp(self):
        self.sandbox = Sandbox()
        self.addCleanup(self.sandbox.remove)
        packages = build_packages(os.path.join(self.sandbox.root, "packages"))
        self.product_code, package = packages["2.1.0"]
        shutil.copyfile(package, os.path.join(self.sandbox.app, "product.msi"))
        self.addCleanup(self.uninstall)
        self.folder = windows_path(self.sandbox.app)

    def uninstall(self):
        self.sandbox.run(None, "msiexec.exe /x %s /qn" % self.product_code)

    def run_as_written(self, command):
        """(exit code, standard output) of the command in the package's folder. Quillmore.exe
        gets the line exactly as written, as a deployment system starts it; the tool gets its
        arguments from Wine, which joins them with one blank, so they must hold no other."""
        program, arguments = command.split(" ", 1)
        if program == "Quillmore.exe":
            result = self.sandbox.run(self.sandbox.place_program(), command, cwd=self.folder)
            return result.exit_code, b""
        self.assertNotRegex(arguments, r'["\t]|  ', command)
        tool = os.path.join(self.sandbox.app, program)
        if not os.path.exists(tool):
            shutil.copyfile(TOOL, tool)
        result = wine(tool, *arguments.split(" "), cwd=self.sandbox.app, check=False)
        return result.returncode, result.stdout
    def installed(self):
        return reg_query(UPGRADE_CODES_KEY + packed_guid(upgrade_code())) is not None

    def test_the_quick_start_runs_as_written(self):
        commands = quick_start_commands()
        # What the quick start is for, each once, in this order.
        self.assertEqual([" ".join(command.split()[:2]) for command in commands],
                         ["QuillmoreTool.exe describe", "QuillmoreTool.exe check",
                          "QuillmoreTool.exe detection-script", "Quillmore.exe /i",
                          "Quillmore.exe /x"], commands)
        describe, check, detection_script, install, uninstall = commands
        self.assertIn(" -- ", check)
        self.assertIn("{PRODUCT-CODE}", uninstall)

        # describe prints the product code as the quick start shows it.
        shown = PRODUCT_CODE_SHOWN.search(quick_start_section())
        self.assertIsNotNone(shown, "the quick start shows no product code")
        exit_code, output = self.run_as_written(describe)
        self.assertEqual(exit_code, 0, describe)
        self.assertIn(b"%s%s\r\n" % (shown.group(1).encode(), self.product_code.encode()),
                      output)
        description = os.path.join(self.sandbox.app, "Quillmore.xml")
        with open(description, "rb") as file:
            self.assertIn(b"<UpgradeCode>%s</UpgradeCode>" % packed_guid(upgrade_code()).encode(),
                          file.read())

        # The dry run of the install line: checked, as the program will receive it.
        exit_code, output = self.run_as_written(check)
        self.assertEqual(exit_code, 0, output)
        arguments = check.split(" -- ", 1)[1]
        self.assertIn(b"\r\nmsiexec receives:  msiexec.exe %s\r\n" % arguments.encode(), output)
        self.assertIn(b"\r\nInstallation:      checked\r\n", output)
        # It reads the package the line installs, in this folder.
        self.assertIn(b"\r\nPackage:           %s\\product.msi: product code %s, upgrade code %s, "
                      b"version 2.1.0\r\n" % (self.folder.encode(), self.product_code.encode(),
                                              upgrade_code().encode()), output)
        self.assertIn(b"\r\nDecision: install.\r\n", output)

        self.assertEqual(self.run_as_written(detection_script)[0], 0, detection_script)
        script = detection_script.split(" -o ", 1)[1]
        with open(os.path.join(self.sandbox.app, script), "rb") as file:
            self.assertIn(b"$RequestedVersion = '2.1.0'\r\n", file.read())

        self.assertEqual(self.run_as_written(install)[0], 0, install)
        self.assertTrue(self.installed())
        run = runs_of(read_log(self.sandbox.default_log()))[-1]
        self.assertIn("Parameter(s): msiexec.exe " + install.split(" ", 1)[1], run)
        self.assertIn("Exit code of installation: 0", run)

        self.assertEqual(self.run_as_written(uninstall.replace("{PRODUCT-CODE}",
                                                               self.product_code))[0], 0)
        self.assertFalse(self.installed())
        run = runs_of(read_log(self.sandbox.default_log()))[-1]
        self.assertIn("No installation requested: msiexec is started without a version check.",
                      run)


if __name__ == "__main__":
    unittest.main(verbosity=2)
