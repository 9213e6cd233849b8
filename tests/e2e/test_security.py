"""Under Wine, whose runs count as an administrator's elevated ones: a run log that is a hard
link or a folder when the run begins is left alone and the run's lines go to a fresh file
beside it (under a random name when the first one is taken), a log that changes while the run
goes on still gets every line, a new one is readable by no one but SYSTEM, Administrators and
the running account, and QuillmoreTool does not load an msi.dll planted beside it. Wine enforces
no DACL and shows symbolic links as their targets: those rules are shown in the unit tests.
QUILLMORE_READ_SECURITY names the program that reads a DACL back, QUILLMORE_PLANTED_MSI the
planted msi.dll."""
import datetime
import os
import re
import shutil
import unittest

from harness import (BITNESS_LINE, MISSING_FILE_LINE, OPENING_BANNER, QuillmoreTestCase,
                     installer_lines, mask_process_id, new_code, not_found_lines, opening_lines,
                     read_log, wine, windows_path)
from test_tool import UPGRADE_KEY, ToolTestCase, build_odd_package, description_text

READ_SECURITY = os.environ.get("QUILLMORE_READ_SECURITY", "")
PLANTED_MSI = os.environ.get("QUILLMORE_PLANTED_MSI", "")


class RunLogSecurityTest(QuillmoreTestCase):

    def fresh_log(self):
        """The path of the one fresh run log beside the default one, checked for its name."""
        names = [name for name in os.listdir(self.sandbox.temp) if name != "Quillmore.log"]
        self.assertEqual(len(names), 1, names)
        match = re.fullmatch(r"Quillmore\.(\d{8}-\d{6})\.[1-9]\d*\.log", names[0])
        self.assertIsNotNone(match, names[0])
        made = datetime.datetime.strptime(match.group(1), "%Y%m%d-%H%M%S")
        self.assertLess(abs((datetime.datetime.now() - made).total_seconds()), 3600)
        return os.path.join(self.sandbox.temp, names[0])

    def notice(self, reason):
        return "The run log %s is not used: %s." % (windows_path(self.sandbox.default_log()), reason)

    def installing_run(self, code):
        return (opening_lines("msiexec.exe /i product.msi /qn", "2.1.0", code) +
                not_found_lines(code) +
                installer_lines("msiexec.exe /i product.msi /qn", "3010"))

    def test_log_that_is_a_hard_link_is_left_alone_and_the_run_goes_to_a_fresh_file(self):
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        other = os.path.join(self.sandbox.root, "other.txt")
        content = b"another file, not to be written\r\n" * 3
        with open(other, "wb") as file:
            file.write(content)
        os.link(other, self.sandbox.default_log())
        self.sandbox.set_installer_exit_code(3010)
        result = self.sandbox.run_program(program, "/i product.msi /qn")
        self.assertRunEnds(result, 3010)
        self.assertEqual(len(self.sandbox.installer_command_lines()), 1)
        with open(other, "rb") as file:
            self.assertEqual(file.read(), content)
        self.assertEqual(mask_process_id(read_log(self.fresh_log())),
                         [self.notice("it has 2 links")] + self.installing_run(code))

    def test_folder_at_the_log_path_sends_the_run_to_a_fresh_file(self):
        os.mkdir(self.sandbox.default_log())
        result = self.sandbox.run_program(self.sandbox.place_program(), "/qn")
        self.assertRunEnds(result, 2)
        self.assertEqual(os.listdir(self.sandbox.default_log()), [])
        self.assertEqual(read_log(self.fresh_log()), [self.notice("it is a folder"), OPENING_BANNER,
                                                      BITNESS_LINE, MISSING_FILE_LINE])

    def test_log_made_a_hard_link_while_the_installer_runs_keeps_every_line(self):
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        with open(os.path.join(self.sandbox.stub, "link_from"), "wb") as file:
            file.write(windows_path(self.sandbox.default_log()).encode("cp1252") + b"\n")
        self.sandbox.set_installer_exit_code(3010)
        result = self.sandbox.run_program(program, "/i product.msi /qn")
        self.assertRunEnds(result, 3010)
        self.assertEqual(mask_process_id(read_log(self.sandbox.default_log())),
                         self.installing_run(code))
        self.assertTrue(os.path.samefile(self.sandbox.default_log(),
                                         os.path.join(self.sandbox.stub, "log_link.txt")))
        self.assertEqual(os.listdir(self.sandbox.temp), ["Quillmore.log"])

    def test_log_renamed_and_replaced_while_the_installer_runs_keeps_every_line(self):
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        renamed = self.sandbox.rename_and_replace_during_install(self.sandbox.default_log())
        self.sandbox.set_installer_exit_code(3010)
        result = self.sandbox.run_program(program, "/i product.msi /qn")
        self.assertRunEnds(result, 3010)
        self.assertEqual(mask_process_id(read_log(renamed)), self.installing_run(code))
        with open(self.sandbox.default_log(), "rb") as file:
            self.assertEqual(file.read(), b"another file\r\n")
        self.assertEqual(sorted(os.listdir(self.sandbox.temp)),
                         ["Quillmore.log", "Quillmore.log.renamed"])

    def test_folder_at_the_first_fresh_name_sends_the_run_to_a_random_one(self):
        code = new_code()
        program = self.sandbox.program_with_description(code, "2.1.0")
        os.mkdir(self.sandbox.default_log())
        self.sandbox.set_installer_exit_code(3010)
        result = self.sandbox.run(program, '"%s" /i product.msi /qn' % program,
                                  plant=windows_path(self.sandbox.temp))
        self.assertRunEnds(result, 3010)
        planted = [name for name in os.listdir(self.sandbox.temp)
                   if re.fullmatch(r"Quillmore\.\d{8}-\d{6}\.[1-9]\d*\.log", name)]
        self.assertEqual(len(planted), 31)
        for name in planted:
            self.assertEqual(os.listdir(os.path.join(self.sandbox.temp, name)), [])
        [fresh] = set(os.listdir(self.sandbox.temp)) - set(planted) - {"Quillmore.log"}
        self.assertRegex(fresh, r"^Quillmore\.\d{8}-\d{6}\.[1-9]\d*\.[0-9A-F]{8}\.log$")
        self.assertEqual(mask_process_id(read_log(os.path.join(self.sandbox.temp, fresh))),
                         [self.notice("it is a folder")] + self.installing_run(code))

    def test_new_log_is_readable_only_by_system_administrators_and_the_running_account(self):
        result = self.sandbox.run_program(self.sandbox.place_program(), "/qn")
        self.assertRunEnds(result, 2)
        self.assertLogRuns(self.sandbox.default_log(),
                           [OPENING_BANNER, BITNESS_LINE, MISSING_FILE_LINE])
        user, trustees = self.read_dacl(self.sandbox.default_log())
        # Wine 8 keeps no security descriptor: it turns the DACL into Unix permissions and
        # reads back one made from those, unprotected, with the entry for Administrators
        # dropped. Windows gives back "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FA;;;<user>)".
        self.assertLessEqual(trustees, {"SY", "BA", user})
        self.assertIn(user, trustees)
        # A file made without a descriptor of its own is readable by everyone ("WD").
        plain = os.path.join(self.sandbox.temp, "plain.txt")
        with open(plain, "wb"):
            pass
        self.assertIn("WD", self.read_dacl(plain)[1])

    def read_dacl(self, path):
        """The running account's SID and the trustees of the DACL that a file reads back with."""
        answer = wine(READ_SECURITY, windows_path(path)).stdout.decode("ascii").split()
        self.assertEqual([line.split("=")[0] for line in answer], ["dacl", "user"], answer)
        dacl, user = (line.split("=", 1)[1] for line in answer)
        self.assertRegex(dacl, r"^D:P?(\(A;;[^;()]*;;;[^;()]+\))+$")
        return user, {ace.split(";")[-1] for ace in re.findall(r"\(([^)]*)\)", dacl)}


class PlantedMsiDllTest(ToolTestCase):

    def test_msi_dll_beside_the_tool_is_never_loaded(self):
        shutil.copyfile(PLANTED_MSI, os.path.join(self.sandbox.app, "msi.dll"))
        package = build_odd_package(self.sandbox.root, "product.msi", "2.1.0")
        # Wine takes its own msi.dll first unless told to search as Windows does.
        result = wine(self.tool, "describe", windows_path(package), check=False,
                      extra_env={"WINEDLLOVERRIDES": "mscoree,mshtml=;msi=n,b"})
        self.assertFalse(os.path.exists(os.path.join(self.sandbox.app, "msi.dll.loaded")))
        self.assertEqual((result.returncode, result.stdout),
                         (0, description_text(UPGRADE_KEY, "2.1.0")), result.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
