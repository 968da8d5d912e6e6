"""The resources PlugDock.exe carries, read from its resource section (.rsrc): the version
information Explorer's Details tab shows, the application manifest, and the icon made from the logo.

Usage: test_program_resources.py PlugDock.exe OBJDUMP ICON.ico [unittest names...]
"""
import re
import struct
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ET

PROGRAM, OBJDUMP, ICON = sys.argv[1:4]

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


def resources(path):
    """{type: {id: bytes}} of a PE32+ file's resource section (first language of each)."""
    with open(path, "rb") as f:
        image = f.read()
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    assert image[pe:pe + 4] == b"PE\0\0"
    sections, optional_size = struct.unpack_from("<H", image, pe + 6)[0], struct.unpack_from("<H", image, pe + 20)[0]
    optional = pe + 24
    assert struct.unpack_from("<H", image, optional)[0] == 0x20B, "PE32+"
    root_rva, root_size = struct.unpack_from("<II", image, optional + 112 + 2 * 8)
    assert root_size > 0, "no resource directory"

    def offset(rva):
        for i in range(sections):
            _, virtual_size, address, raw_size, raw = struct.unpack_from("<8sIIII", image, optional + optional_size + 40 * i)
            if address <= rva < address + max(virtual_size, raw_size):
                return raw + rva - address
        raise AssertionError(f"RVA {rva:#x} is in no section")

    root = offset(root_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", image, root + directory + 12)
        for i in range(named + numbered):
            key, target = struct.unpack_from("<II", image, root + directory + 16 + 8 * i)
            yield key, target

    def first_data(target):
        while target & 0x80000000:
            target = next(entries(target & 0x7FFFFFFF))[1]
        rva, size = struct.unpack_from("<II", image, root + target)
        return image[offset(rva):offset(rva) + size]

    return {kind: {key: first_data(target) for key, target in entries(kind_target & 0x7FFFFFFF)}
            for kind, kind_target in entries(0)}


def version_blocks(data, at=0):
    """A VS_VERSIONINFO block as (key, value bytes, children)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end_of_key = data.index(b"\0\0", at + 6)
    while (end_of_key - at - 6) % 2:
        end_of_key = data.index(b"\0\0", end_of_key + 1)
    key = data[at + 6:end_of_key].decode("utf-16-le")
    value_at = (end_of_key + 2 + 3) & ~3
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[value_at:value_at + value_bytes]
    children, child = [], (value_at + value_bytes + 3) & ~3
    while child < at + length:
        children.append(version_blocks(data, child))
        child = (child + struct.unpack_from("<H", data, child)[0] + 3) & ~3
    return key, value, children


class ProgramResources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.resources = resources(PROGRAM)

    def test_objdump_finds_a_resource_section(self):
        headers = subprocess.run([OBJDUMP, "-p", PROGRAM], capture_output=True, text=True, check=True).stdout
        entry = re.search(r"Entry 2 ([0-9a-f]+) ([0-9a-f]+) Resource Directory \[\.rsrc\]", headers)
        self.assertIsNotNone(entry, "no resource directory entry")
        self.assertGreater(int(entry.group(2), 16), 0, "the resource directory is empty")
        sections = subprocess.run([OBJDUMP, "-h", PROGRAM], capture_output=True, text=True, check=True).stdout
        self.assertRegex(sections, r"\s\.rsrc\s")

    def test_version_information_names_the_company_product_and_version(self):
        key, fixed, children = version_blocks(self.resources[RT_VERSION][1])
        self.assertEqual(key, "VS_VERSION_INFO")
        signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIIIII", fixed)
        self.assertEqual(signature, 0xFEEF04BD)
        self.assertEqual((file_ms, file_ls), (0x00010000, 0), "file version 1.0.0.0")
        self.assertEqual((product_ms, product_ls), (0x00010000, 0), "product version 1.0.0.0")

        strings = {}
        for name, _, tables in children:
            if name == "StringFileInfo":
                for table, _, values in tables:
                    self.assertEqual(table.upper(), "040904B0")
                    strings = {k: v.decode("utf-16-le").rstrip("\0") for k, v, _ in values}
        self.assertEqual(strings["CompanyName"], "VANTO GmbH")
        self.assertEqual(strings["ProductName"], "VANTO Plugdock")
        self.assertEqual(strings["ProductVersion"], "1.0.0")
        self.assertEqual(strings["FileVersion"], "1.0.0")
        self.assertEqual(strings["FileDescription"], "VANTO Plugdock")
        self.assertEqual(strings["OriginalFilename"], "PlugDock.exe")

    def test_manifest_asks_for_windows_10_and_11_common_controls_6_as_invoker_and_per_monitor_v2(self):
        manifest = ET.fromstring(self.resources[RT_MANIFEST][1])
        ns = {"v1": "urn:schemas-microsoft-com:asm.v1", "v3": "urn:schemas-microsoft-com:asm.v3",
              "compat": "urn:schemas-microsoft-com:compatibility.v1",
              "ws2005": "http://schemas.microsoft.com/SMI/2005/WindowsSettings",
              "ws2016": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}
        self.assertEqual([e.get("Id") for e in manifest.iterfind(".//compat:supportedOS", ns)], [WINDOWS_10_AND_11])
        controls = manifest.find("v1:dependency/v1:dependentAssembly/v1:assemblyIdentity", ns)
        self.assertEqual((controls.get("name"), controls.get("version"), controls.get("publicKeyToken")),
                         ("Microsoft.Windows.Common-Controls", "6.0.0.0", "6595b64144ccf1df"))
        level = manifest.find(".//v3:requestedExecutionLevel", ns)
        self.assertEqual((level.get("level"), level.get("uiAccess")), ("asInvoker", "false"))
        self.assertEqual(manifest.find(".//ws2016:dpiAwareness", ns).text, "PerMonitorV2")
        self.assertEqual(manifest.find(".//ws2005:dpiAware", ns).text, "true/pm")

    def test_icon_is_the_one_made_from_the_logo_at_every_size(self):
        group = self.resources[RT_GROUP_ICON][1]
        reserved, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual((reserved, kind), (0, 1))
        with open(ICON, "rb") as f:
            made = f.read()
        _, _, made_count = struct.unpack_from("<HHH", made)
        self.assertEqual(count, made_count)

        sizes = []
        for i in range(count):
            width, height, _, _, _, _, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            made_size, made_offset = struct.unpack_from("<II", made, 6 + 16 * i + 8)
            self.assertEqual(self.resources[RT_ICON][icon_id], made[made_offset:made_offset + made_size])
            sizes.append(width or 256)
            self.assertEqual(width, height)
        self.assertEqual(sizes, [16, 24, 32, 48, 256])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], *sys.argv[4:]], verbosity=2)
