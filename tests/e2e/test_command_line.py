"""The command line under Wine: passed on to the installer as the caller wrote it, and the
log option, found in the arguments as the process start-up splits them, moving the run log;
the description file's values."""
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
            ('"{program}"', '/qn'),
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

    def test_log_option_moves_the_run_log_and_the_last_one_wins(self):
        logs = os.path.join(self.sandbox.root, "logs")
        other = os.path.join(self.sandbox.root, "My Logs")
        os.makedirs(logs)
        os.makedirs(other)
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        arguments = '/i C:\\pkg\\a.msi /qn /l*v %s\\setup.log /L "%s\\b.log"' % (
            windows_path(logs), windows_path(other))
        self.assertRunEnds(self.sandbox.run_program(program, arguments), 0)

        parameters = 'msiexec.exe /i C:\\pkg\\a.msi /qn /l*v %s\\setup.log /L "%s\\b.log"' % (
            windows_path(logs), windows_path(other))
        self.assertEqual(mask_process_id(read_log(os.path.join(other, "Quillmore.log"))),
                         opening_lines(parameters, "2.1.0", code) + not_found_lines(code) +
                         installer_lines(parameters, "0"))
        self.assertEqual(os.listdir(logs), [])
        self.assertFalse(os.path.exists(self.sandbox.default_log()))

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

    def test_description_file_that_is_a_directory_ends_with_1_after_the_bitness_line(self):
        program = self.sandbox.place_program()
        os.makedirs(os.path.join(self.sandbox.app, "Quillmore.xml"))
        self.assertRunEnds(self.sandbox.run_program(program, "/qn"), 1)
        self.assertLogRuns(self.sandbox.default_log(), [OPENING_BANNER, BITNESS_LINE])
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
