"""Shared helpers of the end-to-end tests: the Windows program run under Wine.

CTest passes the paths in the environment:
    QUILLMORE_WINEPREFIX    the prefix made for this test run (wine_prefix.py)
    QUILLMORE_EXE           the program under test (windows-x64 build)
    QUILLMORE_LAUNCHER      launcher.exe: starts a program as a case file says, prints its
                            exit code in all 32 bits
    QUILLMORE_STUB_MSIEXEC  stub_msiexec.exe: records its command line, ends with a chosen code
    QUILLMORE_PROGRAM_BITS  32 for the shipped 32-bit build, 64 (the default) for the other
    QUILLMORE_WINE          the Wine loader to start programs with ("wine" by default); the
                            32-bit build's comes from scripts/setup-wine32.sh
    WINEARCH                win32 for a prefix of 32-bit Windows; win64 by default

Every test gets a Sandbox, a fresh directory in the prefix's drive C. Runs go through the
launcher, so the command line text, working directory and environment (TEMP above all:
Wine ignores the Unix one) are exactly what the case asks for. Both builds run the same
cases: a 32-bit program in a win64 prefix is a WoW64 process, so the lines and paths that
depend on that come from here.

Wine takes a process's ANSI code page from its Unix locale: every Wine call here runs with
LC_ALL=C.UTF-8, which gives code page 1252, unless a case sets LC_ALL itself.
"""
import datetime
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import uuid

PREFIX = os.environ.get("QUILLMORE_WINEPREFIX", "")
PROGRAM = os.environ.get("QUILLMORE_EXE", "")
LAUNCHER = os.environ.get("QUILLMORE_LAUNCHER", "")
STUB_MSIEXEC = os.environ.get("QUILLMORE_STUB_MSIEXEC", "")
WINE = os.environ.get("QUILLMORE_WINE", "wine")
PROGRAM_IS_32BIT = os.environ.get("QUILLMORE_PROGRAM_BITS", "64") == "32"
SYSTEM_IS_64BIT = os.environ.get("WINEARCH", "win64") != "win32"
WOW64 = PROGRAM_IS_32BIT and SYSTEM_IS_64BIT

DRIVE_C = os.path.join(PREFIX, "drive_c")
SANDBOXES = os.path.join(DRIVE_C, "quillmore-e2e")
# The system directory as the program sees it: under WoW64, system32 is redirected to
# syswow64, and the installer started from there reports that path as its own.
SYSTEM_DIRECTORY = "syswow64" if WOW64 else "system32"
SYSTEM_MSIEXEC = os.path.join(DRIVE_C, "windows", SYSTEM_DIRECTORY, "msiexec.exe")
SYSTEM_INSTALLER = "C:\\windows\\%s\\msiexec.exe" % SYSTEM_DIRECTORY
# Under WoW64 the stub also stands in for the 64-bit installer, where it would show that the
# redirection failed.
STUB_PLACES = [SYSTEM_MSIEXEC] + (
    [os.path.join(DRIVE_C, "windows", "system32", "msiexec.exe")] if WOW64 else [])
PRODUCTS_KEY = ("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Installer"
                "\\UserData\\S-1-5-18\\Products\\")
UPGRADE_CODES_KEY = "HKEY_CLASSES_ROOT\\Installer\\UpgradeCodes\\"

OPENING_BANNER = "=========== Logging started - Application Quillmore ===========\n"
CLOSING_BANNER = "=========== Logging finished - Application Quillmore ===========\n\n"
BITNESS_LINE = "64Bit-OS detected" if SYSTEM_IS_64BIT else "32Bit-OS detected"
MISSING_FILE_LINE = "No XML-file found. Application will be terminated with ExitCode 2."

# Day and month with a leading zero, the hour without one.
STAMP = re.compile(r"^\[(\d\d)\.(\d\d)\.(\d{4}) at (\d|1\d|2[0-3]):([0-5]\d):([0-5]\d)\] ")

# Set while the stub stands in for the system installer: Wine then has to load it as a
# native program instead of its own built-in one.
_stub_installed = False


