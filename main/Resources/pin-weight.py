#!/usr/bin/python3
"""Pins a variable font's weight axis: pin-weight.py IN OUT WEIGHT [STYLE].

The font rule asks Qt for Geist at 500 and 600, but this Qt draws a variable
font at its default instance whatever the weight, so each weight the uninstaller
uses is made a static font of its own, named by its style, with its weight
class, in the input's flavour (woff2 stays woff2).
"""
import sys

from fontTools.ttLib import TTFont
from fontTools.varLib import instancer


def main(argv):
    source, target, weight = argv[1], argv[2], int(argv[3])
    style = argv[4] if len(argv) > 4 else {500: "Medium", 600: "SemiBold"}.get(weight, str(weight))
    font = TTFont(source)
    flavor = font.flavor
    pinned = instancer.instantiateVariableFont(font, {"wght": weight})
    pinned["OS/2"].usWeightClass = weight
    names = pinned["name"]
    family = names.getDebugName(16) or names.getDebugName(1)
    for record in list(names.names):
        if record.nameID in (2, 17):
            record.string = style
        elif record.nameID == 4:
            record.string = f"{family} {style}"
        elif record.nameID == 6:
            record.string = f"{family}-{style}".replace(" ", "")
    if names.getDebugName(17) is None:
        names.setName(style, 17, 3, 1, 0x409)
    if names.getDebugName(16) is None:
        names.setName(family, 16, 3, 1, 0x409)
    pinned.flavor = flavor
    pinned.save(target)


if __name__ == "__main__":
    main(sys.argv)
