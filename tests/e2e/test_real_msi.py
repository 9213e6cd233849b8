"""The whole job with Wine's own msiexec and real packages built by wixl: one product in the
versions 2.0.5, 2.1.0, 2.1.0.5 and 3.0.0 under one upgrade code (packages/), installed per
machine. In the 32-bit build the program starts the 32-bit msiexec that the redirection gives
it."""
import filecmp
import os
import re
import shutil
import subprocess
import unittest

from harness import (CLOSING_BANNER, DRIVE_C, PRODUCTS_KEY, STUB_MSIEXEC, SYSTEM_MSIEXEC,
                     UPGRADE_CODES_KEY, Sandbox, ansi_form, check_environment, not_found_lines,
                     opening_lines, read_log, runs_of, wine, windows_path)

PACKAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "packages")
INSTALLED_FILE = os.path.join(DRIVE_C, "Program Files", "Quillmore Sample", "version.txt")
PRODUCTS_PATH = PRODUCTS_KEY[len("HKEY_LOCAL_MACHINE\\"):]
PROCESS_ID_LINE = "Installation process was started with process-ID: "
TOOL = os.environ.get("QUILLMORE_TOOL_EXE", "")


def packed_guid(guid):
    """The form the Windows Installer names its keys by: the first three groups reversed,
    then the last two with the two hex digits of every byte swapped."""
    groups = guid.strip("{}").upper().split("-")
    tail = "".join(groups[3:])
    return ("".join(group[::-1] for group in groups[:3]) +
            "".join(tail[i + 1] + tail[i] for i in range(0, len(tail), 2)))


def upgrade_code():
    with open(os.path.join(PACKAGES, "product.wxs"), encoding="utf-8") as file:
        return re.search(r'UpgradeCode="(\{[0-9A-F-]+\})"', file.read()).group(1)


REFUSED = " Application will be terminated with ExitCode 2."
GUID_GIVEN = "UpgradeCode from xml-file is a GUID, not its packed form: write %s instead."
NOT_PACKED = "UpgradeCode from xml-file is not a packed code of 32 hexadecimal digits."
NOT_DOTTED = "DisplayVersion from xml-file is not a version of one to four dotted numbers."
TOO_LARGE = "DisplayVersion from xml-file has a number above 2147483647."
DIFFERENT = "The xml-file holds %s on more than one line, with different values."
NO_LINE = "The xml-file holds no line with %s."
ACROSS_SPLIT = ("The xml-file holds %s across the split of a line longer than 255 bytes: put each "
                "element on a line of its own.")
ZERO_BYTES = ("The xml-file holds no line with %s: it holds zero bytes; save it as ANSI, UTF-8 "
              "or UTF-16 with a byte order mark.")


def tag_value(line):
    """What the program reads from a line: between its first ">" and its last "<", without
    the ASCII white space around it."""
    start, end = line.find(">") + 1, line.rfind("<")
    return line[start:end].strip(" \t\r\n\v\f") if 0 < start < end else ""


def element_file(code, version, before="", after=""):
    """A description file with each element on a line of its own, `before` and `after` the
    elements, as the ANSI code page's bytes."""
    return ('<?xml version="1.0" encoding="windows-1252"?>\r\n%s<Package>\r\n'
            "  <UpgradeCode>%s</UpgradeCode>\r\n"
            "  <DisplayVersion>%s</DisplayVersion>\r\n</Package>\r\n%s"
            % (before, code, version, after)).encode("cp1252")