def check_environment():
    for name, value in (("QUILLMORE_WINEPREFIX", PREFIX), ("QUILLMORE_EXE", PROGRAM),
                        ("QUILLMORE_LAUNCHER", LAUNCHER),
                        ("QUILLMORE_STUB_MSIEXEC", STUB_MSIEXEC)):
        if not value:
            raise RuntimeError(name + " is not set: run the tests through ctest")
    if not os.path.isdir(DRIVE_C):
        raise RuntimeError("no Wine prefix at " + PREFIX)


def windows_path(unix_path):
    """C:\\... for a path inside the prefix's drive C."""
    relative = os.path.relpath(os.path.abspath(unix_path), DRIVE_C)
    if relative.startswith(".."):
        raise ValueError(unix_path + " is not on drive C of the prefix")
    return "C:\\" + ("" if relative == "." else relative.replace("/", "\\"))


def wine_environment(extra=None):
    env = dict(os.environ)
    env["WINEPREFIX"] = PREFIX
    env["WINEDEBUG"] = "-all"
    overrides = "mscoree,mshtml="
    if _stub_installed:
        overrides += ";msiexec.exe=n"
    env["WINEDLLOVERRIDES"] = overrides
    env["LC_ALL"] = "C.UTF-8"
    env.update(extra or {})
    return env


def wine(*arguments, extra_env=None, timeout=120, check=True, cwd=None):
    """Runs a Windows program of the prefix (reg, launcher, ...) and returns its result;
    `cwd`, a folder on drive C, is its current directory. Output goes through files, not
    pipes: a Wine service process started on the way would keep a pipe open long after the
    program ended."""
    with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
        result = subprocess.run(["setarch", "-R", WINE, *arguments], cwd=cwd,
                                env=wine_environment(extra_env), stdin=subprocess.DEVNULL,
                                stdout=stdout, stderr=stderr, timeout=timeout, check=False)
        stdout.seek(0)
        stderr.seek(0)
        result.stdout, result.stderr = stdout.read(), stderr.read()
    if check and result.returncode != 0:
        raise AssertionError("wine %s failed (status %d): %s" % (
            " ".join(arguments), result.returncode, result.stderr.decode("latin-1")))
    return result


def encode(text, encoding="cp1252"):
    """Text for the launcher: "utf-16" keeps every UTF-16 unit, a lone surrogate included."""
    if isinstance(text, bytes):
        return text
    if encoding == "utf-16":
        return text.encode("utf-16-le", "surrogatepass")
    return text.encode(encoding)


def ansi_form(text):
    """The text as the program logs it under code page 1252: what WideCharToMultiByte with
    CP_ACP and no flags makes of it, each UTF-16 unit that the code page cannot hold turned
    into its default character '?' (two for a character outside the BMP). Only for text
    without best-fit mappings, such as Cyrillic, CJK and characters outside the BMP."""
    return "".join(c if c.encode("cp1252", "ignore") else "??" if ord(c) > 0xFFFF else "?"
                   for c in text)


class RunResult:
    def __init__(self, exit_codes, output):
        self.exit_codes = exit_codes  # one per copy, in the order they were started
        self.exit_code = exit_codes[0]
        self.output = output
        # Seconds from the start of the first copy to the end of the last, where a file was
        # held.
        elapsed = re.search(r"^elapsed-ms=(\d+)\r?$", output, re.MULTILINE)
        self.elapsed = int(elapsed.group(1)) / 1000 if elapsed else None

    def __repr__(self):
        return "RunResult(exit_codes=%s)" % ", ".join("0x%08X" % code for code in self.exit_codes)


