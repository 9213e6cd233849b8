"""Which msiexec operations the version check gates, under Wine with the stub installer and a
newer version installed: installations of a package are skipped, every other operation (an
uninstall, a removal of a patch or of features, a product code as the target, a repair and so on) is
started with the caller's line unchanged and ends with the installer's code."""
import os
import unittest

from harness import (CLOSING_BANNER, QuillmoreTestCase, installer_lines, mask_process_id,
                     new_code, opening_lines, read_log, windows_path)

NO_INSTALLATION_LINE = "No installation requested: msiexec is started without a version check."
NEWER_LINE = "Newer version found on this computer. Installation ist not required."
PRODUCT = "{1D3F5A7C-9B2E-4C6D-8E0F-A1B2C3D4E300}"
PATCH = "{8A6B5C4D-3E2F-4A0B-9C1D-2E3F4A5B6C7D}"


class OperationTest(QuillmoreTestCase):

    def run_each(self, code, rests):
        """Runs the program once for each rest of a command line, each with a log of its own;
        yields the rest, the run's result and its log's messages."""
        program = self.sandbox.program_with_description(code, "2.1.0")
        for number, rest in enumerate(rests):
            with self.subTest(rest=rest):
                temp = os.path.join(self.sandbox.root, "temp-%d" % number)
                os.makedirs(temp)
                result = self.sandbox.run_program(program, rest, temp=windows_path(temp))
                yield rest, result, mask_process_id(read_log(os.path.join(temp, "Quillmore.log")))

    def test_other_operations_start_msiexec_without_a_check_and_end_with_its_code(self):
        code = new_code()
        self.registry.add_products(code, [(new_code(), "3.0.0")])
        self.sandbox.set_installer_exit_code(1605)
        rests = ["/x %s /qn" % PRODUCT, "/X%s" % PRODUCT, "/fa C:\\pkg\\a.msi",
                 "/a C:\\pkg\\a.msi", "/p C:\\pkg\\x.msp", "/update C:\\pkg\\x.msp",
                 "-X C:\\pkg\\a.msi", "/?",
                 # Removals of a patch or of features, and a product code as the target.
                 "/package %s /uninstall %s" % (PRODUCT, PATCH), "/i %s REMOVE=ALL" % PRODUCT,
                 "/i C:\\pkg\\a.msi MSIPATCHREMOVE=%s" % PATCH, "/I%s /qn" % PRODUCT,
                 '/i C:\\pkg\\a.msi remove="All"', "/i %s REMOVE=Docs" % PRODUCT]
        for rest, result, messages in self.run_each(code, rests):
            self.assertRunEnds(result, 1605)
            parameters = "msiexec.exe " + rest
            self.assertEqual(self.sandbox.installer_wide_command_lines()[-1], parameters)
            self.assertEqual(messages, opening_lines(parameters, "2.1.0", code) +
                             [NO_INSTALLATION_LINE] + installer_lines(parameters, "1605"))
        self.assertEqual(len(self.sandbox.installer_wide_command_lines()), len(rests))

    def test_installations_are_still_skipped_for_a_newer_version(self):
        code = new_code()
        self.registry.add_products(code, [(new_code(), "3.0.0")])
        rests = ["/qn /i C:\\pkg\\a.msi", "/forcerestart /i C:\\pkg\\a.msi",
                 'INSTALLDIR="C:\\Program Files\\App\\" /norestart',
                 "/package C:\\pkg\\a.msi REMOVE=",
                 # Everything but the documentation: an installation of the older package.
                 "/i C:\\pkg\\a.msi ADDLOCAL=ALL REMOVE=Docs /qn",
                 '/i C:\\pkg\\a.msi REMOVE="Docs,Help"']
        for rest, result, messages in self.run_each(code, rests):
            self.assertRunEnds(result, 0)
            self.assertEqual(messages[-2:], [NEWER_LINE, CLOSING_BANNER])
            self.assertNotIn(NO_INSTALLATION_LINE, messages)
        self.assertEqual(self.sandbox.installer_command_lines(), [])

    def test_a_log_switch_file_name_is_no_operation(self):
        # msiexec writes its log to -xsetup.log or -Uninstall in the current folder, where the
        # run log goes too: the lines install, and are skipped.
        code = new_code()
        self.registry.add_products(code, [(new_code(), "3.0.0")])
        program = self.sandbox.program_with_description(code, "2.1.0")
        for rest in ["/l*v -xsetup.log /i C:\\pkg\\a.msi", "/LOG -Uninstall /i C:\\pkg\\a.msi"]:
            with self.subTest(rest=rest):
                folder = os.path.join(self.sandbox.root, "work-%d" % len(rest))
                os.makedirs(folder)
                result = self.sandbox.run_program(program, rest, cwd=windows_path(folder))
                self.assertRunEnds(result, 0)
                messages = read_log(os.path.join(folder, "Quillmore.log"))
                self.assertEqual(messages[-2:], [NEWER_LINE, CLOSING_BANNER])
        self.assertEqual(self.sandbox.installer_command_lines(), [])

    def test_cancelled_uninstall_keeps_1602_with_the_requested_version_installed(self):
        code = new_code()
        self.registry.add_products(code, [(new_code(), "2.1.0")])
        self.sandbox.set_installer_exit_code(1602)
        [(_, result, messages)] = self.run_each(code, ["/x %s /qn" % PRODUCT])
        self.assertRunEnds(result, 1602)
        self.assertEqual(messages[-2:], ["Exit code of installation: 1602", CLOSING_BANNER])


if __name__ == "__main__":
    unittest.main(verbosity=2)