def refused_description_files(packed, guid):
    """Description files the program refuses, for the product whose upgrade code is `guid`
    (packed: `packed`), each as (name, content as bytes, upgrade code and version as logged,
    the refusal line without its end, and what check names as the problem)."""
    one_line = ('<?xml version="1.0"?><Package><UpgradeCode>%s</UpgradeCode>'
                "<DisplayVersion>2.1.0</DisplayVersion></Package>" % packed)
    comment = "<!-- previous release: <DisplayVersion>2.0.0</DisplayVersion> -->\r\n"
    refused = "so Quillmore.exe refuses the file (exit code 2)"
    guid_problem = "The upgrade code %s is a GUID, not its packed form, " + refused + "; write %s instead."
    not_packed = ("The upgrade code is not a packed code of 32 hexadecimal digits (%s), " +
                  refused + ".")
    not_dotted = "The requested version is not one to four dotted numbers (%s), " + refused + "."
    different = ("The description file holds <DisplayVersion> on lines %s with different values, "
                 "%s and %s; Quillmore.exe cannot tell which is meant, " + refused + ". Keep the "
                 "tag on one line, and out of comments.")
    layout = " Put each element, with its value, on a line of its own, as describe writes it."
    no_line = ("The description file holds no line with %s (the element is missing, or its tag is "
               "written otherwise: tags are matched exactly), " + refused + "." + layout)
    across_split = ("The description file holds %s across the split of line %d, which is longer "
                    "than 255 bytes and read in pieces of 255 bytes: no piece holds the tag whole, "
                    + refused + "." + layout)
    # A long description in front of the element on its line: the tag straddles byte 255, and
    # the only <DisplayVersion> read whole is the comment's old one.
    straddled = element_file(packed, "2.1.0", before=comment).replace(
        b"  <DisplayVersion>", b"  <Description>" + b"d" * 220 + b"</Description><DisplayVersion>")
    bare = guid.strip("{}").lower()
    misspelled = element_file(packed, "2.1.0").replace(b"UpgradeCode>", b"UpgradCode>")
    # UTF-16 saved without its byte order mark: every other byte zero.
    utf16 = element_file(packed, "2.1.0").decode("cp1252").encode("utf-16-le")
    return [
        ("empty file", b"", "", "", NO_LINE % "<UpgradeCode>", no_line % "<UpgradeCode>"),
        ("misspelled tag", misspelled, "", "2.1.0", NO_LINE % "<UpgradeCode>",
         no_line % "<UpgradeCode>"),
        ("UTF-16 without its byte order mark", utf16, "", "", ZERO_BYTES % "<UpgradeCode>",
         "The description file holds no line with <UpgradeCode>: it holds zero bytes (UTF-16 "
         "saved without its byte order mark, say), " + refused + ". Save it as ANSI, UTF-8 or "
         "UTF-16 with a byte order mark."),
        ("one line", one_line.encode("cp1252"), tag_value(one_line), tag_value(one_line),
         NOT_PACKED, not_packed % "it has '<' at character 1, which is no hexadecimal digit" +
         layout),
        ("old version in a comment, the element across the split of a long line", straddled,
         packed, "2.0.0", ACROSS_SPLIT % "<DisplayVersion>",
         across_split % ("<DisplayVersion>", 5)),
        ("braced GUID", element_file(guid, "2.1.0"), guid, "2.1.0", GUID_GIVEN % packed,
         guid_problem % (guid, packed)),
        ("bare GUID", element_file(bare, "2.1.0"), bare, "2.1.0", GUID_GIVEN % packed,
         guid_problem % (bare, packed)),
        ("old version in a comment before", element_file(packed, "2.1.0", before=comment),
         packed, "2.0.0", DIFFERENT % "<DisplayVersion>",
         different % ("2 and 5", "2.0.0", "2.1.0")),
        ("old version in a comment after", element_file(packed, "2.1.0", after=comment),
         packed, "2.1.0", DIFFERENT % "<DisplayVersion>",
         different % ("4 and 6", "2.1.0", "2.0.0")),
        ("five fields", element_file(packed, "2.1.0.5.1"), packed, "2.1.0.5.1", NOT_DOTTED,
         not_dotted % "it has 5 fields, where Quillmore.exe takes one to four"),
        ("version with a blank inside", element_file(packed, "2.1 .0"), packed, "2.1 .0",
         NOT_DOTTED,
         not_dotted % "it has ' ' at character 4, where only digits and dots belong (like 2.1.0)"),
        ("version number too large", element_file(packed, " 2.02147483648 "), packed,
         "2.02147483648", TOO_LARGE,
         "The requested version has a number too large to compare (its field from character 3 "
         "is above 2147483647), " + refused + "."),
    ]


def build_packages(directory):
    """Builds every version with wixl; returns {version: (product code, package path)}."""
    result = subprocess.run([os.path.join(PACKAGES, "build.sh"), directory],
                            capture_output=True, text=True, check=True, timeout=120)
    packages = {}
    for line in result.stdout.splitlines():
        version, code, path = line.split(" ", 2)
        packages[version] = (code, path)
    return packages


