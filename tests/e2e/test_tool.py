"""QuillmoreTool.exe under Wine: describe on real packages built by wixl, check and
check --detect while Wine's own msiexec installs and replaces the product, and the answers to
bad input. QUILLMORE_TOOL_EXE names the tool under test."""
import fcntl
import filecmp
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import termios
import tty
import unittest

from harness import (CLOSING_BANNER, DRIVE_C, STUB_MSIEXEC, SYSTEM_MSIEXEC, UPGRADE_CODES_KEY,
                     WINE, QuillmoreTestCase, Registry, Sandbox, ansi_form, check_environment,
                     new_code, not_found_lines, opening_lines, read_log, runs_of, wine,
                     wine_environment, windows_path)
from test_real_msi import (PACKAGES, PROCESS_ID_LINE, PRODUCTS_PATH, build_packages, packed_guid,
                           refused_description_files, reg_query, upgrade_code)

TOOL = os.environ.get("QUILLMORE_TOOL_EXE", "")
# What Wine itself writes to the standard error it shares with the program: the 32-bit Wine of
# the shipped build's runs has no FreeType, and msi.dll brings in the font code. Wine ends its
# lines with LF alone, the tool with CR LF.
WINE_NOTICES = (b"Wine cannot find the FreeType font library.  To enable Wine to\n"
                b"use TrueType fonts please install a version of FreeType greater than\n"
                b"or equal to 2.0.5.\nhttp://www.freetype.org\n",)
UPGRADE_CODE = upgrade_code()
UPGRADE_KEY = packed_guid(UPGRADE_CODE)


def project_version():
    with open(os.path.join(os.path.dirname(__file__), "..", "..", "CMakeLists.txt")) as file:
        return re.search(r"project\(Quillmore VERSION ([0-9.]+)", file.read()).group(1)


def guid_digits(packed):
    """The 32 digits of the GUID a packed code stands for: the packing undoes itself."""
    return packed_guid("-".join((packed[:8], packed[8:12], packed[12:16], packed[16:20],
                                 packed[20:])))


def description_text(packed_code, version):
    """The description file as the README shows it: what describe is to write."""
    return ('<?xml version="1.0" encoding="windows-1252"?>\r\n<Package>\r\n'
            "  <UpgradeCode>%s</UpgradeCode>\r\n"
            "  <DisplayVersion>%s</DisplayVersion>\r\n</Package>\r\n" %
            (packed_code, version)).encode("ascii")


def build_odd_package(directory, name, version, upgrade_code_too=True):
    """A package of the sample product in a version of its own, or one without an upgrade
    code (wixl warns about that on its standard error, and builds it)."""
    package = os.path.join(directory, name)
    payload = os.path.join(directory, "payload-" + name)
    os.makedirs(payload)
    with open(os.path.join(payload, "version.txt"), "w") as file:
        file.write(version)
    source = "product.wxs" if upgrade_code_too else "without_upgrade_code.wxs"
    subprocess.run(["wixl", "--arch", "x64", "-D", "Version=" + version,
                    "-D", "ProductCode={1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4EFFF}",
                    "-o", package, os.path.join(PACKAGES, source)],
                   cwd=payload, capture_output=True, check=True, timeout=120)
    shutil.rmtree(payload)
    return package


class ToolTestCase(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        check_environment()
        if not TOOL:
            raise RuntimeError("QUILLMORE_TOOL_EXE is not set: run the tests through ctest")

    def setUp(self):
        self.sandbox = Sandbox()
        self.addCleanup(self.sandbox.remove)
        # The tool beside the description file it reads by default.
        shutil.copyfile(TOOL, os.path.join(self.sandbox.app, "QuillmoreTool.exe"))
        self.tool = windows_path(os.path.join(self.sandbox.app, "QuillmoreTool.exe"))
        self.description = os.path.join(self.sandbox.app, "Quillmore.xml")

    def run_tool(self, *arguments):
        """(exit code, standard output, standard error) of one run of the tool."""
        result = wine(self.tool, *arguments, check=False)
        errors = result.stderr
        for notice in WINE_NOTICES:
            errors = errors.replace(notice, b"")
        return result.returncode, result.stdout, errors

    def run_tool_in_console(self, *arguments):
        """(exit code, what the console showed) of one run of the tool whose standard handles
        are a terminal, which Wine makes the program's console: the console's text reaches
        the terminal in UTF-8, without the cursor's escape sequences."""
        controller, terminal = pty.openpty()
        tty.setraw(terminal)  # the program's own line ends, untranslated
        # Wide enough that the console wraps no line.
        fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 1000, 0, 0))
        try:
            process = subprocess.Popen(["setarch", "-R", WINE, self.tool, *arguments],
                                       env=wine_environment(), stdin=terminal, stdout=terminal,
                                       stderr=terminal)
        finally:
            os.close(terminal)
        shown = b""
        while select.select([controller], [], [], 120)[0]:
            try:
                data = os.read(controller, 4096)
            except OSError:  # the terminal's last holder has gone
                break
            if not data:
                break
            shown += data
        os.close(controller)
        exit_code = process.wait(timeout=120)
        for notice in WINE_NOTICES:
            shown = shown.replace(notice, b"")
        return exit_code, re.sub(rb"\x1b\[[0-9;?]*[A-Za-z]", b"", shown)

    def assertToolRun(self, arguments, exit_code, output=b"", errors=b""):
        self.assertEqual(self.run_tool(*arguments), (exit_code, output, errors), arguments)


