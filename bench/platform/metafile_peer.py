#!/usr/bin/python3
# LibreOffice's rendering time of one metafile, for the metafile benchmark: one office start, then
# the picture is read from its bytes and rendered to PNG at its own size ITERATIONS times (after one
# warm-up); prints the median seconds of one rendering.
# usage: metafile_peer.py FILE ITERATIONS
import os
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def main():
    path, iterations = sys.argv[1], int(sys.argv[2])
    data = open(path, "rb").read()
    work = tempfile.mkdtemp(prefix="twmfpeer")
    pipe = "twmfbench%d" % os.getpid()
    office = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore", "--nologo",
                               "-env:UserInstallation=" + uno.systemPathToFileUrl(work + "/profile"),
                               "--accept=pipe,name=%s;urp;" % pipe],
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
    provider = smgr.createInstanceWithContext("com.sun.star.graphic.GraphicProvider", ctx)
    out = uno.systemPathToFileUrl(work + "/out.png")
    times = []
    try:
        for i in range(iterations + 1):
            start = time.perf_counter()
            stream = smgr.createInstanceWithArgumentsAndContext("com.sun.star.io.SequenceInputStream",
                                                                (uno.ByteSequence(data),), ctx)
            graphic = provider.queryGraphic((prop("InputStream", stream),))
            provider.storeGraphic(graphic, (prop("URL", out), prop("MimeType", "image/png")))
            if i:
                times.append(time.perf_counter() - start)
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass
        try:
            office.wait(timeout=30)
        except subprocess.TimeoutExpired:
            office.kill()
    times.sort()
    print("%.9f" % times[len(times) // 2])


main()
