#!/usr/bin/env python3
"""Writes a small, valid Windows console program image (PE32+ for x86-64 or PE32 for x86) whose
only code returns at once. Usage: make-test-pe.py {pe32plus|pe32} OUT [PAYLOAD_BYTES]"""
import struct
import sys

FILE_ALIGN = 0x200
SECTION_ALIGN = 0x1000


def align(value, to):
    return (value + to - 1) // to * to


def build(kind, payload_size):
    plus = kind == "pe32plus"
    code = b"\x31\xc0\xc3"  # xor eax, eax; ret
    # A deterministic, non-trivial body so a changed byte anywhere in it changes the digest.
    body = code + bytes((i * 131 + 7) & 0xFF for i in range(payload_size))
    raw_size = align(len(body), FILE_ALIGN)
    headers_size = FILE_ALIGN
    image_size = SECTION_ALIGN + align(len(body), SECTION_ALIGN)

    dos = bytearray(0x80)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, 0x80)

    opt_size = 240 if plus else 224
    machine = 0x8664 if plus else 0x014C
    characteristics = 0x0022 if plus else 0x0102
    coff = struct.pack("<HHIIIHH", machine, 1, 0, 0, 0, opt_size, characteristics)

    std = struct.pack("<HBBIIIII", 0x20B if plus else 0x10B, 14, 0, raw_size, 0, 0, SECTION_ALIGN, SECTION_ALIGN)
    if plus:
        windows = struct.pack("<QII", 0x140000000, SECTION_ALIGN, FILE_ALIGN)
    else:
        windows = struct.pack("<IIII", SECTION_ALIGN, 0x400000, SECTION_ALIGN, FILE_ALIGN)
    windows += struct.pack("<HHHHHHIIIIHH", 6, 0, 0, 0, 6, 0, 0, image_size, headers_size, 0, 3, 0x8160)
    if plus:
        windows += struct.pack("<QQQQII", 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    else:
        windows += struct.pack("<IIIIII", 0x100000, 0x1000, 0x100000, 0x1000, 0, 16)
    directories = bytes(16 * 8)
    optional = std + windows + directories
    assert len(optional) == opt_size, len(optional)

    section = struct.pack("<8sIIIIIIHHI", b".text", len(body), SECTION_ALIGN, raw_size, headers_size, 0, 0, 0, 0,
                          0x60000020)

    headers = bytes(dos) + b"PE\0\0" + coff + optional + section
    image = headers + bytes(headers_size - len(headers)) + body + bytes(raw_size - len(body))
    return image


def main():
    kind, out = sys.argv[1], sys.argv[2]
    payload = int(sys.argv[3]) if len(sys.argv) > 3 else 3000
    if kind not in ("pe32plus", "pe32"):
        sys.exit("kind must be pe32plus or pe32")
    with open(out, "wb") as f:
        f.write(build(kind, payload))


if __name__ == "__main__":
    main()
