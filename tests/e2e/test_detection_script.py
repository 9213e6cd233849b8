"""The detection script of `QuillmoreTool.exe detection-script`, run by PowerShell 7
(QUILLMORE_PWSH, installed by scripts/install-dependencies.sh) with its registry region
replaced by detection_script_registry.ps1, which reads this Wine prefix's registry, and its
ANSI code page set to Wine's, 1252: over a table of registry states, some made by Wine's own
msiexec with real packages, the script answers as `check --detect` does, in FullLanguage and
in ConstrainedLanguage mode. Also: the script as it ships (ASCII, CR LF, its size, Windows
PowerShell 5.1's language and .NET members only, and what 5.1 allows in ConstrainedLanguage
mode), the version order's table through its own functions, where it cannot decide (a
registry that fails, data .NET does not read, text ConstrainedLanguage mode cannot convert, a
32-bit PowerShell in that mode), and the command's own answers."""
import json
import ntpath
import os
import re
import shutil
import subprocess
import unittest
import uuid

from harness import PRODUCTS_KEY, WINE, new_code, wine, wine_environment, windows_path
from test_real_msi import build_packages, packed_guid, upgrade_code
from test_tool import ToolTestCase, guid_digits, project_version

HERE = os.path.dirname(os.path.abspath(__file__))
PWSH = os.environ.get("QUILLMORE_PWSH", "")
VERSION_TABLE = os.path.join(HERE, "..", "detection", "version_order_cases.tsv")
REGION = re.compile(rb"^#region registry\r\n.*?^#endregion registry\r\n", re.M | re.S)
SYSTEM_CODE_PAGE = b"\r\n$AnsiCodePage = 0\r\n"
WINE_CODE_PAGE = b"\r\n$AnsiCodePage = 1252\r\n"
MODES = ("FullLanguage", "ConstrainedLanguage")
# PowerShell 7 colours the error records it shows, even on a redirected standard error.
COLOURS = re.compile(rb"\x1b\[[0-9;]*m")
UPGRADE_KEYS = "HKEY_LOCAL_MACHINE\\Software\\Classes\\Installer\\UpgradeCodes\\"
# A region whose every read fails, as a registry that refuses access would.
FAILING_REGION = b"""#region registry
function Get-RegistryValueNames { param([string]$Path) throw "access denied: $Path" }
function Get-RegistryValue { param([string]$Path, [string]$Name) throw "access denied: $Path" }
#endregion registry
"""
# Names the products, but every DisplayVersion read fails.
FAILING_VALUE_REGION = b"""#region registry
function Get-RegistryValueNames {
    param([string]$Path)
    if ($Path -like '*\\InstallProperties') { return , [string[]]@('DisplayVersion') }
    return , [string[]]@('C7A5F3D1E2B9D6C4E8F01A2B3C4D5E21')
}
function Get-RegistryValue { param([string]$Path, [string]$Name) throw "access denied: $Path" }
#endregion registry
"""


# The DisplayVersion as a .reg file gives it, of each type.
def text(value):
    return '"%s"' % value.replace("\\", "\\\\").replace('"', '\\"')


def typed(kind, data):
    return "hex(%x):%s" % (kind, ",".join("%02x" % byte for byte in data))


def expandable(value):
    return typed(2, (value + "\0").encode("utf-16-le"))


def multiple(*values):
    return typed(7, "".join(value + "\0" for value in values + ("",)).encode("utf-16-le"))


def dword(value):
    return "dword:%08x" % value


def binary(data):
    return "hex:" + ",".join("%02x" % byte for byte in data)


NO_VERSION = None  # the product key without a DisplayVersion
NO_KEY = "!"  # no InstallProperties key at all

