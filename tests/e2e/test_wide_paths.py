"""Paths and arguments that the ANSI code page cannot hold, under Wine with code page 1252
(the harness's LC_ALL=C.UTF-8): the program finds its files and the installer gets the exact
UTF-16 text, while the run log gets the text's ANSI form, as every ANSI program would."""
import os
import unittest

from harness import (QuillmoreTestCase, ansi_form, installer_lines, mask_process_id, new_code,
                     not_found_lines, opening_lines, read_log, windows_path)

# Cyrillic; CJK; a character outside the BMP (a surrogate pair in UTF-16) beside letters the
# code page does hold, with a blank that makes the argument quoted.
FOLDERS = ["пакет", "软件包", "Grüße 𝄞"]


def installer_parameters(arguments):
    """The installer's command line for these arguments: quoted where they hold a blank."""
    return "msiexec.exe" + "".join(' "%s"' % argument if " " in argument else " " + argument
                                   for argument in arguments)


def installed_run(parameters, code):
    """The log of a run with no product installed whose installer ends with 0, its texts in
    their ANSI form."""
    logged = ansi_form(parameters)
    return (opening_lines(logged, "2.1.0", code) + not_found_lines(code) +
            installer_lines(logged, "0"))


class WidePathsTest(QuillmoreTestCase):

    def test_package_and_log_option_paths_reach_the_installer_exactly(self):
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        for count, folder in enumerate(FOLDERS, 1):
            with self.subTest(folder=folder):
                logs = os.path.join(self.sandbox.root, folder)
                os.makedirs(logs)
                arguments = ["/i", "C:\\%s\\product-2.1.0.msi" % folder, "/qn",
                             "/l*v", windows_path(logs) + "\\setup.log"]
                typed = " ".join('"%s"' % argument if " " in argument else argument
                                 for argument in arguments)
                result = self.sandbox.run_program(program, typed, encoding="utf-16")
                self.assertRunEnds(result, 0)
                parameters = installer_parameters(arguments)
                commands = self.sandbox.installer_wide_command_lines()
                self.assertEqual(len(commands), count)
                self.assertEqual(commands[-1], parameters)
                self.assertEqual(mask_process_id(read_log(os.path.join(logs, "Quillmore.log"))),
                                 installed_run(parameters, code))
                self.assertFalse(os.path.exists(self.sandbox.default_log()))

    def test_unpaired_surrogates_reach_the_installer_and_are_logged_as_the_default_character(self):
        # Windows names may hold a surrogate without its partner, which no UTF conversion
        # keeps; one ends the command line.
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        parameters = "msiexec.exe /i C:\\pkg\\a\udc00b.msi TITLE=\ud834"
        result = self.sandbox.run_program(program, parameters[len("msiexec.exe "):],
                                          encoding="utf-16")
        self.assertRunEnds(result, 0)
        self.assertEqual(self.sandbox.installer_wide_command_lines(), [parameters])
        self.assertEqual(mask_process_id(read_log(self.sandbox.default_log())),
                         installed_run(parameters, code))

    def test_program_and_temp_in_folders_named_outside_the_code_page(self):
        for count, folder in enumerate(FOLDERS, 1):
            with self.subTest(folder=folder):
                code = new_code()
                app = os.path.join(self.sandbox.root, folder, "app")
                temp = os.path.join(self.sandbox.root, folder, "temp")
                os.makedirs(temp)
                program = self.sandbox.place_program(app)
                self.sandbox.write_description(code, "2.1.0", directory=app)
                result = self.sandbox.run_program(program, "/qn", temp=windows_path(temp),
                                                  encoding="utf-16")
                self.assertRunEnds(result, 0)
                self.assertEqual(mask_process_id(read_log(os.path.join(temp, "Quillmore.log"))),
                                 installed_run("msiexec.exe /qn", code))
                self.assertEqual(self.sandbox.installer_wide_command_lines(),
                                 ["msiexec.exe /qn"] * count)


if __name__ == "__main__":
    unittest.main(verbosity=2)