class Sandbox:
    """A fresh directory on drive C for one test: the program, its description file, a TEMP
    directory and the stub installer's files."""

    def __init__(self):
        self.root = os.path.join(SANDBOXES, uuid.uuid4().hex[:12])
        self.app = os.path.join(self.root, "app")
        self.temp = os.path.join(self.root, "temp")
        self.stub = os.path.join(self.root, "stub")
        for directory in (self.app, self.temp, self.stub):
            os.makedirs(directory)
        self._cases = 0

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)

    # -- the program and its description file

    def place_program(self, directory=None, name="Quillmore.exe"):
        """Copies the program into a directory of the sandbox; returns its Windows path."""
        directory = directory or self.app
        os.makedirs(directory, exist_ok=True)
        target = os.path.join(directory, name)
        shutil.copyfile(PROGRAM, target)
        return windows_path(target)

    def write_description(self, upgrade_code, version, directory=None):
        directory = directory or self.app
        text = ('<?xml version="1.0" encoding="windows-1252"?>\r\n<Package>\r\n'
                "  <UpgradeCode>%s</UpgradeCode>\r\n"
                "  <DisplayVersion>%s</DisplayVersion>\r\n</Package>\r\n") % (upgrade_code, version)
        with open(os.path.join(directory, "Quillmore.xml"), "wb") as file:
            file.write(text.encode("cp1252"))

    def program_with_description(self, upgrade_code, version):
        program = self.place_program()
        self.write_description(upgrade_code, version)
        return program

    # -- runs

    def run(self, program, command_line, cwd=None, temp=None, env=None, unset=(),
            wine_env=None, encoding="cp1252", copies=1, each=None, plant=None, hold=None,
            timeout=300):
        """Starts `program` (a Windows path, or None to let the command line name it) with
        exactly `command_line` through the launcher and returns its exit code in full.

        Texts go to the launcher in `encoding`: an ANSI code page (the one the case runs
        under), or "utf-16" for text that no code page holds. `copies` runs start at once.
        TEMP is the sandbox's temp directory unless `temp` names another, or `unset` holds
        "TEMP"; the stub installer finds its files through QUILLMORE_STUB_DIR. `each`, a
        variable's name and values, gives copy i the (i mod n)th of its n values. `plant`, a
        folder, gets folders at the names the run's fresh log could first get (launcher.c).
        `hold`, a file and seconds, is held open without sharing from before the run starts
        for that long at most."""
        variables = {"TEMP": temp or windows_path(self.temp),
                     "QUILLMORE_STUB_DIR": windows_path(self.stub)}
        variables.update(env or {})
        each_name, each_values = each or (None, [])
        variables.pop(each_name, None)
        def line(key, *parts):
            return b"".join(encode(part, encoding) for part in (key + "=",) + parts)
        lines = [line("program", program or ""), line("cmdline", command_line)]
        if copies != 1:
            lines.append(line("copies", str(copies)))
        if cwd is not None:
            lines.append(line("cwd", cwd))
        if plant is not None:
            lines.append(line("plant", plant))
        if hold is not None:
            held, seconds = hold
            lines += [line("hold", held), line("hold-ms", str(int(seconds * 1000)))]
        for name, value in variables.items():
            if name not in unset:
                lines.append(line("env", name, "=", value))
        lines += [line("unset", name) for name in unset]
        lines += [line("each", each_name, "=", value) for value in each_values]
        newline = encode("\n", encoding)
        self._cases += 1
        case = os.path.join(self.root, "case-%d.txt" % self._cases)
        with open(case, "wb") as file:
            # A byte order mark tells the launcher the case is in UTF-16.
            file.write((encode("\ufeff", encoding) if encoding == "utf-16" else b"") +
                       newline.join(lines) + newline)
        result = wine(LAUNCHER, windows_path(case), extra_env=wine_env, timeout=timeout,
                      check=False)
        output = result.stdout.decode("latin-1")
        codes = re.findall(r"^exit=0x([0-9A-F]{8})\r?$", output, re.MULTILINE)
        if result.returncode != 0 or len(codes) != copies:
            raise AssertionError("launcher failed (status %d): %s %s" % (
                result.returncode, output, result.stderr.decode("latin-1")))
        return RunResult([int(code, 16) for code in codes], output)

    def run_program(self, program, arguments="", **options):
        """A run started the usual way: the command line is the program's quoted full path,
        then `arguments` as they would be typed."""
        command_line = '"%s"' % program + (" " + arguments if arguments else "")
        return self.run(program, command_line, **options)

    def default_log(self):
        return os.path.join(self.temp, "Quillmore.log")

    # -- the stub installer's records

    def installer_command_lines(self):
        """The command lines the stub received, in the ANSI code page, one per start."""
        return _read_records(os.path.join(self.stub, "commands.txt"))

    def installer_wide_command_lines(self):
        """The command lines the stub received, exactly as UTF-16, one per start."""
        return _read_wide_records(os.path.join(self.stub, "commands.utf16"))

    def installer_programs(self):
        """The module paths of the stub copies that ran."""
        return _read_wide_records(os.path.join(self.stub, "programs.utf16"))

    def installer_process_ids(self):
        return [int(record) for record in _read_records(os.path.join(self.stub, "process_ids.txt"))]

    def set_installer_exit_code(self, code):
        with open(os.path.join(self.stub, "exit_code"), "w") as file:
            file.write("0x%08X\n" % code)

    def snapshot_log_during_install(self, log_path):
        """Has the stub copy the run log at its start, while the program waits for it."""
        with open(os.path.join(self.stub, "snapshot_from"), "wb") as file:
            file.write(encode(windows_path(log_path)) + b"\n")
        return os.path.join(self.stub, "snapshot.txt")

    def rename_and_replace_during_install(self, log_path):
        """Has the stub rename the file at its start and put a new one in its place; returns
        the file's new path."""
        with open(os.path.join(self.stub, "rename_from"), "wb") as file:
            file.write(encode(windows_path(log_path)) + b"\n")
        return log_path + ".renamed"

    def move_away_during_install(self, folder):
        """Has the stub rename the folder at its start, while the program waits for it;
        returns the folder's new path."""
        with open(os.path.join(self.stub, "move_away"), "wb") as file:
            file.write(encode(windows_path(folder)) + b"\n")
        return folder + ".moved"