# name, requested version, the products' DisplayVersions in the registry's order (Wine keeps
# a key's values in the order of their names).
STATES = [
    ("no key", "2.1.0", None),
    ("a key without values", "2.1.0", []),
    ("one older", "2.1.0", [text("2.0.5")]),
    ("one the same", "2.1.0", [text("2.1.0")]),
    ("one newer", "2.1.0", [text("3.0.0")]),
    ("the walk ends at the first newer", "2.1.0",
     [text("2.0.5"), text("2.1.0"), text("3.0.0"), text("9.0")]),
    ("the first of the same version", "2.1.0", [text("2.1.0"), text("1.0"), text("2.1.0")]),
    ("no product key, then older", "2.1.0", [NO_KEY, text("2.0")]),
    ("no product key, then the same", "2.1.0", [NO_KEY, text("2.1.0")]),
    ("no DisplayVersion", "2.1.0", [NO_VERSION]),
    ("no DisplayVersion is the empty text", "0", [NO_VERSION]),
    ("an empty DisplayVersion", "0", [text("")]),
    ("no product key counts for nothing", "0", [NO_KEY]),
    ("letters", "2.1.0", [text("3.0.0-beta")]),
    ("letters alone", "2.1.0", [text("abc")]),
    ("an empty field", "2.1.0", [text("2..1")]),
    ("a trailing dot", "2.1.0", [text("2.1.0.")]),
    ("leading zeros", "2.1.0", [text("02.01.00")]),
    ("blanks", "2.1.0", [text(" 2.\t1 .0 ")]),
    ("signs", "2.1.0", [text("-3.0.0"), text("+3.0.0")]),
    ("a field beyond 32 bits", "2147483647.1", [text("99999999999.0")]),
    ("300 characters", "2.1.0", [text("2.1." + "0" * 295 + "5")]),
    ("the longest DisplayVersion read", "0", [text("1" + "0" * 1998)]),
    ("one character too long to be read", "0", [text("1" + "0" * 1999)]),
    ("numbers before the count", "3.0.0", [text("2.1.0.5")]),
    ("numbers before the count, newer", "2.1.0.5", [text("3.0.0")]),
    ("the count where the numbers are equal", "2.1", [text("2.1.0")]),
    ("fewer fields, all equal", "2.1.0.0", [text("2.1.0")]),
    ("REG_DWORD", "2.1", [dword(0x00302E33)]),
    ("REG_DWORD without a zero byte", "2.1", [dword(0x31302E33)]),
    ("REG_QWORD", "2.1.0", [typed(11, b"3.0.1\0\0\0")]),
    ("REG_EXPAND_SZ", "2.1.0", [expandable("%SystemRoot%3.0")]),
    ("REG_EXPAND_SZ with a number", "2.1.0", [expandable("3.0.1")]),
    ("REG_MULTI_SZ", "2.1.0", [multiple("2.1.0", "9.0")]),
    ("REG_BINARY", "2.1.0", [binary(b"3.0.1")]),
    ("REG_BINARY with a zero byte", "2.1.0", [binary(b"2.1\x009")]),
    ("an older, then the same", "2.1.0", [text("2.0.9"), text("2.1.0")]),
    ("REG_RESOURCE_LIST after a newer product", "2.1.0", [text("3.0"), typed(8, b"9.0\0")]),
    ("outside ASCII, in code page 1252", "2.1.0", [text("2.1.0-\u00e9\u20ac")]),
    ("outside code page 1252", "2.1.0", [text("3.0-\u03b2")]),
]
# States where ConstrainedLanguage mode, which converts only ASCII, cannot decide.
ASCII_ONLY = ("outside ASCII, in code page 1252", "outside code page 1252")


def pwsh(*arguments, extra_env=None):
    """(exit code, standard output, standard error) of a PowerShell run."""
    result = subprocess.run([PWSH, "-NoProfile", "-NonInteractive", *arguments],
                            env=wine_environment(extra_env), stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=300, check=False)
    return result.returncode, result.stdout, result.stderr


