#!/usr/bin/python3
# LibreOffice's rendering time of one metafile, for the metafile benchmark: one office start, then
# the picture is read from its bytes and rendered to PNG at its own size ITERATIONS times (after one
# warm-up); prints the median seconds of one rendering.
# usage: metafile_peer.py FILE ITERATIONS
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
import office  # noqa: E402
import uno  # noqa: E402
from office import prop  # noqa: E402


def main():
    path, iterations = sys.argv[1], int(sys.argv[2])
    data = open(path, "rb").read()
    work = tempfile.mkdtemp(prefix="twmfpeer")
    times = []
    with office.started(work + "/profile", "twmfbench") as (ctx, desktop):
        smgr = ctx.ServiceManager
        provider = smgr.createInstanceWithContext("com.sun.star.graphic.GraphicProvider", ctx)
        out = uno.systemPathToFileUrl(work + "/out.png")
        for i in range(iterations + 1):
            start = time.perf_counter()
            stream = smgr.createInstanceWithArgumentsAndContext("com.sun.star.io.SequenceInputStream",
                                                                (uno.ByteSequence(data),), ctx)
            graphic = provider.queryGraphic((prop("InputStream", stream),))
            provider.storeGraphic(graphic, (prop("URL", out), prop("MimeType", "image/png")))
            if i:
                times.append(time.perf_counter() - start)
    times.sort()
    print("%.9f" % times[len(times) // 2])


main()