def _read_records(path):
    if not os.path.exists(path):
        return []
    with open(path, "rb") as file:
        return file.read().split(b"\n")[:-1]


def _read_wide_records(path):
    """Records of UTF-16LE units, each ended by the unit LF; a surrogate without its partner
    stays as it is."""
    if not os.path.exists(path):
        return []
    with open(path, "rb") as file:
        return file.read().decode("utf-16-le", "surrogatepass").split("\n")[:-1]


def read_log(path, encoding="cp1252"):
    """The messages of a run log in order. Checks every line end is CR LF and every line
    that does not continue a message starts with a time stamp of the right form; a message
    that spans lines (the banners) comes back with its line feeds, as it was written."""
    with open(path, "rb") as file:
        data = file.read()
    if not data.endswith(b"\r\n"):
        raise AssertionError("run log does not end with CR LF: %r" % data[-20:])
    if data.replace(b"\r\n", b"").count(b"\n") or data.replace(b"\r\n", b"").count(b"\r"):
        raise AssertionError("run log has a line end other than CR LF")
    messages = []
    for raw in data[:-2].split(b"\r\n"):
        line = raw.decode(encoding)
        match = STAMP.match(line)
        if match:
            check_stamp_date(match)
            messages.append(line[match.end():])
        elif messages:
            messages[-1] += "\n" + line
        else:
            raise AssertionError("run log starts without a time stamp: %r" % line)
    return messages


def check_stamp_date(match):
    day, month, year, hour, minute, second = (int(group) for group in match.groups())
    stamp = datetime.datetime(year, month, day, hour, minute, second)
    # Wine's local time is the host's: a stamp far from now is a wrong field order.
    if abs((datetime.datetime.now() - stamp).total_seconds()) > 3600:
        raise AssertionError("time stamp %s is not the local time" % match.group(0))


def runs_of(messages):
    """Splits a log's messages into runs, each from its opening banner on."""
    runs = []
    for message in messages:
        if message == OPENING_BANNER or not runs:
            runs.append([])
        runs[-1].append(message)
    return runs


def opening_lines(parameters, version, upgrade_code):
    return [OPENING_BANNER, BITNESS_LINE,
            "Parameter(s): " + parameters,
            "Given version number from xml-file: " + version,
            "Given UpgradCode from xml-file: " + upgrade_code]


def not_found_lines(upgrade_code):
    return ["Registry path not found: HKEY_CLASSES_ROOT\\INSTALLER\\UpgradeCodes\\" + upgrade_code,
            "I.e. no versions found on this computer."]


PROCESS_ID_LINE = "Installation process was started with process-ID: "


def mask_process_id(messages):
    """The messages with the number of the process-ID line replaced by "<pid>", once it has
    been checked to be plain decimal without leading zeros."""
    masked = []
    for message in messages:
        if message.startswith(PROCESS_ID_LINE):
            number = message[len(PROCESS_ID_LINE):]
            if not re.fullmatch(r"[1-9]\d*", number):
                raise AssertionError("process ID line %r" % message)
            message = PROCESS_ID_LINE + "<pid>"
        masked.append(message)
    return masked


