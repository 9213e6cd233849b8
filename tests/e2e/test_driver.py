"""The run as a whole under Wine: where the description file and the run log are found,
what a run without a description file writes, and how it ends."""
import os
import unittest

from harness import (BITNESS_LINE, DRIVE_C, MISSING_FILE_LINE, OPENING_BANNER,
                     QuillmoreTestCase, installer_lines, mask_process_id, new_code,
                     not_found_lines, opening_lines, read_log, windows_path)


def installed_run(parameters, version, code):
    """A run with no product installed whose installer ends with 0."""
    return (opening_lines(parameters, version, code) + not_found_lines(code) +
            installer_lines(parameters, "0"))


class DriverTest(QuillmoreTestCase):

    def test_missing_description_file_ends_with_2_after_three_lines_each_run(self):
        program = self.sandbox.place_program()
        for _ in range(2):
            self.assertRunEnds(self.sandbox.run_program(program, "/i C:\\pkg\\a.msi /qn"), 2)
        missing_file_run = [OPENING_BANNER, BITNESS_LINE, MISSING_FILE_LINE]
        # The log only grows: the second run follows the first.
        self.assertLogRuns(self.sandbox.default_log(), missing_file_run, missing_file_run)
        self.assertEqual(self.sandbox.installer_command_lines(), [])

    def test_log_directory_missing_ends_with_1_and_creates_nothing(self):
        program = self.sandbox.place_program()
        self.sandbox.write_description(new_code(), "2.1.0")
        missing = os.path.join(self.sandbox.root, "no such directory")
        result = self.sandbox.run_program(program, "/qn", temp=windows_path(missing))
        self.assertRunEnds(result, 1)
        self.assertFalse(os.path.exists(missing))
        self.assertFalse(os.path.exists(self.sandbox.default_log()))
        self.assertEqual(self.sandbox.installer_command_lines(), [])

    def test_log_option_naming_a_missing_folder_logs_to_temp_and_the_installer_decides(self):
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        missing = os.path.join(self.sandbox.root, "nosuchfolder")
        parameters = "msiexec.exe /i product.msi /qn /l*v %s\\setup.log" % windows_path(missing)
        # What msiexec answers for a log it cannot make.
        self.sandbox.set_installer_exit_code(1622)
        result = self.sandbox.run_program(program, parameters[len("msiexec.exe "):])
        self.assertRunEnds(result, 1622)
        self.assertEqual(self.sandbox.installer_command_lines(), [parameters.encode("cp1252")])
        notice = ("The run log %s\\Quillmore.log is not used: it cannot be opened (error 3)." %
                  windows_path(missing))
        self.assertEqual(mask_process_id(read_log(self.sandbox.default_log())),
                         [notice] + opening_lines(parameters, "2.1.0", code) +
                         not_found_lines(code) + installer_lines(parameters, "1622"))
        self.assertFalse(os.path.exists(missing))
        self.assertEqual(os.listdir(self.sandbox.temp), ["Quillmore.log"])

    def test_started_by_bare_name_finds_the_description_file_beside_it(self):
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        # Decoys where a program path without a directory would lead: the working
        # directory and the root of the drive.
        elsewhere = os.path.join(self.sandbox.root, "elsewhere")
        os.makedirs(elsewhere)
        self.sandbox.write_description("DECOY", "9.9.9", directory=elsewhere)
        root_decoy = os.path.join(DRIVE_C, "Quillmore.xml")
        self.assertFalse(os.path.exists(root_decoy))
        self.sandbox.write_description("DECOY", "9.9.9", directory=DRIVE_C)
        self.addCleanup(os.remove, root_decoy)

        result = self.sandbox.run(program, "Quillmore.exe /qn", cwd=windows_path(elsewhere))

        self.assertRunEnds(result, 0)
        self.assertEqual(mask_process_id(read_log(self.sandbox.default_log())),
                         installed_run("msiexec.exe /qn", "2.1.0", code))
        self.assertEqual(self.sandbox.installer_command_lines(), [b"msiexec.exe /qn"])

    def test_empty_program_path_still_finds_the_description_file(self):
        # Wine puts the program's name into an empty lpCommandLine; a single blank gets past
        # that and leaves the start-up code an empty program path.
        code = new_code()
        program = self.sandbox.program_with_description(code, "1.0")
        result = self.sandbox.run(program, " ", cwd=windows_path(self.sandbox.root))
        self.assertRunEnds(result, 0)
        self.assertEqual(mask_process_id(read_log(self.sandbox.default_log())),
                         installed_run("msiexec.exe", "1.0", code))
        self.assertEqual(self.sandbox.installer_command_lines(), [b"msiexec.exe"])

    def test_description_file_held_for_a_moment_is_waited_for(self):
        # As a virus scanner or a download holds it: open, without any sharing.
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        description = windows_path(os.path.join(self.sandbox.app, "Quillmore.xml"))
        result = self.sandbox.run_program(program, "/qn", hold=(description, 2))
        self.assertRunEnds(result, 0)
        self.assertGreaterEqual(result.elapsed, 2)
        self.assertEqual(mask_process_id(read_log(self.sandbox.default_log())),
                         installed_run("msiexec.exe /qn", "2.1.0", code))
        self.assertEqual(self.sandbox.installer_command_lines(), [b"msiexec.exe /qn"])

    def test_description_file_held_for_longer_than_10_seconds_ends_with_1(self):
        program = self.sandbox.program_with_description(new_code(), "2.1.0")
        description = windows_path(os.path.join(self.sandbox.app, "Quillmore.xml"))
        result = self.sandbox.run_program(program, "/qn", hold=(description, 30))
        self.assertRunEnds(result, 1)
        # Given up after 10 seconds, long before the file is let go.
        self.assertGreaterEqual(result.elapsed, 10)
        self.assertLess(result.elapsed, 20)
        self.assertLogRuns(self.sandbox.default_log(), [
            OPENING_BANNER, BITNESS_LINE, "The xml-file cannot be opened for reading (error 32). "
            "Application will be terminated with ExitCode 1."])
        self.assertEqual(self.sandbox.installer_command_lines(), [])

    def test_temp_unset_puts_the_log_at_the_root_of_the_current_drive(self):
        program = self.sandbox.place_program()
        root_log = os.path.join(DRIVE_C, "Quillmore.log")
        self.assertFalse(os.path.exists(root_log))
        self.addCleanup(lambda: os.path.exists(root_log) and os.remove(root_log))
        result = self.sandbox.run_program(program, cwd=windows_path(self.sandbox.root),
                                          unset=("TEMP",))
        self.assertRunEnds(result, 2)
        self.assertLogRuns(root_log, [OPENING_BANNER, BITNESS_LINE, MISSING_FILE_LINE])


if __name__ == "__main__":
    unittest.main(verbosity=2)