class ToolWithPackagesTest(ToolTestCase):
    """describe on real packages; check while Wine's own msiexec installs them."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if filecmp.cmp(SYSTEM_MSIEXEC, STUB_MSIEXEC, shallow=False):
            raise RuntimeError("the stub installer still stands in for Wine's msiexec")

    def setUp(self):
        super().setUp()
        self.packages = build_packages(os.path.join(self.sandbox.root, "packages"))

    def package(self, version):
        return windows_path(self.packages[version][1])

    def product_guid(self, version):
        return self.packages[version][0]

    def deployment_text(self, version):
        """What describe -o prints: the product code, and the commands that deploy it."""
        code = self.product_guid(version)
        return ("Product code:  %s\r\nInstall:       Quillmore.exe /i product-%s.msi /qn\r\n"
                "Uninstall:     Quillmore.exe /x %s /qn\r\n" % (code, version, code)).encode()

    def uninstall_everything(self):
        for code, _ in self.packages.values():
            self.sandbox.run(None, "msiexec.exe /x %s /qn" % code)
        self.assertIsNone(reg_query(UPGRADE_CODES_KEY + UPGRADE_KEY))

    def check_report(self, rows, decision, newer_ends=False):
        header = ("Description file:  %s\r\n"
                  "Upgrade code:      %s (packed), %s\r\n"
                  "Requested version: 2.1.0\r\n\r\n"
                  "Installed products, from HKEY_CLASSES_ROOT\\INSTALLER\\UpgradeCodes\\%s:\r\n" %
                  (windows_path(self.description), UPGRADE_KEY, UPGRADE_CODE, UPGRADE_KEY))
        table = "".join("  %s\r\n" % row for row in rows)
        ending = ("  The walk ends at the first newer version; products after it are not "
                  "looked at.\r\n" if newer_ends else "")
        return (header + table + ending + "\r\nDecision: %s.\r\n" % decision).encode("ascii")

    def run_program(self, runs):
        """Quillmore.exe beside the written description file, installing 2.1.0: its exit code
        and the messages of its run, which is the log's `runs`th."""
        program = self.sandbox.place_program()
        parameters = "msiexec.exe /i %s /qn" % self.package("2.1.0")
        result = self.sandbox.run_program(program, parameters[len("msiexec.exe "):])
        logged = runs_of(read_log(self.sandbox.default_log()))
        self.assertEqual(len(logged), runs)
        return result.exit_code, parameters, [
            PROCESS_ID_LINE if message.startswith(PROCESS_ID_LINE) else message
            for message in logged[-1]]

    def found_lines(self, version):
        product = packed_guid(self.product_guid(version))
        path = PRODUCTS_PATH + product + "\\InstallProperties"
        return ["Registry path found: HKEY_CLASSES_ROOT\\INSTALLER\\UpgradeCodes\\" + UPGRADE_KEY,
                "Following value found: " + product, "Try to open Path: HKLM\\" + path,
                "Registry path opened: HKLM\\" + path,
                "Found Registry - DisplayVersion: " + version]

    def test_describe_then_check_detect_and_run_as_versions_come(self):
        self.addCleanup(self.uninstall_everything)
        written = description_text(UPGRADE_KEY, "2.1.0")
        self.assertToolRun(["describe", self.package("2.1.0")], 0, written)
        # The same bytes the hand-written file of the other tests has.
        by_hand = os.path.join(self.sandbox.root, "by-hand")
        os.makedirs(by_hand)
        self.sandbox.write_description(UPGRADE_KEY, "2.1.0", directory=by_hand)
        with open(os.path.join(by_hand, "Quillmore.xml"), "rb") as file:
            self.assertEqual(file.read(), written)
        # With -o, standard output has the product code and the commands that deploy it.
        self.assertToolRun(["describe", self.package("2.1.0"), "-o",
                            windows_path(self.description)], 0, self.deployment_text("2.1.0"))
        with open(self.description, "rb") as file:
            self.assertEqual(file.read(), written)

        # Nothing installed.
        self.assertToolRun(["check"], 0,
                           self.check_report(["none: the key does not exist"], "install"))
        self.assertToolRun(["check", "--detect"], 0)
        exit_code, parameters, messages = self.run_program(1)
        self.assertEqual(exit_code, 0)
        self.assertEqual(messages, opening_lines(parameters, "2.1.0", UPGRADE_KEY) +
                         not_found_lines(UPGRADE_KEY) +
                         ["Installation will be started, parameters are: " + parameters,
                          PROCESS_ID_LINE, "Exit code of installation: 0", CLOSING_BANNER])

        # 2.1.0 installed, by that run.
        same = self.product_guid("2.1.0")
        self.assertToolRun(["check", windows_path(self.description)], 0, self.check_report(
            ["Product code                            Version  Against 2.1.0",
             same + "  2.1.0    the same"],
            "install, with a cancel (1602) counted as success: the requested version is "
            "installed"))
        self.assertToolRun(["check", "--detect"], 0,
                           b"Installed: %s 2.1.0, the requested version\r\n" % same.encode())
        exit_code, parameters, messages = self.run_program(2)
        self.assertEqual(exit_code, 0)
        self.assertEqual(messages, opening_lines(parameters, "2.1.0", UPGRADE_KEY) +
                         self.found_lines("2.1.0") +
                         ["Requested version found on this computer.",
                          "Installation will be started, parameters are: " + parameters,
                          PROCESS_ID_LINE, "Exit code of installation: 0", CLOSING_BANNER])

        # 3.0.0 installed over it: its major upgrade removes 2.1.0.
        self.assertEqual(self.sandbox.run(None, "msiexec.exe /i %s /qn" %
                                          self.package("3.0.0")).exit_code, 0)
        newer = self.product_guid("3.0.0")
        self.assertToolRun(["check"], 0, self.check_report(
            ["Product code                            Version  Against 2.1.0",
             newer + "  3.0.0    newer"],
            "skip, a newer version is installed", newer_ends=True))
        self.assertToolRun(["check", "--detect"], 0,
                           b"Installed: %s 3.0.0, newer than 2.1.0\r\n" % newer.encode())
        exit_code, parameters, messages = self.run_program(3)
        self.assertEqual(exit_code, 0)
        self.assertEqual(messages, opening_lines(parameters, "2.1.0", UPGRADE_KEY) +
                         self.found_lines("3.0.0") +
                         ["Newer version found on this computer. Installation ist not required.",
                          CLOSING_BANNER])

    def test_check_and_detection_script_compare_the_package(self):
        def package_lines(output):
            return b"".join(line + b"\r\n" for line in output.split(b"\r\n")
                            if line.startswith((b"Package: ", b"Problem: ")))

        def package_line(version):
            return ("Package:           %s: product code %s, upgrade code %s, version %s\r\n" %
                    (self.package(version), self.product_guid(version), UPGRADE_CODE, version))

        not_installer = os.path.join(self.sandbox.root, "readme.msi")
        with open(not_installer, "w") as file:
            file.write("This is no installer package.\r\n")
        digits = guid_digits(UPGRADE_KEY)
        cases = [  # the file's upgrade code and version, the package, the lines check prints
            (UPGRADE_KEY, "2.1.0", self.package("2.1.0"), package_line("2.1.0")),
            # Nothing of this code is installed here, so without the package nothing shows
            # that the digits were never packed.
            (digits, "2.1.0", self.package("2.1.0"), package_line("2.1.0") + (
                "Problem: The upgrade code %s is the package's upgrade code %s with only its "
                "dashes removed, not packed, so Quillmore.exe never finds this package "
                "installed; write %s instead.\r\n" % (digits, UPGRADE_CODE, UPGRADE_KEY))),
            (UPGRADE_KEY, "2.1.0", self.package("3.0.0"), package_line("3.0.0") + (
                "Problem: The requested version 2.1.0 is not the package's ProductVersion "
                "3.0.0, which Quillmore.exe orders newer; write 3.0.0 instead.\r\n")),
            (UPGRADE_KEY, "2.1.0", windows_path(not_installer), (
                "Problem: The package %s cannot be read: the Windows Installer cannot open it "
                "as a package (error 1627): it is no installer package, or it is damaged.\r\n"
                % windows_path(not_installer))),
        ]
        script = os.path.join(self.sandbox.root, "detect.ps1")
        for code, version, package, lines in cases:
            with self.subTest(code=code, package=package):
                self.sandbox.write_description(code, version)
                self.assertEqual(self.run_tool("check")[0], 0)
                sound = b"Problem: " not in lines.encode()
                exit_code, output, errors = self.run_tool("check", "--package", package)
                self.assertEqual((exit_code, errors), (0 if sound else 3, b""), output)
                self.assertEqual(package_lines(output), lines.encode())
                # detection-script: the same problems, and no script.
                exit_code, output, errors = self.run_tool(
                    "detection-script", "--package", package, "-o", windows_path(script))
                self.assertEqual(os.path.exists(script), sound)
                if sound:
                    self.assertEqual((exit_code, output, errors), (0, b"", b""))
                    os.remove(script)
                    continue
                self.assertEqual((exit_code, output), (3, b""))
                self.assertEqual(errors, (
                    "QuillmoreTool detection-script: %s: no script is written for this file.\r\n"
                    % windows_path(self.description) + lines[lines.index("Problem: "):]).encode())

        # check -- ARGUMENTS reads the package it installs when it is here, and only then.
        self.sandbox.write_description(UPGRADE_KEY, "2.1.0")
        missing = "C:\\nowhere\\product.msi"
        for target, lines in ((self.package("2.1.0"), package_line("2.1.0")),
                              (missing, "Package:           not compared: %s is not on this "
                                        "machine (error 3)\r\n" % missing)):
            exit_code, output, errors = self.run_tool("check", "--", "/i", target, "/qn")
            self.assertEqual((exit_code, errors), (0, b""), output)
            self.assertEqual(package_lines(output), lines.encode())

    def test_describe_refuses_what_is_no_usable_package(self):
        directory = os.path.join(self.sandbox.root, "odd")
        os.makedirs(directory)
        text = os.path.join(directory, "readme.msi")
        with open(text, "w") as file:
            file.write("This is no installer package.\r\n")
        empty = os.path.join(directory, "empty.msi")
        open(empty, "wb").close()
        no_upgrade_code = build_odd_package(directory, "no-upgrade-code.msi", "1.0.0",
                                            upgrade_code_too=False)
        bad_version = build_odd_package(directory, "bad-version.msi", "v2.x")
        five_fields = build_odd_package(directory, "five-fields.msi", "2.1.0.5.1")
        too_large = build_odd_package(directory, "too-large.msi", "2.1.2147483648")
        output = os.path.join(directory, "Quillmore.xml")
        cases = [
            (text, "the Windows Installer cannot open it as a package (error 1627): it is no "
                   "installer package, or it is damaged"),
            (empty, "it is empty, so it is no installer package"),
            (os.path.join(directory, "missing.msi"), "no such file"),
            (os.path.join(directory, "no-such-folder", "product.msi"), "no such file"),
            (directory, "it is a directory"),
            (no_upgrade_code, "it has no UpgradeCode property; Quillmore.exe finds installed "
                              "versions by the upgrade code, so it cannot serve this package"),
            (bad_version, "its ProductVersion 'v2.x' is not one to four dotted numbers: it "
                          "has 'v' at character 1, where only digits and dots belong (like "
                          "2.1.0)"),
            (five_fields, "its ProductVersion '2.1.0.5.1' is not one to four dotted numbers: "
                          "it has 5 fields, where Quillmore.exe takes one to four"),
            (too_large, "its ProductVersion '2.1.2147483648' is not one to four dotted numbers: "
                        "its field from character 5 is above 2147483647"),
        ]
        for package, reason in cases:
            message = "QuillmoreTool describe: %s: %s.\r\n" % (windows_path(package), reason)
            self.assertToolRun(["describe", windows_path(package)], 1, b"", message.encode())
            self.assertToolRun(["describe", windows_path(package), "-o", windows_path(output)],
                               1, b"", message.encode())
            self.assertFalse(os.path.exists(output), package)

    def test_describe_warns_of_a_fourth_field(self):
        package = windows_path(build_odd_package(self.sandbox.root, "four.msi", "2.1.0.7"))
        self.assertToolRun(
            ["describe", package], 0, description_text(UPGRADE_KEY, "2.1.0.7"),
            ("QuillmoreTool describe: warning: %s: the version 2.1.0.7 has a fourth field; the "
             "Windows Installer ignores it when it compares versions, Quillmore.exe does not."
             "\r\n" % package).encode())

    def test_describe_warns_when_installed_versions_differ_in_their_fields(self):
        registry = Registry()
        self.addCleanup(registry.clear)
        registry.add_products(UPGRADE_KEY, [(new_code(), "2.1")])
        package = self.package("2.1.0")
        self.assertToolRun(
            ["describe", package], 0, description_text(UPGRADE_KEY, "2.1.0"),
            ("QuillmoreTool describe: warning: %s: with the products installed on this machine, "
             "the result comes from the number of fields: the installed 2.1 has 2 fields, the "
             "requested 2.1.0 has 3, the fields both have are equal, and Quillmore.exe counts "
             "the version with more fields as newer.\r\n" % package).encode())
        # Where the numbers decide, no warning, whatever the number of fields.
        registry.clear()
        registry.add_products(UPGRADE_KEY, [(new_code(), "3.0")])
        self.assertToolRun(["describe", package], 0, description_text(UPGRADE_KEY, "2.1.0"))

    def test_output_file_written_over_only_with_force(self):
        with open(self.description, "wb") as file:
            file.write(b"kept\r\n")
        target = windows_path(self.description)
        self.assertToolRun(["describe", self.package("3.0.0"), "-o", target], 1, b"",
                           b"QuillmoreTool describe: %s: it exists; add --force to write over "
                           b"it.\r\n" % target.encode())
        with open(self.description, "rb") as file:
            self.assertEqual(file.read(), b"kept\r\n")
        self.assertToolRun(["describe", "--force", self.package("3.0.0"), "-o", target], 0,
                           self.deployment_text("3.0.0"))
        with open(self.description, "rb") as file:
            self.assertEqual(file.read(), description_text(UPGRADE_KEY, "3.0.0"))

    def test_force_leaves_other_files_and_a_failed_replacement_leaves_the_old_file(self):
        directory = os.path.join(self.sandbox.root, "out")
        os.makedirs(directory)
        target = os.path.join(directory, "Quillmore.xml")
        # Someone's file under the name a replacement might take.
        unrelated = os.path.join(directory, "Quillmore.xml.partial")
        for path in (target, unrelated):
            with open(path, "wb") as file:
                file.write(b"kept " + os.path.basename(path).encode() + b"\r\n")
        self.assertToolRun(["describe", "--force", self.package("3.0.0"), "-o",
                            windows_path(target)], 0, self.deployment_text("3.0.0"))
        with open(target, "rb") as file:
            self.assertEqual(file.read(), description_text(UPGRADE_KEY, "3.0.0"))
        with open(unrelated, "rb") as file:
            self.assertEqual(file.read(), b"kept Quillmore.xml.partial\r\n")
        self.assertEqual(sorted(os.listdir(directory)), ["Quillmore.xml", "Quillmore.xml.partial"])

        # A read-only target stays as it was, and nothing is left beside it.
        os.chmod(target, 0o444)
        self.addCleanup(os.chmod, target, 0o644)
        self.assertToolRun(["describe", "--force", self.package("2.1.0"), "-o",
                            windows_path(target)], 1, b"",
                           b"QuillmoreTool describe: %s: it is read-only; clear that first or "
                           b"write another file.\r\n" % windows_path(target).encode())
        with open(target, "rb") as file:
            self.assertEqual(file.read(), description_text(UPGRADE_KEY, "3.0.0"))
        self.assertEqual(sorted(os.listdir(directory)), ["Quillmore.xml", "Quillmore.xml.partial"])
        os.chmod(target, 0o644)

        # A target held open by another program (here the command interpreter that gives it
        # to the tool as its input) stays as it was too.
        result = wine("cmd", "/c", "%s describe --force %s -o %s < %s" % (
            self.tool, self.package("2.1.0"), windows_path(target), windows_path(target)),
            check=False)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertRegex(result.stderr, rb"QuillmoreTool describe: .*: it cannot be replaced, "
                                        rb"error (5|32)\.\r\n")
        with open(target, "rb") as file:
            self.assertEqual(file.read(), description_text(UPGRADE_KEY, "3.0.0"))
        self.assertEqual(sorted(os.listdir(directory)), ["Quillmore.xml", "Quillmore.xml.partial"])

    def test_output_naming_the_package_and_paths_too_long_for_the_installer(self):
        package = self.packages["2.1.0"][1]
        with open(package, "rb") as file:
            content = file.read()
        # The same file under another spelling.
        other_spelling = windows_path(package).replace("\\", "/").upper()
        for force in ([], ["--force"]):
            self.assertToolRun(["describe", *force, self.package("2.1.0"), "-o", other_spelling],
                               1, b"", b"QuillmoreTool describe: %s: it is the package itself; "
                               b"name another file.\r\n" % other_spelling.encode())
        with open(package, "rb") as file:
            self.assertEqual(file.read(), content)

        # 473 characters: Wine's msi.dll crashed on it.
        deep = self.sandbox.root
        while len(windows_path(deep)) < 400:
            deep = os.path.join(deep, "d" * 40)
        os.makedirs(deep)
        long_path = os.path.join(deep, "p" * (473 - len(windows_path(deep)) - 5) + ".msi")
        shutil.copyfile(package, long_path)
        self.assertEqual(len(windows_path(long_path)), 473)
        self.assertToolRun(["describe", windows_path(long_path)], 1, b"", (
            "QuillmoreTool describe: %s: its full path has 473 characters, and the Windows "
            "Installer opens packages of at most 259; move or copy it to a shorter path.\r\n" %
            windows_path(long_path)).encode())


