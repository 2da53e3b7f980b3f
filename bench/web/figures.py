#!/usr/bin/env python3
"""The page's figures, measured in headless Chromium from a local server (docs/performance.md):

    python3 bench/web/figures.py --root build/web --native build/release/pullstar

  size    the page's files compressed as a web server would (gzip -9), the four the game needs
  load    navigation to the first menu frame drawn, a fresh profile each time (median of 5)
  frame   logic and physics of the same bot game (seed 3, offline), mean per frame, each side's
          median of 3 runs: the page (draw=0) running its frames back to back (burst=1) as
          --headless does, against the native headless run
  paced   the same game in the page at its 30 frames a second of real time, idle between
          frames as a played page is (caches and the processor's clock go cold in between)
  drops   frames later than half a frame over a 60 s bot game drawn at 1280x720 in real time
"""
import argparse
import gzip
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "web"))
import run as pagetests  # noqa: E402
from cdp import Browser  # noqa: E402


def size(root):
    total = 0
    for name in ("pullstar.wasm", "pullstar.js", "pullstar.data", "index.html", "page.js"):
        with open(os.path.join(root, name), "rb") as f:
            raw = f.read()
        packed = len(gzip.compress(raw, 9))
        total += packed
        print(f"size: {name:14} {len(raw) / 1e6:6.2f} MB, {packed / 1e6:6.2f} MB compressed")
    print(f"size: total compressed {total / 1e6:.2f} MB")


def page(server, query, width=1280, height=720):
    browser = Browser()
    tab = browser.page()
    tab.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1, mobile=False)
    tab.navigate(server.url(query))
    return browser, tab


def load(server):
    times = []
    for _ in range(5):
        browser, tab = page(server, "?seed=1&offline=1")
        try:
            times.append(tab.wait_for("window.pullstarFirstFrameAt", timeout=60))
        finally:
            browser.close()
    print(f"load: first menu frame after {statistics.median(times):.0f} ms (median of 5: "
          + ", ".join(f"{t:.0f}" for t in times) + ")")


def stats_line(lines, pattern):
    for line in lines:
        if match := re.search(pattern, line):
            return match
    raise RuntimeError(f"no line matching {pattern} in {lines[-5:]}")


FRAME_STATS = r"ms per frame: median ([\d.]+), max ([\d.]+), mean ([\d.]+)"
BOT_GAME = "?seed=3&autoplay=1&games=1&offline=1&draw=0&stats=1"


def page_frame(server, query):
    browser, tab = page(server, query, 320, 180)
    try:
        tab.wait_for(pagetests.DONE, timeout=600)
        line = stats_line(tab.console, FRAME_STATS)
        frames = stats_line(tab.console, r"^frames: (\d+)")
    finally:
        browser.close()
    return float(line.group(3)), float(line.group(1)), int(frames.group(1))


def native_frame(native):
    result = subprocess.run([native, "--headless", "--autoplay", "--games", "1", "--seed", "3", "--offline",
                             "--data-dir", tempfile.mkdtemp(), "--stats"], capture_output=True, text=True)
    line = stats_line(result.stderr.splitlines(), FRAME_STATS)
    return float(line.group(3)), float(line.group(1))


def frame(server, native):
    web = sorted(page_frame(server, BOT_GAME + "&burst=1") for _ in range(3))
    here = sorted(native_frame(native) for _ in range(3))
    (web_mean, web_median, frames), (native_mean, native_median) = web[1], here[1]
    print(f"frame: page mean {web_mean:.3f} ms (median {web_median:.1f}) over {frames} frames back to back, "
          f"native mean {native_mean:.3f} ms (median {native_median:.3f}): {web_mean / native_mean:.2f}x "
          f"(page means {', '.join(f'{w[0]:.3f}' for w in web)}; native {', '.join(f'{n[0]:.3f}' for n in here)})")


def paced(server, native):
    web_mean, web_median, frames = page_frame(server, BOT_GAME)
    native_mean, _ = sorted(native_frame(native) for _ in range(3))[1]
    print(f"paced: page mean {web_mean:.3f} ms (median {web_median:.1f}) over {frames} frames at 30 a second, "
          f"against native back to back {native_mean:.3f} ms: {web_mean / native_mean:.2f}x")


def drops(server):
    browser, tab = page(server, "?seed=3&autoplay=1&frames=1800&offline=1&stats=1")
    try:
        tab.wait_for(pagetests.DONE, timeout=300)
        line = stats_line(tab.console, r"web-stats: frames (\d+), .* dropped (\d+)")
    finally:
        browser.close()
    frames, dropped = int(line.group(1)), int(line.group(2))
    print(f"drops: {dropped} of {frames} frames ({100 * dropped / frames:.2f} %) came more than half a frame late")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", required=True)
    parser.add_argument("--native", required=True)
    parser.add_argument("figures", nargs="*", default=["size", "load", "frame", "paced", "drops"])
    args = parser.parse_args()
    unknown = set(args.figures) - {"size", "load", "frame", "paced", "drops"}
    if unknown:
        parser.error(f"no figure named {', '.join(sorted(unknown))}")
    pagetests.ROOT = os.path.abspath(args.root)
    server = pagetests.Server()
    try:
        for figure in args.figures:
            if figure == "size":
                size(args.root)
            elif figure == "load":
                load(server)
            elif figure == "frame":
                frame(server, os.path.abspath(args.native))
            elif figure == "paced":
                paced(server, os.path.abspath(args.native))
            elif figure == "drops":
                drops(server)
    finally:
        server.stop()


if __name__ == "__main__":
    main()
