"""Installed-version detection under Wine, with the Windows Installer's data written to the
prefix's registry by Wine's own reg tool."""
import os
import unittest

from harness import (CLOSING_BANNER, PRODUCTS_KEY, SYSTEM_INSTALLER, SYSTEM_IS_64BIT,
                     QuillmoreTestCase, installer_lines, mask_process_id, new_code,
                     not_found_lines, opening_lines, read_log)

PARAMETERS = "msiexec.exe /i C:\\pkg\\product.msi /qn"
ARGUMENTS = "/i C:\\pkg\\product.msi /qn"


def found_key_line(code):
    return "Registry path found: HKEY_CLASSES_ROOT\\INSTALLER\\UpgradeCodes\\" + code


def product_lines(product, version=None, opens=True):
    """The walk's lines for one product; `version` None: no DisplayVersion value."""
    path = PRODUCTS_KEY[len("HKEY_LOCAL_MACHINE\\"):] + product + "\\InstallProperties"
    lines = ["Following value found: " + product, "Try to open Path: HKLM\\" + path]
    if opens:
        lines.append("Registry path opened: HKLM\\" + path)
        lines.append("No version found in registry." if version is None
                     else "Found Registry - DisplayVersion: " + version)
    return lines


def codes_in_order(count):
    """Product codes whose value names sort in this order: Wine enumerates a key's values
    by name, not in the order they were written."""
    base = new_code()[1:]
    return ["%X%s" % (index, base) for index in range(1, count + 1)]


def description_file(code, version, encoding):
    """A description file with CR LF line ends and a character outside ASCII in another line,
    saved as ANSI or as UTF-16 with its byte order mark."""
    text = ('<?xml version="1.0"?>\r\n<Package name="B\u00fcro \u0416">\r\n'
            "  <UpgradeCode>%s</UpgradeCode>\r\n"
            "  <DisplayVersion>%s</DisplayVersion>\r\n</Package>\r\n") % (code, version)
    if encoding == "ansi":
        return text.encode("cp1252", errors="replace")
    mark = b"\xff\xfe" if encoding == "utf-16-le" else b"\xfe\xff"
    return mark + text.encode(encoding)