class DetectionScriptTest(ToolTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if not PWSH or not os.access(PWSH, os.X_OK):
            raise RuntimeError("no PowerShell at %r: run scripts/install-dependencies.sh" % PWSH)

    def setUp(self):
        super().setUp()
        self.keys = []
        self.addCleanup(self.delete_keys)

    # -- the registry

    def import_keys(self, keys):
        """`keys`: (key, [(value name, .reg data)]) pairs, imported in the 64-bit view from a
        UTF-16 file (Wine takes the string types of a file in ASCII for ANSI bytes); a key
        written "-KEY" is deleted."""
        lines = ["Windows Registry Editor Version 5.00", ""]
        for key, values in keys:
            lines += ["[%s]" % key] + ['"%s"=%s' % value for value in values] + [""]
        path = os.path.join(self.sandbox.root, "import-%s.reg" % uuid.uuid4().hex[:8])
        with open(path, "wb") as file:
            file.write(("\ufeff" + "\r\n".join(lines) + "\r\n").encode("utf-16-le"))
        wine("reg", "import", windows_path(path), "/reg:64")

    def delete_keys(self):
        if self.keys:
            self.import_keys([("-" + key, []) for key in self.keys])

    def add_states(self, states):
        """The upgrade code of each new state, in one import: its key holds one product for
        each of its versions (none at all for None), each product's code after the one
        before."""
        codes = []
        keys = []
        for versions in states:
            codes.append(new_code())
            if versions is None:
                continue
            products = sorted(new_code() for _ in versions)
            keys.append((UPGRADE_KEYS + codes[-1], [(product, '""') for product in products]))
            for product, version in zip(products, versions):
                if version != NO_KEY:
                    keys.append((PRODUCTS_KEY + product + "\\InstallProperties",
                                 [] if version is None else [("DisplayVersion", version)]))
        self.keys += [key for key, _ in keys]
        self.import_keys(keys)
        return codes

    # -- the tool and the scripts

    def description_file(self, code, version, name=None):
        """A description file of its own in the sandbox; its Windows path."""
        path = os.path.join(self.sandbox.root, name or "%s-%s.xml" % (code, version))
        with open(path, "wb") as file:
            file.write(("<Package>\r\n  <UpgradeCode>%s</UpgradeCode>\r\n"
                        "  <DisplayVersion>%s</DisplayVersion>\r\n</Package>\r\n" %
                        (code, version)).encode("ascii"))
        return windows_path(path)

    def script(self, description):
        """The script the tool writes for the description file, as it ships."""
        target = description[:-len(".xml")] + ".ps1"
        self.assertEqual(self.run_tool("detection-script", description, "-o", target),
                         (0, b"", b""))
        with open(os.path.join(self.sandbox.root, ntpath.basename(target)), "rb") as file:
            return file.read()

    def shipped(self, script):
        """The script unchanged in a file; its Unix path."""
        path = os.path.join(self.sandbox.root, "shipped-%s.ps1" % uuid.uuid4().hex[:8])
        with open(path, "wb") as file:
            file.write(script)
        return path

    def as_tested(self, script, region=None):
        """The script with its registry region replaced and its ANSI code page set to Wine's,
        and nothing else changed; its Unix path."""
        if region is None:
            with open(os.path.join(HERE, "detection_script_registry.ps1"), "rb") as file:
                region = file.read().replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        self.assertEqual(len(REGION.findall(script)), 1)
        self.assertEqual(script.count(SYSTEM_CODE_PAGE), 1)
        path = os.path.join(self.sandbox.root, "tested-%s.ps1" % uuid.uuid4().hex[:8])
        with open(path, "wb") as file:
            file.write(REGION.sub(lambda _: region, script).replace(SYSTEM_CODE_PAGE,
                                                                   WINE_CODE_PAGE))
        return path

    def registry_reading(self):
        """What the tests' registry region needs: Wine, and a file for its exports."""
        exchange = os.path.join(self.sandbox.root, "export.reg")
        return {"QUILLMORE_REG_WINE": WINE, "QUILLMORE_REG_EXPORT_UNIX": exchange,
                "QUILLMORE_REG_EXPORT_WINDOWS": windows_path(exchange)}

    def run_scripts(self, paths, mode, extra_env=None):
        """{path: (exit code, standard output, standard error)} of each script, run in one
        PowerShell in the language mode `mode`, its registry region reading this prefix's
        registry."""
        code, output, errors = pwsh("-File", os.path.join(HERE, "run_detection_scripts.ps1"),
                                    mode, *paths,
                                    extra_env={**self.registry_reading(), **(extra_env or {})})
        self.assertEqual((code, errors), (0, b""), output)
        return {result["script"]: (result["exit"], result["out"].encode(), result["err"].encode())
                for result in json.loads(output)}

    def run_alone(self, path, mode, extra_env=None):
        """(exit code, standard output, standard error) of one script in a PowerShell of its
        own, started in the language mode `mode`, its colours taken out."""
        command = "& '%s'; exit $LASTEXITCODE" % path
        if mode == "ConstrainedLanguage":
            command = "$ExecutionContext.SessionState.LanguageMode = 'ConstrainedLanguage'; " + command
        code, output, errors = pwsh("-Command", command,
                                    extra_env={**self.registry_reading(), **(extra_env or {})})
        return code, output, COLOURS.sub(b"", errors)

    def check_detect(self, description):
        """check --detect's answer as the script gives it: its text from the ANSI code page,
        LF line ends."""
        exit_code, output, _ = self.run_tool("check", "--detect", description)
        self.assertIn(exit_code, (0, 1))
        return exit_code, output.decode("cp1252").replace("\r\n", "\n").encode()

    def assertAgrees(self, cases, modes=MODES):
        """`cases`: (name, description file). The script of each answers as check --detect,
        in each language mode of `modes`. Returns the scripts as tested."""
        scripts = [self.as_tested(self.script(description)) for _, description in cases]
        expected = [self.check_detect(description) for _, description in cases]
        for mode in modes:
            answers = self.run_scripts(scripts, mode)
            for (name, _), script, (exit_code, output) in zip(cases, scripts, expected):
                with self.subTest(name, mode=mode):
                    self.assertEqual(answers[script], (exit_code, output, b""))
        return scripts

    # -- the tests

    def test_agrees_with_check_detect_over_registry_states(self):
        codes = self.add_states([versions for _, _, versions in STATES])
        cases = [(name, self.description_file(code, requested))
                 for (name, requested, _), code in zip(STATES, codes)]
        self.assertAgrees([case for case in cases if case[0] not in ASCII_ONLY])
        scripts = self.assertAgrees([case for case in cases if case[0] in ASCII_ONLY],
                                    ["FullLanguage"])
        # ConstrainedLanguage mode has no .NET encodings: a character outside ASCII leaves it
        # undecided rather than guessing its byte.
        for code, output, errors in self.run_scripts(scripts, "ConstrainedLanguage").values():
            self.assertEqual((code, output), (1, b""))
            self.assertRegex(errors, rb"\Acannot decide: the DisplayVersion of [^\n]* cannot be "
                             rb"read: it holds U\+(00E9|03B2), and ConstrainedLanguage mode "
                             rb"converts only ASCII to the ANSI code page\n\Z")

    def test_runs_constrained(self):
        """The harness's ConstrainedLanguage mode is the mode the scripts see, and a script's
        error records reach its standard error."""
        control = os.path.join(self.sandbox.root, "control.ps1")
        with open(control, "w") as file:
            file.write("$ErrorActionPreference = 'Stop'\n"
                       "$ExecutionContext.SessionState.LanguageMode\n"
                       "[System.Text.Encoding]::GetEncoding(0) | Out-Null\n")
        answers = self.run_scripts([control], "ConstrainedLanguage")
        code, output, errors = answers[control]
        self.assertEqual((code, output), (1, b"ConstrainedLanguage\n"))
        self.assertIn(b"Method invocation is supported only on core types", errors)
        self.assertEqual(self.run_scripts([control], "FullLanguage")[control],
                         (0, b"FullLanguage\n", b""))

    def test_agrees_with_check_detect_while_wine_installs_real_packages(self):
        packages = build_packages(os.path.join(self.sandbox.root, "packages"))
        code = packed_guid(upgrade_code())

        def uninstall_everything():
            for product, _ in packages.values():
                self.sandbox.run(None, "msiexec.exe /x %s /qn" % product)
        self.addCleanup(uninstall_everything)
        requested = {"2.1.0": ["2.0.5", "2.1.0", "3.0.0", "2.1", "2.1.0.1"],
                     "3.0.0": ["2.1.0", "3.0.0", "3.0.0.1", "3"]}
        for installed, versions in requested.items():
            result = self.sandbox.run(None, "msiexec.exe /i %s /qn" %
                                      windows_path(packages[installed][1]))
            self.assertEqual(result.exit_code, 0)
            self.assertAgrees([("%s installed, %s requested" % (installed, version),
                                self.description_file(code, version, "%s-%s.xml" % (installed, version)))
                               for version in versions])

    def test_script_as_it_ships(self):
        code = new_code()
        description = self.description_file(code, "2.1.0.7")
        script = self.script(description)
        # Standard output holds the same bytes.
        self.assertEqual(self.run_tool("detection-script", description), (0, script, b""))
        self.assertLess(len(script), 32 * 1024)
        self.assertTrue(all(byte < 0x80 for byte in script))
        self.assertEqual(script.count(b"\n"), script.count(b"\r\n"))
        self.assertEqual(script.count(b"\r"), script.count(b"\r\n"))
        digits = guid_digits(code)
        guid = "{%s-%s-%s-%s-%s}" % (digits[:8], digits[8:12], digits[12:16], digits[16:20],
                                     digits[20:])
        header = script[:script.index(b"\r\n\r\n")].decode("ascii")
        for shown in (code, guid, "2.1.0.7", "QuillmoreTool " + project_version(), "Intune",
                      "Configuration Manager", "Set-AuthenticodeSignature"):
            self.assertIn(shown, header)

        # Windows PowerShell 5.1's language and members only, and outside the FullLanguage
        # branches what 5.1 allows in ConstrainedLanguage mode; the check itself finds what
        # 5.1 lacks or that mode refuses.
        check = os.path.join(HERE, "windows_powershell_51.ps1")
        self.assertEqual(pwsh("-File", check, self.shipped(script)), (0, b"", b""))
        later = os.path.join(self.sandbox.root, "later.ps1")
        with open(later, "w") as file:
            file.write("$a = $true ? 1 : 2\n$b = $null ?? 1\n$b ??= 2\n$c = ${a}?.Length\n"
                       "$d = ${a}?[0]\nGet-Date && Get-Date\nWrite-Host 'x'\n"
                       "$e = [System.Net.WebClient]::new()\n$a.ToString()\n"
                       "$f = [System.Text.Encoding]::GetEncoding(0)\n"
                       "if ($FullLanguage) { $g = [System.Text.Encoding]::GetEncoding(0) }\n"
                       "$h = 'x'.GetBytes()\n$i = [string]::Length\n")
        code, output, errors = pwsh("-File", check, later)
        self.assertEqual((code, errors), (0, b""))
        for found in (b"ternary", b"operator QuestionQuestion:", b"QuestionQuestionEquals",
                      b"?. or ?[]: line 4", b"?. or ?[]: line 5", b"&& or ||",
                      b"command Get-Date", b"command Write-Host", b"type System.Net.WebClient",
                      b"member ToString",
                      b"in ConstrainedLanguage mode, type System.Text.Encoding: line 10",
                      b"in ConstrainedLanguage mode, member GetBytes: line 12",
                      b"in ConstrainedLanguage mode, static member Length: line 13"):
            self.assertIn(found, output)
        self.assertNotIn(b"line 11", output)

    def test_version_order_table_through_the_script(self):
        script = os.path.join(self.sandbox.root, "order.ps1")
        with open(script, "wb") as file:
            file.write(self.script(self.description_file(new_code(), "1.0")))
        code, output, errors = pwsh("-File", os.path.join(HERE, "script_version_order.ps1"),
                                    script, VERSION_TABLE)
        self.assertEqual((code, errors), (0, b""))
        lines = output.decode().splitlines()
        self.assertEqual(lines[:-1], [])
        self.assertGreater(int(lines[-1].split(": ")[1]), 30)

    def test_undecided_where_it_cannot_read_as_the_program_reads(self):
        failing_script = self.script(self.description_file(new_code(), "2.1.0"))
        failing = [self.as_tested(failing_script, region)
                   for region in (FAILING_REGION, FAILING_VALUE_REGION)]
        # REG_RESOURCE_LIST data, which Quillmore.exe reads as bytes and .NET not at all.
        unread_code, newer_code = self.add_states([[typed(8, b"9.0\0")], [text("3.0")]])
        unread = self.as_tested(self.script(self.description_file(unread_code, "2.1.0")))
        newer = self.as_tested(self.script(self.description_file(newer_code, "2.1.0")))
        newer_line = rb"\AInstalled: \{[0-9A-F-]{36}\} 3\.0, newer than 2\.1\.0\n\Z"
        # A 32-bit PowerShell on 64-bit Windows.
        wow64 = {"PROCESSOR_ARCHITEW6432": "AMD64"}
        for mode in MODES:
            with self.subTest(mode=mode):
                answers = self.run_scripts(failing + [unread], mode)
                for path in failing:
                    code, output, errors = answers[path]
                    self.assertEqual((code, output), (1, b""))
                    self.assertRegex(errors, rb"\Acannot decide: [^\n]*access denied[^\n]*\n\Z")
                code, output, errors = answers[unread]
                self.assertEqual((code, output), (1, b""))
                self.assertRegex(errors, rb"\Acannot decide: the DisplayVersion of [^\n]* is of "
                                 rb"a registry type PowerShell does not read\n\Z")

                # As processes of their own: one line on standard output or on standard error,
                # and the exit code. As shipped, on Linux, the script finds no registry.
                code, output, errors = self.run_alone(newer, mode)
                self.assertEqual((code, errors), (0, b""))
                self.assertRegex(output, newer_line)
                for path in (failing[0], self.shipped(failing_script)):
                    code, output, errors = self.run_alone(path, mode)
                    self.assertEqual((code, output), (1, b""))
                    self.assertRegex(errors, rb"\Acannot decide: [^\n]*\n\Z")

                # FullLanguage mode chooses the 64-bit view itself; the cmdlets cannot.
                code, output, errors = self.run_scripts([newer], mode, wow64)[newer]
                if mode == "FullLanguage":
                    self.assertEqual((code, errors), (0, b""))
                    self.assertRegex(output, newer_line)
                else:
                    self.assertEqual((code, output, errors), (1, b"", (
                        b"cannot decide: a 32-bit PowerShell in ConstrainedLanguage mode cannot "
                        b"read the registry's 64-bit view; run the script as a 64-bit process\n")))

    def test_command_line_and_refused_description_files(self):
        code = new_code()
        description = self.description_file(code, "2.1.0")
        target = os.path.join(self.sandbox.root, "detect.ps1")
        with open(target, "wb") as file:
            file.write(b"kept\r\n")
        self.assertEqual(self.run_tool("detection-script", description, "-o", windows_path(target)),
                         (1, b"", b"QuillmoreTool detection-script: %s: it exists; add --force "
                          b"to write over it.\r\n" % windows_path(target).encode()))
        self.assertEqual(self.run_tool("detection-script", "--force", description, "-o",
                                       windows_path(target)), (0, b"", b""))
        with open(target, "rb") as file:
            self.assertEqual(file.read(), self.run_tool("detection-script", description)[1])
        self.assertEqual(self.run_tool("detection-script", description, "-o", description),
                         (1, b"", b"QuillmoreTool detection-script: %s: it is the description "
                          b"file itself; name another file.\r\n" % description.encode()))
        # Beside the tool by default.
        shutil.copyfile(os.path.join(self.sandbox.root, ntpath.basename(description)),
                        self.description)
        self.assertEqual(self.run_tool("detection-script"),
                         self.run_tool("detection-script", description))
        missing = windows_path(os.path.join(self.sandbox.root, "missing.xml"))
        self.assertEqual(self.run_tool("detection-script", missing), (1, b"", (
            "QuillmoreTool detection-script: %s: no such file.\r\n" % missing).encode()))
        self.assertEqual(self.run_tool("detection-script", "--force")[0], 2)

        # What Quillmore.exe refuses, with check's Problem lines; an upgrade code with only its
        # dashes removed whose packed form has no key here passes, as check passes it.
        guid = "{%s-%s-%s-%s-%s}" % (code[:8], code[8:12], code[12:16], code[16:20], code[20:])
        refused = [("a GUID", self.description_file(guid, "2.1.0", "guid.xml")),
                   ("no upgrade code", self.description_file("", "2.1.0", "no-code.xml")),
                   ("a version of letters", self.description_file(code, "2.1.x", "letters.xml"))]
        for name, refused_file in refused:
            with self.subTest(name):
                exit_code, output, errors = self.run_tool("detection-script", refused_file)
                self.assertEqual((exit_code, output), (3, b""))
                problems = re.findall(rb"\r\n(Problem: [^\r]*\r\n)",
                                      self.run_tool("check", refused_file)[1])
                self.assertEqual(len(problems), 1)
                self.assertEqual(errors, b"QuillmoreTool detection-script: %s: no script is "
                                 b"written for this file.\r\n%s" % (refused_file.encode(),
                                                                      problems[0]))
        unpacked = self.description_file(guid.strip("{}").replace("-", ""), "2.1.0", "dashless.xml")
        self.assertEqual(self.run_tool("check", unpacked)[0], 0)
        self.assertEqual(self.run_tool("detection-script", unpacked)[0], 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
