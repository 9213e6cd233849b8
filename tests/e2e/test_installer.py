"""The installer process under Wine, with the stub in place of the system's msiexec.exe:
what it receives, which copy runs, and how its exit code becomes the program's."""
import os
import shutil
import unittest

from harness import (CLOSING_BANNER, PROCESS_ID_LINE, STUB_MSIEXEC, SYSTEM_INSTALLER,
                     QuillmoreTestCase, Sandbox, ansi_form, installer_lines, mask_process_id,
                     new_code, not_found_lines, opening_lines, read_log, windows_path)

IGNORED_1602_LINE = "The installation returned 1602 but is ignored and handeled as OK!"
ERROR_FILENAME_EXCED_RANGE = 206


def parameters_of_length(units):
    """An installer command line of exactly this many UTF-16 units, with Cyrillic letters
    and characters outside the BMP all along it."""
    parameters = "msiexec.exe /i C:\\pkg\\a.msi"
    while utf16_length(parameters) < units - 200:
        parameters += " P%d=%s" % (utf16_length(parameters), "Ab\U0001d11e\u043f" * 20)
    return parameters + " Z=" + "z" * (units - utf16_length(parameters) - 3)


def utf16_length(text):
    return len(text.encode("utf-16-le")) // 2


class InstallerTest(QuillmoreTestCase):

    def test_exit_codes_become_the_programs_own(self):
        found_code, missing_code = new_code(), new_code()
        self.registry.add_products(found_code, [(new_code(), "2.1.0")])
        # (installer's code, requested version installed, program's code, lines it adds)
        cases = [
            (0, False, 0, ["Exit code of installation: 0"]),
            (87, False, 87, ["Exit code of installation: 87"]),
            (1602, True, 0, [IGNORED_1602_LINE, "Exit code of installation: 0"]),
            (1602, False, 1602, ["Exit code of installation: 1602"]),
            (3010, True, 3010, ["Exit code of installation: 3010"]),
            # 259 is STILL_ACTIVE: after the wait it is the real code, not a reason to poll.
            (259, False, 259, ["Exit code of installation: 259"]),
            (0xC0000005, False, 0xC0000005, ["Exit code of installation: 3221225477"]),
        ]
        for installer_code, installed, program_code, lines in cases:
            with self.subTest(installer_code=installer_code, installed=installed):
                sandbox = Sandbox()
                self.addCleanup(sandbox.remove)
                program = sandbox.program_with_description(
                    found_code if installed else missing_code, "2.1.0")
                sandbox.set_installer_exit_code(installer_code)
                self.assertRunEnds(sandbox.run_program(program, "/qn", timeout=60), program_code)
                messages = mask_process_id(read_log(sandbox.default_log()))
                self.assertEqual(messages[-len(lines) - 2:],
                                 [PROCESS_ID_LINE + "<pid>"] + lines + [CLOSING_BANNER])
                self.assertEqual(len(sandbox.installer_command_lines()), 1)

    def test_system_installer_gets_the_exact_command_line_and_planted_copies_never_run(self):
        # Under WoW64 the system installer is the one in syswow64: the redirection of the
        # system directory is in force for the program's child.
        program = self.sandbox.program_with_description(new_code(), "2.1.0")
        working = os.path.join(self.sandbox.root, "working")
        os.makedirs(working)
        for directory in (self.sandbox.app, working):
            shutil.copyfile(STUB_MSIEXEC, os.path.join(directory, "msiexec.exe"))
        result = self.sandbox.run_program(program, '/i "C:\\My Pkg\\a.msi" /qn',
                                          cwd=windows_path(working))
        self.assertRunEnds(result, 0)
        self.assertEqual(self.sandbox.installer_command_lines(),
                         [b'msiexec.exe /i "C:\\My Pkg\\a.msi" /qn'])
        self.assertEqual([path.lower() for path in self.sandbox.installer_programs()],
                         [SYSTEM_INSTALLER.lower()])

    def test_command_line_longer_than_2000_characters_arrives_whole(self):
        program = self.sandbox.program_with_description(new_code(), "2.1.0")
        properties = " ".join("PROPERTY%02d=%s" % (i, chr(ord("A") + i % 26) * 90)
                              for i in range(50))
        self.assertGreater(len(properties), 4000)
        self.assertRunEnds(self.sandbox.run_program(program, "/i C:\\pkg\\a.msi " + properties), 0)
        parameters = "msiexec.exe /i C:\\pkg\\a.msi " + properties
        self.assertEqual(self.sandbox.installer_command_lines(), [parameters.encode()])
        self.assertIn("Parameter(s): " + parameters, read_log(self.sandbox.default_log()))

    def test_command_line_at_the_platform_limit_arrives_whole_and_a_longer_one_never_starts(self):
        # The limit is 32,767 UTF-16 units with the terminating zero; a character outside the
        # BMP takes two. Wine does not refuse a longer line, it cuts it.
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        for length, exit_code in ((32766, 0), (32767, 1603)):
            with self.subTest(length=length):
                parameters = parameters_of_length(length)
                temp = os.path.join(self.sandbox.root, "temp-%d" % length)
                os.makedirs(temp)
                # A one-letter program name keeps the program's own line under the limit.
                result = self.sandbox.run(program, "Q" + parameters[len("msiexec.exe"):],
                                          temp=windows_path(temp), encoding="utf-16")
                self.assertRunEnds(result, exit_code)
                logged = ansi_form(parameters)
                if exit_code == 0:
                    ending = installer_lines(logged, "0")
                    self.assertEqual(self.sandbox.installer_wide_command_lines(), [parameters])
                else:
                    ending = ["Installation will be started, parameters are: " + logged,
                              "Installation process could not be started, error: %d"
                              % ERROR_FILENAME_EXCED_RANGE,
                              "Exit code of installation: 1603", CLOSING_BANNER]
                    self.assertEqual(len(self.sandbox.installer_wide_command_lines()), 1)
                self.assertEqual(mask_process_id(read_log(os.path.join(temp, "Quillmore.log"))),
                                 opening_lines(logged, "2.1.0", code) + not_found_lines(code) +
                                 ending)

    def test_process_id_is_in_the_log_while_the_installer_runs(self):
        program = self.sandbox.program_with_description(new_code(), "2.1.0")
        snapshot = self.sandbox.snapshot_log_during_install(self.sandbox.default_log())
        self.assertRunEnds(self.sandbox.run_program(program, "/qn"), 0)
        [process_id] = self.sandbox.installer_process_ids()
        during = read_log(snapshot)
        self.assertEqual(during[-1], PROCESS_ID_LINE + str(process_id))
        self.assertEqual(read_log(self.sandbox.default_log())[:len(during)], during)

    def test_run_log_folder_moved_while_the_installer_runs_keeps_every_line(self):
        # The log is open for the whole run: its lines follow the file. Wine lets a folder
        # holding an open file be renamed; Windows refuses that rename.
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        logs = os.path.join(self.sandbox.root, "logs")
        os.makedirs(logs)
        moved = self.sandbox.move_away_during_install(logs)
        self.sandbox.set_installer_exit_code(3010)
        result = self.sandbox.run_program(program, "/qn /l*v %s\\setup.log" % windows_path(logs))
        self.assertRunEnds(result, 3010)
        parameters = "msiexec.exe /qn /l*v %s\\setup.log" % windows_path(logs)
        self.assertEqual(mask_process_id(read_log(os.path.join(moved, "Quillmore.log"))),
                         opening_lines(parameters, "2.1.0", code) + not_found_lines(code) +
                         installer_lines(parameters, "3010"))
        self.assertEqual(os.listdir(moved), ["Quillmore.log"])
        self.assertFalse(os.path.exists(logs))
        self.assertEqual(len(self.sandbox.installer_command_lines()), 1)

    def test_missing_system_installer_ends_with_1603(self):
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        # A copy beside the program must not stand in for the missing one.
        shutil.copyfile(STUB_MSIEXEC, os.path.join(self.sandbox.app, "msiexec.exe"))
        self.stub_installer.remove_system_installer()
        self.addCleanup(self.stub_installer.install)
        result = self.sandbox.run_program(program, "/qn", cwd=windows_path(self.sandbox.app))
        self.assertRunEnds(result, 1603)
        self.assertEqual(read_log(self.sandbox.default_log()),
                         opening_lines("msiexec.exe /qn", "2.1.0", code) + not_found_lines(code) +
                         ["Installation will be started, parameters are: msiexec.exe /qn",
                          "Installation process could not be started, error: 2",
                          "Exit code of installation: 1603", CLOSING_BANNER])
        self.assertEqual(self.sandbox.installer_command_lines(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