def reg_query(key):
    """The values of a key in the 64-bit view as {name: data}; None when the key is missing."""
    result = wine("reg", "query", key, "/reg:64", check=False)
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.decode("latin-1").splitlines():
        match = re.match(r"^    (\S+)\s+(REG_\w+)(?:\s+(.*))?$", line)
        if match:
            values[match.group(1)] = (match.group(3) or "").strip()
    return values


class RealInstallerTest(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        check_environment()
        if filecmp.cmp(SYSTEM_MSIEXEC, STUB_MSIEXEC, shallow=False):
            raise RuntimeError("the stub installer still stands in for Wine's msiexec")

    def setUp(self):
        self.sandbox = Sandbox()
        self.addCleanup(self.sandbox.remove)
        self.packages = build_packages(os.path.join(self.sandbox.root, "packages"))
        self.upgrade_key = packed_guid(upgrade_code())
        self.addCleanup(self.uninstall_everything)

    def uninstall_everything(self):
        for code, _ in self.packages.values():
            self.sandbox.run(None, "msiexec.exe /x %s /qn" % code)
        self.assertIsNone(reg_query(UPGRADE_CODES_KEY + self.upgrade_key))

    def package(self, version):
        return windows_path(self.packages[version][1])

    def product_key(self, version):
        return packed_guid(self.packages[version][0])

    def install_directly(self, version):
        result = self.sandbox.run(None, "msiexec.exe /i %s /qn" % self.package(version))
        self.assertEqual(result.exit_code, 0, "msiexec /i %s ended with %d" %
                         (version, result.exit_code))

    def assertInstalled(self, version):
        """Wine's msiexec left exactly this version: one product under the upgrade code,
        per machine, with its DisplayVersion, and its file in place."""
        product = self.product_key(version)
        self.assertEqual(reg_query(UPGRADE_CODES_KEY + self.upgrade_key), {product: ""})
        properties = reg_query(PRODUCTS_KEY + product + "\\InstallProperties")
        self.assertIsNotNone(properties)
        self.assertEqual(properties.get("DisplayVersion"), version)
        for other in self.packages:
            if other != version:
                self.assertIsNone(reg_query(PRODUCTS_KEY + self.product_key(other)))
        with open(INSTALLED_FILE) as file:
            self.assertEqual(file.read().strip(), version)

    def run_program(self, program, version):
        parameters = "msiexec.exe /i %s /qn" % self.package(version)
        result = self.sandbox.run_program(program, parameters[len("msiexec.exe "):])
        return result, parameters

    def last_run(self, count):
        runs = runs_of(read_log(self.sandbox.default_log()))
        self.assertEqual(len(runs), count)
        run = runs[-1]
        for index, message in enumerate(run):
            if message.startswith(PROCESS_ID_LINE):
                self.assertRegex(message[len(PROCESS_ID_LINE):], r"^[1-9]\d*$")
                run[index] = PROCESS_ID_LINE
        return run

    def found_lines(self, installed_version):
        path = PRODUCTS_PATH + self.product_key(installed_version) + "\\InstallProperties"
        return ["Registry path found: HKEY_CLASSES_ROOT\\INSTALLER\\UpgradeCodes\\" +
                self.upgrade_key,
                "Following value found: " + self.product_key(installed_version),
                "Try to open Path: HKLM\\" + path,
                "Registry path opened: HKLM\\" + path,
                "Found Registry - DisplayVersion: " + installed_version]

    def test_install_repeat_and_newer_installed(self):
        self.install_directly("2.0.5")
        self.assertInstalled("2.0.5")
        program = self.sandbox.place_program()
        self.sandbox.write_description(self.upgrade_key, "2.1.0")

        # An older version: the installation runs, and the major upgrade replaces 2.0.5.
        result, parameters = self.run_program(program, "2.1.0")
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(self.last_run(1),
                         opening_lines(parameters, "2.1.0", self.upgrade_key) +
                         self.found_lines("2.0.5") +
                         ["Only elder versions found on this computer.",
                          "Installation will be started, parameters are: " + parameters,
                          PROCESS_ID_LINE,
                          "Exit code of installation: 0",
                          CLOSING_BANNER])
        self.assertInstalled("2.1.0")

        # The same version: the installer runs again and its exit code is reported.
        result, parameters = self.run_program(program, "2.1.0")
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(self.last_run(2),
                         opening_lines(parameters, "2.1.0", self.upgrade_key) +
                         self.found_lines("2.1.0") +
                         ["Requested version found on this computer.",
                          "Installation will be started, parameters are: " + parameters,
                          PROCESS_ID_LINE,
                          "Exit code of installation: 0",
                          CLOSING_BANNER])
        self.assertInstalled("2.1.0")

        # A newer version: no installer is started, and 3.0.0 stays.
        self.install_directly("3.0.0")
        self.assertInstalled("3.0.0")
        result, parameters = self.run_program(program, "2.1.0")
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(self.last_run(3),
                         opening_lines(parameters, "2.1.0", self.upgrade_key) +
                         self.found_lines("3.0.0") +
                         ["Newer version found on this computer. Installation ist not required.",
                          CLOSING_BANNER])
        self.assertInstalled("3.0.0")

    def test_description_files_that_cannot_be_right_are_refused(self):
        # A newer version installed: a run that guessed would find nothing and install 2.1.0.
        self.install_directly("3.0.0")
        program = self.sandbox.place_program()
        shapes = refused_description_files(self.upgrade_key, upgrade_code())
        for runs, (name, content, code, version, line, _) in enumerate(shapes, 1):
            with self.subTest(name):
                with open(os.path.join(self.sandbox.app, "Quillmore.xml"), "wb") as file:
                    file.write(content)
                result, parameters = self.run_program(program, "2.1.0")
                # The refusal is the last line: no key opened, no installer started.
                self.assertEqual(self.last_run(runs),
                                 opening_lines(parameters, version, code) + [line + REFUSED])
                self.assertEqual(result.exit_code, 2)
                self.assertInstalled("3.0.0")

    def test_three_and_four_fields_ordered_by_their_numbers(self):
        program = self.sandbox.place_program()
        # 2.1.0.5 installed: 3.0.0 is an update, and it arrives.
        self.install_directly("2.1.0.5")
        self.sandbox.write_description(self.upgrade_key, "3.0.0")
        result, parameters = self.run_program(program, "3.0.0")
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(self.last_run(1),
                         opening_lines(parameters, "3.0.0", self.upgrade_key) +
                         self.found_lines("2.1.0.5") +
                         ["Only elder versions found on this computer.",
                          "Installation will be started, parameters are: " + parameters,
                          PROCESS_ID_LINE, "Exit code of installation: 0", CLOSING_BANNER])
        self.assertInstalled("3.0.0")

        # 3.0.0 installed: 2.1.0.5 would be a downgrade, and nothing is started.
        self.sandbox.write_description(self.upgrade_key, "2.1.0.5")
        result, parameters = self.run_program(program, "2.1.0.5")
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(self.last_run(2),
                         opening_lines(parameters, "2.1.0.5", self.upgrade_key) +
                         self.found_lines("3.0.0") +
                         ["Newer version found on this computer. Installation ist not required.",
                          CLOSING_BANNER])
        self.assertInstalled("3.0.0")

    def test_uninstall_through_the_program_removes_a_newer_version(self):
        # The description file's version is older than the one installed: an installation
        # would be skipped, an uninstall is not.
        self.install_directly("3.0.0")
        self.assertInstalled("3.0.0")
        program = self.sandbox.place_program()
        self.sandbox.write_description(self.upgrade_key, "2.1.0")
        parameters = "msiexec.exe /x %s /qn" % self.packages["3.0.0"][0]
        result = self.sandbox.run_program(program, parameters[len("msiexec.exe "):])
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(self.last_run(1),
                         opening_lines(parameters, "2.1.0", self.upgrade_key) +
                         ["No installation requested: msiexec is started without a version "
                          "check.",
                          "Installation will be started, parameters are: " + parameters,
                          PROCESS_ID_LINE,
                          "Exit code of installation: 0",
                          CLOSING_BANNER])
        self.assertIsNone(reg_query(UPGRADE_CODES_KEY + self.upgrade_key))
        self.assertIsNone(reg_query(PRODUCTS_KEY + self.product_key("3.0.0")))
        self.assertFalse(os.path.exists(INSTALLED_FILE))

    def write_utf16_description(self, version, encoding):
        """The description file as Notepad's "Unicode" or PowerShell's redirection saves it:
        a byte order mark, CR LF, and a character outside the code page in another line."""
        text = ('<?xml version="1.0" encoding="utf-16"?>\r\n'
                '<Package name="\u041f\u0430\u043a\u0435\u0442">\r\n'
                "  <UpgradeCode>%s</UpgradeCode>\r\n"
                "  <DisplayVersion>%s</DisplayVersion>\r\n</Package>\r\n") % (self.upgrade_key,
                                                                              version)
        mark = b"\xff\xfe" if encoding == "utf-16-le" else b"\xfe\xff"
        with open(os.path.join(self.sandbox.app, "Quillmore.xml"), "wb") as file:
            file.write(mark + text.encode(encoding))

    def detect(self):
        """What the tool beside the description file answers for a detection rule."""
        tool = os.path.join(self.sandbox.app, "QuillmoreTool.exe")
        shutil.copyfile(TOOL, tool)
        result = wine(windows_path(tool), "check", "--detect", check=False)
        return result.returncode, result.stdout

    def test_utf16_description_files_install_skip_and_detect(self):
        program = self.sandbox.place_program()
        # Nothing installed: the installation runs.
        self.write_utf16_description("2.1.0", "utf-16-le")
        self.assertEqual(self.detect(), (0, b""))
        result, parameters = self.run_program(program, "2.1.0")
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(self.last_run(1),
                         opening_lines(parameters, "2.1.0", self.upgrade_key) +
                         not_found_lines(self.upgrade_key) +
                         ["Installation will be started, parameters are: " + parameters,
                          PROCESS_ID_LINE, "Exit code of installation: 0", CLOSING_BANNER])
        self.assertInstalled("2.1.0")

        # A newer version installed: nothing is started, whichever the byte order.
        self.install_directly("3.0.0")
        for runs, encoding in ((2, "utf-16-be"), (3, "utf-16-le")):
            self.write_utf16_description("2.1.0", encoding)
            self.assertEqual(self.detect(), (0, b"Installed: %s 3.0.0, newer than 2.1.0\r\n" %
                                             self.packages["3.0.0"][0].encode()))
            result, parameters = self.run_program(program, "2.1.0")
            self.assertEqual(result.exit_code, 0)
            self.assertEqual(self.last_run(runs),
                             opening_lines(parameters, "2.1.0", self.upgrade_key) +
                             self.found_lines("3.0.0") +
                             ["Newer version found on this computer. Installation ist not "
                              "required.", CLOSING_BANNER])
        self.assertInstalled("3.0.0")

    def test_installs_from_a_folder_named_outside_the_code_page(self):
        folder = os.path.join(self.sandbox.root, "пакет")
        os.makedirs(folder)
        package = os.path.join(folder, "product-2.1.0.msi")
        shutil.copyfile(self.packages["2.1.0"][1], package)
        program = self.sandbox.place_program()
        self.sandbox.write_description(self.upgrade_key, "2.1.0")

        parameters = "msiexec.exe /i %s /qn" % windows_path(package)
        result = self.sandbox.run_program(program, parameters[len("msiexec.exe "):],
                                          encoding="utf-16")
        self.assertEqual(result.exit_code, 0)
        # The log holds the path's ANSI form; the installer got the real one.
        logged = ansi_form(parameters)
        self.assertEqual(self.last_run(1),
                         opening_lines(logged, "2.1.0", self.upgrade_key) +
                         not_found_lines(self.upgrade_key) +
                         ["Installation will be started, parameters are: " + logged,
                          PROCESS_ID_LINE,
                          "Exit code of installation: 0",
                          CLOSING_BANNER])
        self.assertInstalled("2.1.0")

    def test_installs_into_a_folder_given_with_a_trailing_backslash(self):
        # The usual spelling of a folder property; the C runtime would read its \" as a quote.
        folder = os.path.join(DRIVE_C, "Program Files", "Quillmore Test")
        self.assertFalse(os.path.exists(folder))
        self.addCleanup(shutil.rmtree, folder, True)
        program = self.sandbox.place_program()
        self.sandbox.write_description(self.upgrade_key, "2.1.0")

        parameters = ('msiexec.exe /i %s /qn INSTALLDIR="C:\\Program Files\\Quillmore Test\\"'
                      % self.package("2.1.0"))
        result = self.sandbox.run_program(program, parameters[len("msiexec.exe "):])
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(self.last_run(1)[-4], "Installation will be started, parameters are: " +
                         parameters)
        with open(os.path.join(folder, "version.txt")) as file:
            self.assertEqual(file.read().strip(), "2.1.0")
        self.assertFalse(os.path.exists(INSTALLED_FILE))


if __name__ == "__main__":
    unittest.main(verbosity=2)
