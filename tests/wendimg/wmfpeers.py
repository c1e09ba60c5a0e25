#!/usr/bin/python3
# Makes the metafile peer fixtures with one LibreOffice start: every NAME.svg in the folder is
# drawn by LibreOffice Draw and exported as NAME-lo.wmf and NAME-lo.emf; then every .wmf and .emf
# in the folder is rendered by LibreOffice's own graphics import to FILE.lo.png at the size it
# gives the picture (its physical size at 96 dots per inch; asked for another size, it keeps the
# drawing at that size on a larger canvas).
# usage: wmfpeers.py FOLDER
import glob
import os
import subprocess
import sys
import time

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def main():
    folder = os.path.abspath(sys.argv[1])
    pipe = "twpeers%d" % os.getpid()
    profile = uno.systemPathToFileUrl(os.path.join(folder, "lo-profile"))
    office = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore", "--nologo",
                               "-env:UserInstallation=" + profile, "--accept=pipe,name=%s;urp;" % pipe],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    ctx = None
    for _ in range(600):
        try:
            ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            break
        except Exception:
            if office.poll() is not None:
                break
            time.sleep(0.1)
    if ctx is None:
        office.kill()
        sys.exit("LibreOffice did not start")
    smgr = ctx.ServiceManager
    desktop = smgr.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
    try:
        for svg in sorted(glob.glob(os.path.join(folder, "*.svg"))):
            doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(svg), "_blank", 0, (prop("Hidden", True),))
            base = svg[:-4]
            for ext, flt in (("wmf", "draw_wmf_Export"), ("emf", "draw_emf_Export")):
                doc.storeToURL(uno.systemPathToFileUrl(base + "-lo." + ext), (prop("FilterName", flt),))
            doc.close(True)
        provider = smgr.createInstanceWithContext("com.sun.star.graphic.GraphicProvider", ctx)
        for pic in sorted(glob.glob(os.path.join(folder, "*.wmf")) + glob.glob(os.path.join(folder, "*.emf"))):
            graphic = provider.queryGraphic((prop("URL", uno.systemPathToFileUrl(pic)),))


            uno.invoke(provider, "storeGraphic", (graphic, (prop("URL", uno.systemPathToFileUrl(pic + ".lo.png")),
                                                            prop("MimeType", "image/png"))))
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass
        try:
            office.wait(timeout=30)
        except subprocess.TimeoutExpired:
            office.kill()


main()