class ToolCommandLineTest(ToolTestCase):
    """pack, unpack, help, and check of description files that can never find anything."""

    def test_pack_and_unpack(self):
        readme_guid, readme_packed = ("{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B}",
                                      "1D8F5A3C2B7E09C4A8B6C5D4E3F2A1B0")
        for guid in (readme_guid, readme_guid.strip("{}").lower(), UPGRADE_CODE):
            self.assertToolRun(["pack", guid], 0, packed_guid(guid).encode() + b"\r\n")
        self.assertEqual(packed_guid(readme_guid), readme_packed)
        for packed, guid in ((readme_packed, readme_guid), (UPGRADE_KEY.lower(), UPGRADE_CODE)):
            self.assertToolRun(["unpack", packed], 0, guid.encode() + b"\r\n")

        malformed = [
            ("pack", "{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B",
             "is no GUID: it has a brace at one end only"),
            ("pack", "C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0",
             "is no GUID: it has 35 characters where a GUID has 36, like "
             "{C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0B}"),
            ("pack", "C3A5F8D1-E7B2-4C90-8A6B-5C4D3E2F1A0X",
             "is no GUID: it has 'X' at character 36, which is no hexadecimal digit"),
            ("pack", readme_packed, "is no GUID: it has no dashes (if it is a packed code, "
                                    "unpack it); a GUID is written like " + readme_guid),
            ("unpack", readme_guid, "is no packed code: it is a GUID, not a packed code (its "
                                    "packed form is %s)" % readme_packed),
            ("unpack", readme_packed[:-1],
             "is no packed code: it has 31 hexadecimal digits where a packed code has 32"),
            ("unpack", readme_packed[:-1] + "G",
             "is no packed code: it has 'G' at character 32, which is no hexadecimal digit"),
        ]
        for command, text, problem in malformed:
            self.assertToolRun([command, text], 1, b"", (
                "QuillmoreTool %s: '%s' %s.\r\n" % (command, text, problem)).encode())

    def test_check_of_description_files_that_find_nothing(self):
        # Packed codes get a key of the registry each, so a wrong one finds nothing however
        # the machine is.
        self.sandbox.write_description(UPGRADE_CODE, "2.1.0")
        code, output, errors = self.run_tool("check")
        self.assertEqual((code, errors), (3, b""))
        self.assertIn(("\r\nProblem: The upgrade code %s is a GUID, not its packed form, so "
                       "Quillmore.exe refuses the file (exit code 2); write %s instead.\r\n" %
                       (UPGRADE_CODE, UPGRADE_KEY)).encode(), output)
        self.assertToolRun(["check", "--detect"], 1, b"", (
            "QuillmoreTool check: cannot decide: %s: The upgrade code %s is a GUID, not its "
            "packed form, so Quillmore.exe refuses the file (exit code 2); write %s instead.\r\n" %
            (windows_path(self.description), UPGRADE_CODE, UPGRADE_KEY)).encode())

        os.remove(self.description)
        missing = windows_path(self.description)
        self.assertToolRun(["check"], 1, b"",
                           b"QuillmoreTool check: %s: no such file.\r\n" % missing.encode())
        self.assertToolRun(["check", "--detect"], 1, b"",
                           b"QuillmoreTool check: cannot decide: %s: no such file.\r\n" %
                           missing.encode())

    def test_help_and_wrong_command_lines(self):
        code, output, errors = self.run_tool("help")
        self.assertEqual((code, errors), (0, b""))
        for usage in (b"describe PACKAGE.msi [-o FILE] [--force]", b"pack GUID",
                      b"unpack PACKED", b"check --detect [DESCRIPTION-FILE]", b"Exit codes:"):
            self.assertIn(usage, output)
        code, output, errors = self.run_tool("unpack", "--help")
        self.assertEqual((code, errors), (0, b""))
        self.assertTrue(output.startswith(b"Usage: QuillmoreTool.exe unpack PACKED\r\n"))

        self.assertToolRun(["pack"], 2, b"",
                           b"QuillmoreTool pack: the GUID is missing\r\n"
                           b"Usage: QuillmoreTool.exe pack GUID\r\n"
                           b"More: QuillmoreTool.exe help pack\r\n")
        # One line for a mistyped command; command names in any letter case.
        self.assertToolRun(["install", "product.msi"], 2, b"",
                           b"QuillmoreTool: unknown command 'install'; QuillmoreTool.exe help "
                           b"lists the commands.\r\n")
        self.assertToolRun(["PACK", UPGRADE_CODE], 0, UPGRADE_KEY.encode() + b"\r\n")
        self.assertToolRun(["Unpack", UPGRADE_KEY], 0, UPGRADE_CODE.encode() + b"\r\n")
        code, output, errors = self.run_tool("Help", "CHECK")
        self.assertEqual((code, errors), (0, b""))
        self.assertTrue(output.startswith(b"Usage: QuillmoreTool.exe check "))
        self.assertToolRun(["--version"], 0, b"QuillmoreTool %s\r\n" % project_version().encode())

    def test_console_shows_paths_in_any_language(self):
        path = windows_path(os.path.join(self.sandbox.root, "Пакет 日本", "Quillmore.xml"))
        message = "QuillmoreTool check: %s: no such file.\r\n" % path
        self.assertEqual(self.run_tool_in_console("check", path), (1, message.encode("utf-8")))
        # Redirected, the same message is the ANSI code page's bytes.
        self.assertToolRun(["check", path], 1, b"", ansi_form(message).encode("cp1252"))
        # Standard output too, and a description file's text as the console shows it.
        self.assertEqual(self.run_tool_in_console("unpack", UPGRADE_KEY),
                         (0, UPGRADE_CODE.encode() + b"\r\n"))

    def test_standard_output_that_cannot_be_written_whole_fails_the_run(self):
        with open("/dev/full", "wb") as full:
            result = subprocess.run(["setarch", "-R", WINE, self.tool, "pack", UPGRADE_CODE],
                                    env=wine_environment(), stdin=subprocess.DEVNULL,
                                    stdout=full, stderr=subprocess.PIPE, timeout=120)
        errors = result.stderr
        for notice in WINE_NOTICES:
            errors = errors.replace(notice, b"")
        self.assertEqual((result.returncode, errors),
                         (1, b"standard output could not be written whole.\r\n"))


