"""The command line under Wine: passed on to the installer as the caller wrote it, its
program part by the documented rule, and the log option, found in the arguments as msiexec
splits them, moving the run log; the description file's values."""
import os
import unittest

from harness import (BITNESS_LINE, DRIVE_C, OPENING_BANNER, QuillmoreTestCase, installer_lines,
                     mask_process_id, new_code, not_found_lines, opening_lines, read_log,
                     windows_path)


class CommandLineTest(QuillmoreTestCase):

    def test_arguments_reach_the_log_and_the_installer_with_their_quoting(self):
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        self.sandbox.run_program(program, '/i "C:\\My Pkg\\a.msi" /qn')
        parameters = 'msiexec.exe /i "C:\\My Pkg\\a.msi" /qn'
        self.assertEqual(mask_process_id(read_log(self.sandbox.default_log())),
                         opening_lines(parameters, "2.1.0", code) + not_found_lines(code) +
                         installer_lines(parameters, "0"))

    def test_deployment_command_lines_reach_the_installer_as_written(self):
        # (the program part and what separates it, as {program} is written; the caller's
        # rest). msiexec parses its command line by rules of its own and refuses a property
        # quoted whole, as the stub does: the rest has to reach it exactly as written.
        cases = [
            ('"{program}" ', 'INSTALLDIR="C:\\Program Files\\App" /qn'),
            ('"{program}" ', '/i C:\\pkg\\a.msi PROP="" /qn'),
            # A trailing backslash: the C runtime reads \" as a quote inside the argument.
            ('"{program}" ', '/i C:\\pkg\\a.msi INSTALLDIR="C:\\Program Files\\App\\" /qn'),
            ('"{program}" ', 'PROP="say ""hi""" /qn'),
            ('"{program}" ', 'TRANSFORMS="a.mst;b.mst" /qn'),
            ('"{program}" ', '/i "C:\\My Pkg\\a.msi" /qn'),
            ('{program} ', '/i C:\\pkg\\a.msi /qn'),
            ('"{program}"\t \t', '/i  C:\\pkg\\a.msi\t/qn  '),
            # What follows the closing quote up to a blank still belongs to the program part.
            ('"{program}"/qn ', '/i C:\\pkg\\a.msi'),
            ('"{program}"', ''),
            ('{program}   ', ''),
        ]
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        for number, (program_part, rest) in enumerate(cases):
            with self.subTest(command_line=program_part + rest):
                temp = os.path.join(self.sandbox.root, "temp-%d" % number)
                os.makedirs(temp)
                result = self.sandbox.run(program, program_part.format(program=program) + rest,
                                          temp=windows_path(temp))
                self.assertRunEnds(result, 0)
                parameters = "msiexec.exe" + (" " + rest if rest else "")
                self.assertEqual(self.sandbox.installer_wide_command_lines()[-1], parameters)
                self.assertEqual(mask_process_id(read_log(os.path.join(temp, "Quillmore.log"))),
                                 opening_lines(parameters, "2.1.0", code) +
                                 not_found_lines(code) + installer_lines(parameters, "0"))

    def test_program_named_apart_from_a_command_line_with_quotes_inside_its_program_part(self):
        # A quote opens or closes a quoted part anywhere in the program part, so its blanks
        # do not end it; the launcher names the real program apart from the line.
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        result = self.sandbox.run(program, 'C:\\x"y z"\\Quillmore.exe /i "C:\\My Pkg\\a.msi" /qn')
        self.assertRunEnds(result, 0)
        parameters = 'msiexec.exe /i "C:\\My Pkg\\a.msi" /qn'
        self.assertEqual(self.sandbox.installer_wide_command_lines(), [parameters])
        self.assertEqual(mask_process_id(read_log(self.sandbox.default_log())),
                         opening_lines(parameters, "2.1.0", code) + not_found_lines(code) +
                         installer_lines(parameters, "0"))

    def test_log_switches_move_the_run_log_as_msiexec_finds_them(self):
        logs = os.path.join(self.sandbox.root, "logs")
        sub = os.path.join(logs, "sub")
        other = os.path.join(self.sandbox.root, "My Logs")
        for directory in (sub, other):
            os.makedirs(directory)
        # (the rest of the command line, with {logs} and {other} in it; the folder the run
        # log belongs in, None for TEMP)
        cases = [
            # The C runtime would read \" as a quote and swallow the log switch.
            ('/i C:\\pkg\\a.msi INSTALLDIR="C:\\Program Files\\App\\" /l*v {logs}\\a.log', logs),
            ("-l*v {logs}\\a.log /qn", logs),
            ('/qn /l*v {logs}\\a.log /L "{other}\\b.log"', other),
            ("/qn /l*v NUL", None),
            ('/qn /l*v ""', None),
            ("/qn /l*v {logs}\\sub/a.log", sub),
            ("/qn /l*v {logs}\\", logs),
            ("/qn /l*v {forward_logs}/a.log", logs),
        ]
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        for number, (template, folder) in enumerate(cases):
            rest = template.format(logs=windows_path(logs), other=windows_path(other),
                                   forward_logs=windows_path(logs).replace("\\", "/"))
            with self.subTest(rest=rest):
                temp = os.path.join(self.sandbox.root, "temp-%d" % number)
                os.makedirs(temp)
                result = self.sandbox.run_program(program, rest, temp=windows_path(temp))
                self.assertRunEnds(result, 0)
                run_log = os.path.join(folder or temp, "Quillmore.log")
                parameters = "msiexec.exe " + rest
                self.assertEqual(mask_process_id(read_log(run_log)),
                                 opening_lines(parameters, "2.1.0", code) +
                                 not_found_lines(code) + installer_lines(parameters, "0"))
                os.remove(run_log)
                for place in (temp, logs, sub, other):
                    self.assertFalse(os.path.exists(os.path.join(place, "Quillmore.log")), place)

    def test_relative_log_path_puts_the_run_log_beside_its_full_path(self):
        # msiexec resolves its log's path against the current directory; so does the run log.
        work = os.path.join(self.sandbox.root, "work")
        here = os.path.join(work, "here")
        logs = os.path.join(work, "logs")
        forward = os.path.join(self.sandbox.root, "forward")
        for directory in (here, logs, forward):
            os.makedirs(directory)
        root_log = os.path.join(DRIVE_C, "Quillmore.log")
        self.assertFalse(os.path.exists(root_log))
        self.addCleanup(lambda: os.path.exists(root_log) and os.remove(root_log))
        # (the path after the log option, the folder the run log belongs in)
        cases = [
            ("setup.log", here),
            ("..\\logs\\setup.log", logs),
            ("../logs/setup.log", logs),
            (windows_path(forward).replace("\\", "/") + "/setup.log", forward),
        ]
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        for log_path, folder in cases:
            with self.subTest(log_path=log_path):
                run_log = os.path.join(folder, "Quillmore.log")
                self.addCleanup(lambda path=run_log: os.path.exists(path) and os.remove(path))
                result = self.sandbox.run_program(program, "/qn /l*v " + log_path,
                                                  cwd=windows_path(here))
                self.assertRunEnds(result, 0)
                parameters = "msiexec.exe /qn /l*v " + log_path
                self.assertEqual(mask_process_id(read_log(run_log)),
                                 opening_lines(parameters, "2.1.0", code) +
                                 not_found_lines(code) + installer_lines(parameters, "0"))
                os.remove(run_log)
                self.assertFalse(os.path.exists(root_log))
                self.assertFalse(os.path.exists(self.sandbox.default_log()))

    def test_forward_slash_package_path_leaves_the_log_in_temp(self):
        program = self.sandbox.program_with_description(new_code(), "2.1.0")
        root_log = os.path.join(DRIVE_C, "Quillmore.log")
        self.assertFalse(os.path.exists(root_log))
        self.addCleanup(lambda: os.path.exists(root_log) and os.remove(root_log))
        result = self.sandbox.run_program(program, "/i D:/pkg/local.msi /qn",
                                          cwd=windows_path(self.sandbox.root))
        self.assertRunEnds(result, 0)
        self.assertIn("Parameter(s): msiexec.exe /i D:/pkg/local.msi /qn",
                      read_log(self.sandbox.default_log()))
        self.assertFalse(os.path.exists(root_log))

    def test_description_file_that_is_a_directory_ends_with_1_and_says_why(self):
        program = self.sandbox.place_program()
        os.makedirs(os.path.join(self.sandbox.app, "Quillmore.xml"))
        self.assertRunEnds(self.sandbox.run_program(program, "/qn"), 1)
        self.assertLogRuns(self.sandbox.default_log(), [
            OPENING_BANNER, BITNESS_LINE, "The xml-file cannot be opened for reading (error 5). "
            "Application will be terminated with ExitCode 1."])
        self.assertEqual(self.sandbox.installer_command_lines(), [])

    def test_double_byte_log_path_is_cut_at_its_real_last_backslash(self):
        # Under code page 932 the katakana SO is 0x83 0x5C: its second byte looks like a
        # backslash, the last one in this path.
        logs = os.path.join(self.sandbox.root, "logs")
        os.makedirs(logs)
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        log_argument = windows_path(logs).encode("cp932") + b"\\" + "\u30bd".encode("cp932")
        self.assertTrue(log_argument.endswith(b"\x83\x5c"))
        command_line = b'"' + program.encode("cp932") + b'" /qn /l*v ' + log_argument
        result = self.sandbox.run(program, command_line,
                                  wine_env={"LC_ALL": "ja_JP.UTF-8"}, encoding="cp932")
        self.assertRunEnds(result, 0)
        parameters = "msiexec.exe /qn /l*v " + log_argument.decode("cp932")
        self.assertEqual(read_log(os.path.join(logs, "Quillmore.log"), encoding="cp932")[2],
                         "Parameter(s): " + parameters)
        self.assertEqual(self.sandbox.installer_command_lines(), [parameters.encode("cp932")])


if __name__ == "__main__":
    unittest.main(verbosity=2)