class DetectionTest(QuillmoreTestCase):

    def run_with(self, code, requested, products=None):
        if products is not None:
            self.registry.add_products(code, products)
        program = self.sandbox.program_with_description(code, requested)
        result = self.sandbox.run_program(program, ARGUMENTS)
        return result, mask_process_id(read_log(self.sandbox.default_log()))

    def test_upgrade_code_missing_installs(self):
        code = new_code()
        result, messages = self.run_with(code, "2.1.0")
        self.assertRunEnds(result, 0)
        self.assertEqual(messages, opening_lines(PARAMETERS, "2.1.0", code) +
                         not_found_lines(code) + installer_lines(PARAMETERS, "0"))
        self.assertEqual(self.sandbox.installer_command_lines(), [PARAMETERS.encode()])
        self.assertEqual([path.lower() for path in self.sandbox.installer_programs()],
                         [SYSTEM_INSTALLER.lower()])

    def test_requested_version_found_installs(self):
        code, product = new_code(), new_code()
        self.sandbox.set_installer_exit_code(0)
        result, messages = self.run_with(code, "2.1.0", [(product, "2.1.0")])
        self.assertRunEnds(result, 0)
        self.assertEqual(messages, opening_lines(PARAMETERS, "2.1.0", code) +
                         [found_key_line(code)] + product_lines(product, "2.1.0") +
                         ["Requested version found on this computer."] +
                         installer_lines(PARAMETERS, "0"))

    def test_newer_version_found_stops_the_walk_and_installs_nothing(self):
        code = new_code()
        equal, newer, older = codes_in_order(3)
        # 2.1.10 is newer than 2.1.9 only when the parts are compared as numbers.
        result, messages = self.run_with(code, "2.1.9",
                                         [(equal, "2.1.9"), (newer, "2.1.10"), (older, "2.0.5")])
        self.assertRunEnds(result, 0)
        # The third product is never looked at.
        self.assertEqual(messages, opening_lines(PARAMETERS, "2.1.9", code) +
                         [found_key_line(code)] + product_lines(equal, "2.1.9") +
                         product_lines(newer, "2.1.10") +
                         ["Newer version found on this computer. Installation ist not required.",
                          CLOSING_BANNER])
        self.assertEqual(self.sandbox.installer_command_lines(), [])

    def test_products_without_key_or_version_count_as_older(self):
        code = new_code()
        keyless, versionless = codes_in_order(2)
        result, messages = self.run_with(code, "2.1.0",
                                         [("!" + keyless, None), (versionless, None)])
        self.assertRunEnds(result, 0)
        self.assertEqual(messages, opening_lines(PARAMETERS, "2.1.0", code) +
                         [found_key_line(code)] + product_lines(keyless, opens=False) +
                         product_lines(versionless) +
                         ["Only elder versions found on this computer."] +
                         installer_lines(PARAMETERS, "0"))

    def run_with_file(self, content):
        """One run beside a description file of this content: its exit code and its lines."""
        program = self.sandbox.place_program()
        with open(os.path.join(self.sandbox.app, "Quillmore.xml"), "wb") as file:
            file.write(content)
        result = self.sandbox.run_program(program, ARGUMENTS)
        messages = mask_process_id(read_log(self.sandbox.default_log()))
        os.remove(self.sandbox.default_log())
        return result.exit_code, messages

    def test_utf16_description_files_decide_as_the_ansi_file(self):
        same_code, newer_code = new_code(), new_code()
        same, newer = new_code(), new_code()
        self.registry.add_products(same_code, [(same, "2.1.0")])
        self.registry.add_products(newer_code, [(newer, "3.0.0")])
        self.sandbox.set_installer_exit_code(1602)
        for encoding in ("ansi", "utf-16-le", "utf-16-be"):
            # The requested version installed: the installer runs, and its cancel is success.
            self.assertEqual(self.run_with_file(description_file(same_code, "2.1.0", encoding)), (
                0, opening_lines(PARAMETERS, "2.1.0", same_code) + [found_key_line(same_code)] +
                product_lines(same, "2.1.0") + ["Requested version found on this computer.",
                "Installation will be started, parameters are: " + PARAMETERS,
                "Installation process was started with process-ID: <pid>",
                "The installation returned 1602 but is ignored and handeled as OK!",
                "Exit code of installation: 0", CLOSING_BANNER]), encoding)
            # A newer version installed: nothing is started.
            self.assertEqual(self.run_with_file(description_file(newer_code, "2.1.0", encoding)), (
                0, opening_lines(PARAMETERS, "2.1.0", newer_code) + [found_key_line(newer_code)] +
                product_lines(newer, "3.0.0") +
                ["Newer version found on this computer. Installation ist not required.",
                 CLOSING_BANNER]), encoding)
        self.assertEqual(len(self.sandbox.installer_command_lines()), 3)

    def test_no_upgrade_code_is_refused_and_looked_up_nowhere(self):
        # Upgrade codes are there, under the key that an empty code would name.
        self.registry.add_products(new_code(), [(new_code(), "9.9.9")])
        self.sandbox.set_installer_exit_code(0)
        empty_element = description_file("", "2.1.0", "ansi")
        without_element = empty_element.replace(b"  <UpgradeCode></UpgradeCode>\r\n", b"")
        not_packed = "UpgradeCode from xml-file is not a packed code of 32 hexadecimal digits."
        no_line = "The xml-file holds no line with <UpgradeCode>."
        for content, line in ((empty_element, not_packed), (without_element, no_line),
                              (description_file("", "2.1.0", "utf-16-le"), not_packed)):
            self.assertEqual(self.run_with_file(content), (
                2, opening_lines(PARAMETERS, "2.1.0", "") +
                [line + " Application will be terminated with ExitCode 2."]), content)
        self.assertEqual(self.sandbox.installer_command_lines(), [])

    def test_values_read_without_the_blanks_around_them_and_a_same_value_repeat_taken(self):
        older_code, newer_code = new_code(), new_code()
        older, newer = new_code(), new_code()
        self.registry.add_products(older_code, [(older, "2.0.5")])
        self.registry.add_products(newer_code, [(newer, "3.0.0")])
        self.sandbox.set_installer_exit_code(0)

        def blanks_around(code):
            return (b"<Package>\r\n  <UpgradeCode> \t%s \t</UpgradeCode>\r\n"
                    b"  <DisplayVersion>\f2.1.0 \v</DisplayVersion>\r\n</Package>\r\n"
                    % code.encode())

        # Blanks around both values: an installation over the older version, the values
        # logged and looked up without them.
        self.assertEqual(self.run_with_file(blanks_around(older_code)), (
            0, opening_lines(PARAMETERS, "2.1.0", older_code) + [found_key_line(older_code)] +
            product_lines(older, "2.0.5") + ["Only elder versions found on this computer."] +
            installer_lines(PARAMETERS, "0")))
        # Each tag again with the same value, in comments before and after the elements: the
        # file can mean one thing only, and decides as it says.
        repeated = (b"<!-- <DisplayVersion>2.1.0</DisplayVersion> -->\r\n" +
                    blanks_around(newer_code) +
                    b"<!-- <UpgradeCode>%s</UpgradeCode> -->\r\n" % newer_code.encode())
        self.assertEqual(self.run_with_file(repeated), (
            0, opening_lines(PARAMETERS, "2.1.0", newer_code) + [found_key_line(newer_code)] +
            product_lines(newer, "3.0.0") +
            ["Newer version found on this computer. Installation ist not required.",
             CLOSING_BANNER]))
        self.assertEqual(self.sandbox.installer_command_lines(), [PARAMETERS.encode()])

    @unittest.skipUnless(SYSTEM_IS_64BIT, "32-bit Windows has only one registry view")
    def test_product_keys_count_only_in_the_64_bit_registry_view(self):
        # A 32-bit program on 64-bit Windows sees the 32-bit view unless it asks for the
        # other: newer versions there must not stop the installation. The upgrade code key
        # is one for both views.
        code = new_code()
        both_views, only_32_bit = codes_in_order(2)
        self.registry.add_products(code, [(both_views, "2.0.0"), ("!" + only_32_bit, None)])
        self.registry.add_product_keys([(both_views, "9.9.9"), (only_32_bit, "9.9.9")], view=32)
        result, messages = self.run_with(code, "2.1.0")
        self.assertRunEnds(result, 0)
        self.assertEqual(messages, opening_lines(PARAMETERS, "2.1.0", code) +
                         [found_key_line(code)] + product_lines(both_views, "2.0.0") +
                         product_lines(only_32_bit, opens=False) +
                         ["Only elder versions found on this computer."] +
                         installer_lines(PARAMETERS, "0"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