def installer_lines(parameters, exit_text):
    """The lines from the installation-start line to the closing banner."""
    return ["Installation will be started, parameters are: " + parameters,
            PROCESS_ID_LINE + "<pid>", "Exit code of installation: " + exit_text, CLOSING_BANNER]


def new_code():
    """A packed-looking code of its own for each case, so no case sees another's keys."""
    return uuid.uuid4().hex.upper()


class Registry:
    """The Windows Installer's data for the cases of one test, written with Wine's own
    `reg import` in the 64-bit view (or the 32-bit one, to show it is not read) and removed
    again by `clear`."""

    def __init__(self):
        self._keys = []

    def add_products(self, upgrade_code, products):
        """`products`: (product code, DisplayVersion) pairs; a version of None leaves the
        value out, and a product code starting with "!" gets no product key at all."""
        lines = ["[%s%s]" % (UPGRADE_CODES_KEY, upgrade_code)]
        lines += ['"%s"=""' % product.lstrip("!") for product, _ in products]
        self._keys.append((UPGRADE_CODES_KEY + upgrade_code, 64))
        self._import(lines + [""] + self._product_key_lines(products, 64), 64)

    def add_product_keys(self, products, view):
        """Product keys alone, as in add_products, in the registry view `view` (32 or 64)."""
        self._import(self._product_key_lines(products, view), view)

    def _product_key_lines(self, products, view):
        lines = []
        for product, version in products:
            if product.startswith("!"):
                continue
            key = PRODUCTS_KEY + product
            self._keys.append((key, view))
            lines.append("[%s\\InstallProperties]" % key)
            if version is not None:
                lines.append('"DisplayVersion"="%s"' % version)
            lines.append("")
        return lines

    def _import(self, lines, view):
        path = os.path.join(SANDBOXES, "import-%s.reg" % uuid.uuid4().hex[:8])
        os.makedirs(SANDBOXES, exist_ok=True)
        with open(path, "w", encoding="ascii", newline="\r\n") as file:
            file.write("\n".join(["Windows Registry Editor Version 5.00", ""] + lines) + "\n")
        try:
            wine("reg", "import", windows_path(path), "/reg:%d" % view)
        finally:
            os.remove(path)

    def clear(self):
        for key, view in reversed(self._keys):
            wine("reg", "delete", key, "/f", "/reg:%d" % view, check=False)
        self._keys = []


class StubInstaller:
    """Puts the stub over the prefix's system msiexec.exe and brings Wine's own back."""

    def __init__(self):
        self.saved = [(place, os.path.join(PREFIX, "msiexec.exe.wine-%d" % index))
                      for index, place in enumerate(STUB_PLACES)]

    def install(self):
        global _stub_installed
        for place, saved in self.saved:
            if not os.path.exists(saved):
                shutil.copy2(place, saved)
            shutil.copyfile(STUB_MSIEXEC, place)
        _stub_installed = True

    def remove_system_installer(self):
        os.remove(SYSTEM_MSIEXEC)

    def restore(self):
        global _stub_installed
        for place, saved in self.saved:
            if os.path.exists(saved):
                shutil.copy2(saved, place)
                os.remove(saved)
        _stub_installed = False


class QuillmoreTestCase(unittest.TestCase):
    """Base of the Wine tests: the stub installer in place for the whole class (Wine's own
    msiexec back afterwards), a fresh sandbox and registry for every test."""

    @classmethod
    def setUpClass(cls):
        check_environment()
        cls.stub_installer = StubInstaller()
        cls.addClassCleanup(cls.stub_installer.restore)
        cls.stub_installer.install()

    def setUp(self):
        self.sandbox = Sandbox()
        self.addCleanup(self.sandbox.remove)
        self.registry = Registry()
        self.addCleanup(self.registry.clear)

    def assertRunEnds(self, result, exit_code):
        self.assertEqual(result.exit_code, exit_code,
                         "exit code 0x%08X, expected 0x%08X" % (result.exit_code, exit_code))

    def assertLogRuns(self, path, *runs):
        """The log at `path` holds exactly these runs, each a list of messages."""
        self.assertTrue(os.path.exists(path), "no run log at " + path)
        self.assertEqual(runs_of(read_log(path)), list(runs))
