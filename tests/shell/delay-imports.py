#!/usr/bin/python3
"""Lists the functions a PE program loads on first call (its delay imports).

    delay-imports.py EXE

Prints one "dll function" line per delay-imported function ("dll #N" for
one by ordinal). GNU ld leaves the data directory entry for these imports
empty, so the descriptors are found where the delay-load libraries put them:
any aligned 32-byte record whose attributes say RVAs (1), whose name is a
.dll and whose module handle, address table and name table are in the image.
A false record would have to pass all of that, its name table ending where
one ends, and end in names; none passing prints nothing.
"""
import struct
import sys


def main(path):
    data = open(path, "rb").read()
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        sys.exit(f"{path} is not a PE file")
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    (magic,) = struct.unpack_from("<H", data, pe + 24)
    wide = magic == 0x20B
    table = pe + 24 + optional_size
    spans = []
    for n in range(sections):
        vsize, vaddr, rsize, raw = struct.unpack_from("<IIII", data, table + n * 40 + 8)
        spans.append((vaddr, max(vsize, rsize), raw, rsize))

    def offset(rva):
        for vaddr, size, raw, rsize in spans:
            if vaddr <= rva < vaddr + size:
                return raw + rva - vaddr if rva - vaddr < rsize else None
        return None

    def text(rva, limit=256):
        at = offset(rva)
        if at is None:
            return None
        end = data.find(b"\0", at, at + limit)
        if end < 0:
            return None
        raw = data[at:end]
        return raw.decode("ascii") if raw and all(32 < b < 127 for b in raw) else None

    entry, flag = (8, 1 << 63) if wide else (4, 1 << 31)
    found = set()
    for vaddr, size, raw, rsize in spans:
        for at in range(raw, raw + rsize - 32 + 1, 4):
            attrs, name, hmod, iat, names = struct.unpack_from("<IIIII", data, at)
            if attrs != 1 or not all(offset(r) is not None for r in (name, hmod, iat, names)):
                continue
            dll = text(name)
            if not dll or not dll.lower().endswith(".dll"):
                continue
            functions = []
            slot = offset(names)
            while slot is not None and slot + entry <= len(data):
                (value,) = struct.unpack_from("<Q" if wide else "<I", data, slot)
                if value == 0:
                    break
                if value & flag:
                    functions.append("#%d" % (value & 0xFFFF))
                else:
                    function = text(value + 2)
                    if function is None:
                        functions = None
                        break
                    functions.append(function)
                slot += entry
            for function in functions or []:
                found.add((dll.lower(), function))
    for dll, function in sorted(found):
        print(dll, function)


if __name__ == "__main__":
    main(sys.argv[1])