class ToolWithRegistryTest(ToolTestCase):
    """check against installed products that Wine's reg writes to the registry."""

    def setUp(self):
        super().setUp()
        self.registry = Registry()
        self.addCleanup(self.registry.clear)

    def test_decisions_resting_on_the_number_of_fields(self):
        by_fields = ("; the result comes from the number of fields: the installed %s has %d "
                     "fields, the requested %s has %d, the fields both have are equal, and "
                     "Quillmore.exe counts the version with more fields as newer")
        cases = [  # requested, installed, the order column, the decision, the reason
            ("2.1.0", "2.1.0.5", "newer, by 4 fields against 3, the shared ones equal",
             "skip, a newer version is installed", by_fields % ("2.1.0.5", 4, "2.1.0", 3)),
            ("2.1.0.0", "2.1.0", "older, by 3 fields against 4, the shared ones equal",
             "install", by_fields % ("2.1.0", 3, "2.1.0.0", 4)),
            # The numbers decide, whatever the number of fields: no note.
            ("2.1.0.7", "3.0.0", "newer", "skip, a newer version is installed", ""),
            ("2.1", "1.0.0", "older", "install", ""),
        ]
        for requested, installed, order, decision, reason in cases:
            code, product = new_code(), new_code()
            self.registry.add_products(code, [(product, installed)])
            self.sandbox.write_description(code, requested)
            exit_code, output, errors = self.run_tool("check")
            self.assertEqual((exit_code, errors), (0, b""), requested)
            row = "  %s  %s\r\n" % (installed.ljust(7), order)
            self.assertIn(row.encode(), output)
            self.assertTrue(output.endswith(("\r\nDecision: %s%s.\r\n" % (decision, reason))
                                            .encode()), output)
            # --detect answers as Quillmore.exe decides, as a detection rule: nothing on
            # standard error, which a deployment system reads as "not installed".
            exit_code, output, errors = self.run_tool("check", "--detect")
            self.assertEqual((exit_code, errors), (0, b""))
            self.assertEqual(output.endswith(b" %s, newer than %s\r\n" % (
                installed.encode(), requested.encode())), decision.startswith("skip"), output)

    def test_values_read_as_meant_and_an_installed_version_that_is_not_numbers(self):
        # Blanks around both values and each tag repeated with its value, as Quillmore.exe
        # takes them; a product changed by hand to v3.0.0, which it reads as 0.0.0.
        code, product = new_code(), new_code()
        self.registry.add_products(code, [(product, "v3.0.0")])
        with open(self.description, "wb") as file:
            file.write(b"<Package>\r\n  <UpgradeCode>\t%s </UpgradeCode>\r\n"
                       b"  <DisplayVersion> 2.1.0\t</DisplayVersion>\r\n</Package>\r\n"
                       b"<!-- <DisplayVersion>2.1.0</DisplayVersion> -->\r\n"
                       b"<!-- <UpgradeCode>%s</UpgradeCode> -->\r\n" % (code.encode(), code.encode()))
        exit_code, output, errors = self.run_tool("check")
        self.assertEqual((exit_code, errors), (0, b""), output)
        self.assertIn(b"\r\nUpgrade code:      %s (packed), " % code.encode(), output)
        self.assertIn(b"\r\nRequested version: 2.1.0\r\n\r\n", output)
        self.assertIn(b"  v3.0.0   older, not numbers: read as 0.0.0\r\n", output)
        self.assertTrue(output.endswith(b"\r\nDecision: install.\r\n"), output)
        # --detect and the script answer as the program decides, with nothing besides.
        self.assertToolRun(["check", "--detect"], 0)
        exit_code, script, errors = self.run_tool("detection-script")
        self.assertEqual((exit_code, errors), (0, b""))
        self.assertIn(code.encode(), script)

    def test_upgrade_code_with_only_its_dashes_removed(self):
        packed, product = new_code(), new_code()
        self.registry.add_products(packed, [(product, "2.1.0")])
        digits = guid_digits(packed)
        self.sandbox.write_description(digits, "2.1.0")
        problem = ("The upgrade code %s has no key, but its digits read as a GUID without dashes "
                   "and packed do: it was not packed, so no product is ever found; write %s "
                   "instead." % (digits, packed))
        exit_code, output, errors = self.run_tool("check")
        self.assertEqual((exit_code, errors), (3, b""))
        self.assertIn(("\r\nProblem: %s\r\n" % problem).encode(), output)
        self.assertTrue(output.endswith(b"  none: the key does not exist\r\n\r\n"
                                        b"Decision: install.\r\n"), output)
        self.assertToolRun(["check", "--detect"], 0)
        # A script from it could never find the product: none is written.
        script = os.path.join(self.sandbox.root, "detect.ps1")
        self.assertToolRun(["detection-script", "-o", windows_path(script)], 3, b"", (
            "QuillmoreTool detection-script: %s: no script is written for this file.\r\n"
            "Problem: %s\r\n" % (windows_path(self.description), problem)).encode())
        self.assertFalse(os.path.exists(script))

    def test_utf16_description_file_checked_as_the_ansi_one(self):
        code, product = new_code(), new_code()
        self.registry.add_products(code, [(product, "2.1.0")])
        self.sandbox.write_description(code, "2.1.0")
        with open(self.description, "rb") as file:
            text = file.read().decode("cp1252")
        ansi = self.run_tool("check")
        self.assertEqual(ansi[0], 0)
        detect = self.run_tool("check", "--detect")
        self.assertIn(b", the requested version\r\n", detect[1])
        for mark, encoding in ((b"\xff\xfe", "utf-16-le"), (b"\xfe\xff", "utf-16-be")):
            with open(self.description, "wb") as file:
                file.write(mark + text.encode(encoding))
            self.assertEqual(self.run_tool("check"), ansi, encoding)
            self.assertEqual(self.run_tool("check", "--detect"), detect, encoding)

    def test_check_refuses_what_the_program_refuses(self):
        # A product under the code meant: the file is refused all the same, looked up nowhere.
        self.registry.add_products(UPGRADE_KEY, [(new_code(), "3.0.0")])
        path = windows_path(self.description)
        script = os.path.join(self.sandbox.root, "detect.ps1")
        for name, content, _, _, _, problem in refused_description_files(UPGRADE_KEY,
                                                                         UPGRADE_CODE):
            with self.subTest(name):
                with open(self.description, "wb") as file:
                    file.write(content)
                exit_code, output, errors = self.run_tool("check")
                self.assertEqual((exit_code, errors), (3, b""))
                self.assertIn(("\r\nProblem: %s\r\n\r\nInstalled products: not looked up; "
                               "Quillmore.exe refuses the file first.\r\n\r\nDecision: refuse "
                               "the description file, with exit code 2; no installer is "
                               "started.\r\n" % problem).encode(), output)
                self.assertToolRun(["check", "--detect"], 1, b"", (
                    "QuillmoreTool check: cannot decide: %s: %s\r\n" % (path, problem)).encode())
                self.assertToolRun(["detection-script", "-o", windows_path(script)], 3, b"", (
                    "QuillmoreTool detection-script: %s: no script is written for this file.\r\n"
                    "Problem: %s\r\n" % (path, problem)).encode())
                self.assertFalse(os.path.exists(script))


