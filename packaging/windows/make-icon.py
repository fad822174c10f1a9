#!/usr/bin/env python3
"""Makes kirjainlaari.ico, the icon of the Windows programs, from the PNGs that
packaging/icons/make-icons.sh renders (16 to 256 pixels). Each size is stored
as the PNG itself, which Windows reads in icons since Vista; the bytes depend
on the PNGs only, so the same file comes out again. Run it after the icon
changes; the .ico is committed, so building needs no image tools.
"""
import pathlib
import struct

here = pathlib.Path(__file__).resolve().parent
hicolor = here.parent / "icons" / "hicolor"
sizes = [16, 32, 48, 64, 128, 256]
images = [(hicolor / f"{s}x{s}" / "apps" / "kirjainlaari.png").read_bytes() for s in sizes]

header = struct.pack("<HHH", 0, 1, len(images))
offset = len(header) + 16 * len(images)
entries = b""
for size, png in zip(sizes, images):
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    width, height = struct.unpack(">II", png[16:24])
    assert (width, height) == (size, size), (size, width, height)
    # A width or height of 256 is written as 0.
    entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png), offset)
    offset += len(png)
(here / "kirjainlaari.ico").write_bytes(header + entries + b"".join(images))
