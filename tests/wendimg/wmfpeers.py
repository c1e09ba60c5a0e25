#!/usr/bin/python3
# Makes the metafile peer fixtures with one LibreOffice start: every NAME.svg in the folder is
# drawn by LibreOffice Draw and exported as NAME-lo.wmf and NAME-lo.emf; then every .wmf and .emf
# in the folder is rendered by LibreOffice's own graphics import to FILE.lo.png at the size it
# gives the picture (its physical size at 96 dots per inch; asked for another size, it keeps the
# drawing at that size on a larger canvas).
# usage: wmfpeers.py FOLDER
import glob
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import office  # noqa: E402
import uno  # noqa: E402
from office import prop  # noqa: E402


def main():
    folder = os.path.abspath(sys.argv[1])
    with office.started(os.path.join(folder, "lo-profile"), "twpeers") as (ctx, desktop):
        for svg in sorted(glob.glob(os.path.join(folder, "*.svg"))):
            doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(svg), "_blank", 0, (prop("Hidden", True),))
            base = svg[:-4]
            for ext, flt in (("wmf", "draw_wmf_Export"), ("emf", "draw_emf_Export")):
                doc.storeToURL(uno.systemPathToFileUrl(base + "-lo." + ext), (prop("FilterName", flt),))
            doc.close(True)
        provider = ctx.ServiceManager.createInstanceWithContext("com.sun.star.graphic.GraphicProvider", ctx)
        for pic in sorted(glob.glob(os.path.join(folder, "*.wmf")) + glob.glob(os.path.join(folder, "*.emf"))):
            graphic = provider.queryGraphic((prop("URL", uno.systemPathToFileUrl(pic)),))
            uno.invoke(provider, "storeGraphic", (graphic, (prop("URL", uno.systemPathToFileUrl(pic + ".lo.png")),
                                                            prop("MimeType", "image/png"))))


main()