class DryRunTest(QuillmoreTestCase):
    """check -- ARGUMENTS against Quillmore.exe's own run of the same line, with the stub
    installer and nothing installed, so every line starts it."""

    NO_CHECK_LINE = "No installation requested: msiexec is started without a version check."

    def test_check_says_what_the_program_does_with_each_line(self):
        product = "{1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E300}"
        patch = "{8A6B5C4D-3E2F-4A0B-9C1D-2E3F4A5B6C7D}"
        logs = windows_path(os.path.join(self.sandbox.root, "logs"))
        os.makedirs(os.path.join(self.sandbox.root, "logs"))
        missing = windows_path(os.path.join(self.sandbox.root, "missing"))
        moved = ("Warning: there is no folder %s on this machine; here the run would write its "
                 "log to " % missing)
        cases = [  # the line, the installation line check prints, and its warnings' beginnings
            ("/i C:\\pkg\\a.msi ADDLOCAL=ALL REMOVE=Docs /qn", "checked", []),
            ('/package C:\\pkg\\a.msi REMOVE="Docs,Help"', "checked", []),
            ("/i C:\\pkg\\a.msi REMOVE=ALL", "not checked: REMOVE=ALL removes the product", []),
            ('/i C:\\pkg\\a.msi remove="all"', "not checked: remove=all removes the product",
             []),
            ("/i C:\\pkg\\a.msi MSIPATCHREMOVE=%s" % patch,
             "not checked: MSIPATCHREMOVE=%s removes a patch" % patch, []),
            ("/x %s /qn" % product, "not checked: /x uninstalls", []),
            ("/package %s /uninstall %s" % (product, patch), "not checked: /uninstall uninstalls",
             []),
            ("/I%s REMOVE=Docs" % product,
             "not checked: the target %s is a product code" % product, []),
            ("/fomus C:\\pkg\\a.msi", "not checked: /fomus repairs", []),
            ("/a C:\\pkg\\a.msi TARGETDIR=C:\\admin",
             "not checked: /a makes an administrative installation", []),
            # A log switch's file name, relative or in a folder of its own; quotes, double
            # blanks and tabs as written.
            ("/l*v -xsetup.log /i C:\\pkg\\a.msi", "checked",
             ["Warning: msiexec takes -xsetup.log, after the log switch /l*v, as its log "
              "file's name, not as an option;"]),
            ('/i  "C:\\My Packages\\a.msi"\tTARGETDIR="C:\\Program Files\\App"  /L*V '
             '"%s\\setup.log"' % logs, "checked", []),
            ('/L*V "%s\\uninstall.log" /x %s' % (logs, product), "not checked: /x uninstalls",
             []),
            # A log switch's folder that is not there: the run log goes where the warning says.
            ('/i C:\\pkg\\a.msi /qn /l*v "%s\\setup.log"' % missing, "checked", [moved]),
            ("", "checked", ["Warning: the command line is empty: msiexec started without "
                             "arguments shows its help in a window"]),
        ]
        program = self.sandbox.program_with_description(new_code(), "2.1.0")
        tool = os.path.join(self.sandbox.app, "QuillmoreTool.exe")
        shutil.copyfile(TOOL, tool)
        for number, (line, installation, warnings) in enumerate(cases):
            with self.subTest(line=line):
                # A TEMP and a current folder of its own for each line.
                temp, work = (os.path.join(self.sandbox.root, "%s-%d" % (name, number))
                              for name in ("temp", "work"))
                os.makedirs(temp)
                os.makedirs(work)
                where = dict(temp=windows_path(temp), cwd=windows_path(work))
                shown = self.sandbox.run(windows_path(tool), '"%s" check -- %s' % (
                    windows_path(tool), line), **where).output
                head = shown.split("\r\n")[:4]
                self.assertEqual(head[:3], [
                    "Command line:      " + line, "msiexec receives:  msiexec.exe " + line
                    if line else "msiexec receives:  msiexec.exe",
                    "Installation:      " + installation], shown)
                self.assertTrue(head[3].startswith("Run log:           C:\\"), shown)
                # The warnings, between the run log's line and the blank line.
                shown_warnings = shown.split("\r\n\r\n")[0].split("\r\n")[4:]
                self.assertEqual(len(shown_warnings), len(warnings), shown)
                for warning, beginning in zip(shown_warnings, warnings):
                    self.assertTrue(warning.startswith(beginning), shown)
                decision = ("Decision: install." if installation == "checked" else
                            "Decision: start msiexec without a version check.")
                self.assertIn("\r\n\r\n%s\r\nexit=0x00000000" % decision, shown)

                # The program with the same line: the stub's command line is what check
                # said msiexec receives, and the run log is where check said, or where its
                # warning said instead.
                result = self.sandbox.run_program(program, line, **where)
                self.assertRunEnds(result, 0)
                self.assertEqual(self.sandbox.installer_wide_command_lines()[-1],
                                 head[1][len("msiexec receives:  "):])
                run_log = head[3][len("Run log:           "):]
                if moved in warnings:
                    self.assertTrue(shown_warnings[0].endswith(" instead."), shown)
                    self.assertFalse(os.path.exists(os.path.join(self.sandbox.root, "missing")))
                    run_log = shown_warnings[0][len(moved):-len(" instead.")]
                    self.assertEqual(run_log, windows_path(temp) + "\\Quillmore.log")
                log = os.path.join(DRIVE_C, *run_log[len("C:\\"):].split("\\"))
                messages = read_log(log)
                self.assertIn("Parameter(s): " + head[1][len("msiexec receives:  "):], messages)
                self.assertEqual(self.NO_CHECK_LINE not in messages, installation == "checked")


if __name__ == "__main__":
    unittest.main(verbosity=2)
