#!/usr/bin/env python3
"""The game's page in headless Chromium, served from 127.0.0.1: run.py --root build/web --native PULLSTAR

Scripted pages (frames=, input=, autoplay=1) step 1/30 s per frame on timers; once the game has
started the tests let the browser run them in virtual time, which is fast. Pages that only read
the log run with draw=0, since SwiftShader's drawing is what takes the time. The online tests start
pullstar-leaderboard (beside the native build) on a PostgreSQL cluster of their own, both on
loopback, and hold virtual time still while a fetch is out.
"""
import argparse
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import urllib.request
import struct
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Browser, CdpError  # noqa: E402

ROOT = None
NATIVE = None
PREFIX = "/games/pullstar/"  # the page works from any sub-path of a server

DONE = "document.getElementById('log').dataset.done === '1'"
STARTED = "window.Module && Module.calledRun === true"
LOG = "document.getElementById('log').textContent"
# the printable text of the stored files (SQLite keeps keys and small values readable)
BALL_FLYING = """pullstarDump().objects.some(o => o.name === 'Ball'
  && o.components.some(c => c.type === 'PlayerScript' && c.fields.isPlaying))"""
STORE_TEXT = """[...Module.FS.readdir('/data')].filter(n => n[0] !== '.')
  .map(n => String.fromCharCode(...Module.FS.readFile('/data/' + n).filter(c => c >= 32 && c < 127))).join(' ')"""


class Server:
    """tools/web-serve on a free port of 127.0.0.1."""

    def __init__(self, port=0):
        self.port = port or free_port()
        self.process = None
        self.start()

    def start(self):
        script = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "web-serve")
        self.process = subprocess.Popen([sys.executable, script, "--root", ROOT, "--port", str(self.port),
                                         "--prefix", PREFIX, "--quiet"], stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while True:
            try:
                urllib.request.urlopen(self.url(""), timeout=1).read()
                return
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)

    def url(self, query):
        return f"http://127.0.0.1:{self.port}{PREFIX}{query}"


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def query(**params):
    return "?" + urllib.parse.urlencode({k.replace("_", "-"): v for k, v in params.items()})


def read_png(data):
    """RGBA rows of a PNG that Chromium wrote (8-bit RGBA or RGB, no interlace)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width, height, channels = 8, b"", 0, 0, 4
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            channels = {6: 4, 2: 3}[colour]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(line)
        previous = line
    return width, height, channels, rows


def pixel(png, x, y):
    width, height, channels, rows = png
    return tuple(rows[y][x * channels:x * channels + 3])


def near(colour, expected, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def native_log(*args, data_dir):
    result = subprocess.run([NATIVE, "--headless", "--data-dir", data_dir, *args], capture_output=True,
                            text=True, timeout=300)
    return result.stdout.splitlines()


def tagged(dump, tag):
    return [o for o in dump["objects"] if o["tag"] == tag and o["active"]]


def component(dump, path, type_name):
    for o in dump["objects"]:
        if o["path"] == path:
            for c in o["components"]:
                if c["type"] == type_name:
                    return c["fields"]
    return None


class PageTest(unittest.TestCase):
    def setUp(self):
        self.server = Server()
        self.profile = tempfile.mkdtemp(prefix="pullstar-profile-")
        self.browsers = []

    def tearDown(self):
        for browser in self.browsers:
            browser.close()
        self.server.stop()
        shutil.rmtree(self.profile, ignore_errors=True)

    def open(self, width=1280, height=720, touch=False, fresh=False):
        # the test's profile lasts across its browsers, as a player's does; a fresh one starts empty
        browser = Browser(None if fresh else self.profile)
        self.browsers.append(browser)
        page = browser.page()
        page.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                  mobile=touch)
        if touch:
            page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=1)
        return page

    def close_browsers(self):
        for browser in self.browsers:
            browser.close()
        self.browsers = []

    def run_scripted(self, page, params, timeout=240):
        """Loads a scripted page, lets it run to its end in virtual time, returns its log lines."""
        page.navigate(self.server.url(query(**params)))
        page.wait_for(STARTED, timeout=60)
        page.call("Emulation.setVirtualTimePolicy", policy="advance", budget=3_600_000)
        page.wait_for(DONE, timeout=timeout)
        return page.evaluate(LOG).splitlines()


class MenuAndPlayTest(PageTest):
    def test_menu_is_drawn_with_play_in_its_place_and_bars_around_the_game(self):
        # the menu's PLAY control is a green box from (500, 290) to (780, 374) of the 1280x720 screen,
        # its label in the middle
        cases = [
            # viewport, where (640, 332) of the game lands, a point on a bar
            ((1280, 720), (530, 332), None),
            ((720, 1280), (298, 624), (360, 100)),  # portrait: a 720x405 game, bars above and below
            ((1600, 720), (690, 332), (60, 360)),   # wide: bars left and right
        ]
        for (width, height), play, bar in cases:
            with self.subTest(viewport=(width, height)):
                try:
                    page = self.open(width, height)
                    self.run_scripted(page, dict(seed=1, frames=90))
                    png = read_png(page.screenshot())
                    self.assertTrue(near(pixel(png, *play), (41, 189, 89)), pixel(png, *play))
                    if bar:
                        self.assertEqual(pixel(png, *bar), (0, 0, 0))
                finally:
                    self.close_browsers()

    def test_a_scripted_press_of_play_starts_the_game_and_taps_place_stars(self):
        page = self.open()
        script = "10 press PlayButton\n150 tap 640 520\n170 tap 420 560\n"
        self.run_scripted(page, dict(seed=7, frames=190, input=script, offline=1, tutorial=0))
        log = page.evaluate(LOG)
        self.assertIn("start start routine", log)
        self.assertIn("Finish start routine", log)
        dump = page.evaluate("pullstarDump()")
        self.assertTrue(component(dump, "/GameManager", "GameManager")["playing"])
        ball = [o for o in dump["objects"] if o["name"] == "Ball"][0]
        self.assertTrue([c for c in ball["components"] if c["type"] == "PlayerScript"][0]["fields"]["isPlaying"])
        self.assertGreaterEqual(len(tagged(dump, "Body")), 1)
        self.assertNotEqual(ball["position"][0:3:2], [0.0, 0.0])  # released: it has flown off the spawn
        # and the whole scene is the native run's, to the last bit
        with open(os.path.join(self.profile, "taps.input"), "w") as f:
            f.write(script)
        dump_file = os.path.join(self.profile, "native.dump")
        native_log("--seed", "7", "--frames", "190", "--input", os.path.join(self.profile, "taps.input"),
                   "--offline", "--set", "tutorial=0", "--dump", dump_file,
                   data_dir=tempfile.mkdtemp(dir=self.profile))
        with open(dump_file) as f:
            self.assertEqual(json.loads(f.read().splitlines()[-1]), dump)


class SameAsNativeTest(PageTest):
    """The same seed and input script give the same game log in the page as natively."""

    def check_same(self, params, native_args):
        page = self.open(320, 180, fresh=True)
        web = self.run_scripted(page, dict(params, draw=0, player="tester"))
        native = native_log(*native_args, "--player", "tester", data_dir=tempfile.mkdtemp(dir=self.profile))
        for number, (a, b) in enumerate(zip(web, native), 1):
            self.assertEqual(a, b, f"line {number} differs")
        self.assertEqual(len(web), len(native))
        return web

    def test_a_scripted_game_logs_as_the_native_one_line_by_line(self):
        script = ("10 press PlayButton\n75 tap 640 360\n80 tapworld 4 0 12\n140 tap 300 500\n"
                  "200 tapworld -6 0 20\n420 tap 900 200\n600 back\n640 press OptionsCloseButton\n")
        with open(os.path.join(self.profile, "taps.input"), "w") as f:
            f.write(script)
        self.check_same(dict(seed=7, frames=1500, input=script, offline=1),
                        ["--seed", "7", "--frames", "1500", "--input", os.path.join(self.profile, "taps.input"),
                         "--offline"])

    def test_bot_games_log_as_the_native_ones_and_end_with_the_scene_reloaded(self):
        # The bot stops in the frame its last game ends; the next game's start shows the reload.
        # Offline: the leaderboard signs in after half a second of real time, which a native run
        # without a display does not keep to frames.
        for seed, games in ((3, 2), (11, 1)):
            with self.subTest(seed=seed):
                try:
                    web = self.check_same(dict(seed=seed, autoplay=1, games=games, offline=1),
                                          ["--seed", str(seed), "--autoplay", "--games", str(games), "--offline"])
                    self.assertEqual(web.count("GameManager start called"), games, "the scene did not reload")
                finally:
                    self.close_browsers()


class StorageTest(PageTest):
    def test_settings_and_the_play_count_survive_a_reload(self):
        page = self.open(320, 180)
        first = self.run_scripted(page, dict(seed=3, autoplay=1, games=1, draw=0, offline=1, volume=0.25))
        self.assertTrue(any(line.startswith("StorageHandler: ") for line in first), "the game did not end")
        self.close_browsers()
        page = self.open(320, 180)
        self.run_scripted(page, dict(frames=30, draw=0, offline=1))
        dump = page.evaluate("pullstarDump()")
        self.assertEqual(component(dump, "/Canvas/OptionsScreen/VolumeSlider", "Slider")["value"], 0.25)
        stored = page.evaluate(STORE_TEXT)
        self.assertIn("playcount", stored)

    def test_the_menu_shows_the_best_kept_in_the_embedded_board_after_a_reload(self):
        # The label starts "not loaded" at every launch (the stored "highscore" is the last score,
        # not the best) and shows the board's best once the board has signed in.
        page = self.open(320, 180)
        first = self.run_scripted(page, dict(seed=3, autoplay=1, games=1, draw=0))
        best = [line.split(": ")[-1] for line in first if line.startswith("StorageHandler: ")][-1]
        self.close_browsers()
        page = self.open(320, 180)
        log = self.run_scripted(page, dict(frames=60, draw=0))
        self.assertIn("SH high score == -1", log)
        self.assertIn(f"Your score is: {best}", log)
        label = component(page.evaluate("pullstarDump()"), "/Canvas/MainMenu/HighScoreLabel", "Text")
        self.assertEqual(label["text"], f"Highscore\n{best}")

    def test_a_damaged_store_is_set_aside_and_the_game_starts_afresh(self):
        # a played page, so that the browser keeps real time while the files are spoilt
        page = self.open(320, 180)
        page.navigate(self.server.url(query(offline=1, volume=0.5)))
        page.wait_for(STARTED, timeout=60)
        page.wait_for("pullstarDump().frame > 2", timeout=30)
        page.evaluate("""Module.FS.writeFile('/data/settings.db', 'not a database at all, but long enough'.repeat(40));
                         for (const n of ['settings.db-wal', 'settings.db-shm']) Module.FS.unlink('/data/' + n);""")
        page.evaluate("new Promise(r => Module.FS.syncfs(false, r))", await_promise=True)
        self.close_browsers()
        page = self.open(320, 180)
        log = self.run_scripted(page, dict(frames=30, draw=0))
        files = page.evaluate("Module.FS.readdir('/data')")
        self.assertTrue(any(f.startswith("settings.damaged-") for f in files), files)
        self.assertTrue(any("settings.damaged-" in line for line in page.console), page.console)
        self.assertIn("Showing Menu", log)
        dump = page.evaluate("pullstarDump()")
        self.assertEqual(component(dump, "/Canvas/OptionsScreen/VolumeSlider", "Slider")["value"], 1.0)


class PlayedPageTest(PageTest):
    def play_started(self, page, touch=False):
        # a played page: display frames at measured time; PLAY pressed by a real click or tap
        page.navigate(self.server.url(query(seed=5, offline=1, tutorial=0)))
        page.wait_for(STARTED, timeout=60)
        page.wait_for("pullstarDump().frame > 5", timeout=30)
        self.tap(page, 640, 332, touch)
        page.wait_for(BALL_FLYING, timeout=30)

    def tap(self, page, x, y, touch):
        if touch:
            page.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
            page.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])
        else:
            page.call("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left", clickCount=1)
            page.call("Input.dispatchMouseEvent", type="mouseReleased", x=x, y=y, button="left", clickCount=1)

    def test_a_touch_tap_places_a_star_as_a_click_does(self):
        for touch in (False, True):
            with self.subTest(touch=touch):
                try:
                    page = self.open(touch=touch)
                    self.play_started(page, touch)
                    self.tap(page, 640, 560, touch)
                    page.wait_for("pullstarDump().objects.filter(o => o.tag === 'Body').length === 1", timeout=10)
                finally:
                    self.close_browsers()

    def test_a_hidden_page_pauses_the_game_and_escape_is_the_back_key(self):
        page = self.open()
        self.play_started(page)
        page.evaluate("""Object.defineProperty(document, 'hidden', {value: true, configurable: true});
                         Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});
                         document.dispatchEvent(new Event('visibilitychange'));
                         delete document.hidden; delete document.visibilityState; true""")
        page.wait_for("pullstarDump().timeScale === 0", timeout=10)
        manager = component(page.evaluate("pullstarDump()"), "/GameManager", "GameManager")
        self.assertTrue(manager["showingOptionsMenu"])
        # Escape is the back key, which on the options screen leaves the paused game
        page.call("Input.dispatchKeyEvent", type="keyDown", key="Escape", code="Escape", windowsVirtualKeyCode=27)
        page.call("Input.dispatchKeyEvent", type="keyUp", key="Escape", code="Escape", windowsVirtualKeyCode=27)
        page.wait_for("pullstarDump().timeScale === 1", timeout=10)
        manager = component(page.evaluate("pullstarDump()"), "/GameManager", "GameManager")
        self.assertFalse(manager["showingOptionsMenu"])


CLUSTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "leaderboard-cluster")
FINAL_SCORE = "StorageHandler: GSHHighScoreChangeHanlder called with: "
# the page's account and outbox, as it keeps them
OUTBOX = "Module.FS.analyzePath('/data/leaderboard-outbox.json').exists ? " \
         "new TextDecoder().decode(Module.FS.readFile('/data/leaderboard-outbox.json')) : ''"
FETCHED = "Module.pullstarFetched !== undefined"


class Service:
    """pullstar-leaderboard on a throw-away PostgreSQL cluster, both on loopback only, answering
    the page's origin (any port of 127.0.0.1)."""

    def __init__(self):
        self.binary = os.path.join(os.path.dirname(NATIVE), "pullstar-leaderboard")
        self.cluster = tempfile.mkdtemp(prefix="pullstar-web-pg-")
        self.process = None
        self.port = 0
        created = subprocess.run([CLUSTER, "create", self.cluster], capture_output=True, text=True, timeout=180)
        if created.returncode != 0:
            shutil.rmtree(self.cluster, ignore_errors=True)
            raise RuntimeError("tools/leaderboard-cluster create failed: " + created.stderr)
        self.database = created.stdout.strip()
        self.start()

    def start(self):
        """Starts the service, on the port it had before when it ran already."""
        handle, self.log = tempfile.mkstemp(prefix="pullstar-web-service-", suffix=".log")
        with os.fdopen(handle, "w") as err:
            self.process = subprocess.Popen([self.binary, "--listen", f"127.0.0.1:{self.port}", "--database",
                                             self.database, "--allow-origin", "http://127.0.0.1:*"],
                                            stdout=subprocess.DEVNULL, stderr=err)
        deadline = time.monotonic() + 60
        while True:
            with open(self.log) as f:
                started = [line for line in f if "listening on " in line]
            if started:
                self.url = started[0].split("listening on ")[1].split()[0].rstrip("/")
                self.port = int(self.url.rsplit(":", 1)[1])
                return
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("pullstar-leaderboard did not start: " + open(self.log).read())
            time.sleep(0.05)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=30)
        self.process = None
        if self.log:
            os.unlink(self.log)
            self.log = None

    def destroy(self):
        self.stop()
        subprocess.run([CLUSTER, "destroy", self.cluster], capture_output=True, timeout=120)
        shutil.rmtree(self.cluster, ignore_errors=True)

    def top(self):
        with urllib.request.urlopen(self.url + "/v1/boards/HighScore/top?limit=10", timeout=10) as answer:
            return json.loads(answer.read())

    def wait_for_best(self, name, score, timeout=60):
        """Waits until the board shows `name` with `score`; the rows that have `name`."""
        deadline = time.monotonic() + timeout
        while True:
            rows = [row for row in self.top() if row["name"] == name]
            if any(row["score"] == score for row in rows) or time.monotonic() > deadline:
                return rows
            time.sleep(0.1)


class OnlineTest(PageTest):
    """The page as a client of the online leaderboard: the fetches are real, to a real service."""

    @classmethod
    def setUpClass(cls):
        if not os.access(os.path.join(os.path.dirname(NATIVE), "pullstar-leaderboard"), os.X_OK):
            raise unittest.SkipTest("no pullstar-leaderboard beside the native build")
        if not glob.glob("/usr/lib/postgresql/*/bin/initdb"):
            raise unittest.SkipTest("PostgreSQL is not installed (tools/install-deps installs it)")
        cls.service = Service()

    @classmethod
    def tearDownClass(cls):
        cls.service.destroy()

    def setUp(self):
        super().setUp()
        if not self.service.process:
            self.service.start()

    def run_online(self, page, params, timeout=240):
        """run_scripted, but virtual time stands still while a fetch is out, so a loaded machine's
        slow answer is never a timeout the page's clock ran through."""
        page.navigate(self.server.url(query(**params)))
        page.wait_for(STARTED, timeout=60)
        page.call("Emulation.setVirtualTimePolicy", policy="pauseIfNetworkFetchesPending", budget=3_600_000)
        page.wait_for(DONE, timeout=timeout)
        return page.evaluate(LOG).splitlines()

    def final_score(self, log):
        scores = [int(line[len(FINAL_SCORE):]) for line in log if line.startswith(FINAL_SCORE)]
        self.assertTrue(scores, "the game did not end")
        return scores[-1]

    def unsent(self, page):
        """What the page's outbox holds for the service, by board."""
        text = page.evaluate(OUTBOX)
        return json.loads(text)["unsent"].get(self.service.url, {}) if text else {}

    def client_lines(self, page):
        return [line for line in page.console if line.startswith("pullstar: ")]

    def test_a_bot_game_signs_in_reports_and_reads_its_best_back(self):
        url = self.service.url
        page = self.open(320, 180)
        log = self.run_online(page, dict(seed=3, autoplay=1, games=1, draw=0, player="page player",
                                         leaderboard_url=url))
        self.assertIn("You don't have any score reported to leaderboard HighScore", log)
        score = self.final_score(log)
        rows = self.service.wait_for_best("page player", score)
        self.assertEqual([row["score"] for row in rows], [score], self.service.top())
        self.assertEqual(self.client_lines(page), [])
        self.assertEqual(self.unsent(page), {})
        self.close_browsers()

        # the next visit signs in with the account the page kept, and the menu shows the best
        page = self.open(320, 180)
        log = self.run_online(page, dict(frames=60, draw=0, leaderboard_url=url))
        self.assertIn(f"Your score is: {score}", log)
        self.assertEqual(len([row for row in self.service.top() if row["name"] == "page player"]), 1,
                         "the page registered again")

    def test_a_score_reported_while_the_service_is_down_is_kept_and_delivered_at_the_next_visit(self):
        page = self.open(320, 180)
        page.navigate(self.server.url(query(seed=5, autoplay=1, games=1, draw=0, player="down under",
                                            leaderboard_url=self.service.url)))
        page.wait_for(STARTED, timeout=60)
        # signed in within the first virtual second; then the service goes away mid-game
        page.call("Emulation.setVirtualTimePolicy", policy="pauseIfNetworkFetchesPending", budget=1000)
        page.wait_event("Emulation.virtualTimeBudgetExpired", timeout=120)
        self.assertIn("You don't have any score reported to leaderboard HighScore", page.evaluate(LOG))
        self.assertFalse(page.evaluate(DONE), "the game ended before the service was stopped")
        self.service.stop()
        page.call("Emulation.setVirtualTimePolicy", policy="pauseIfNetworkFetchesPending", budget=3_600_000)
        page.wait_for(DONE, timeout=240)
        score = self.final_score(page.evaluate(LOG).splitlines())
        self.assertEqual(self.unsent(page), {"HighScore": score})
        # the report's failure comes back after the game has ended, and is still told
        deadline = time.monotonic() + 30
        while not self.client_lines(page) and time.monotonic() < deadline:
            page.evaluate("0")
            time.sleep(0.1)
        lines = self.client_lines(page)
        self.assertEqual(len(lines), 1, lines)  # told once, however often it was tried
        self.assertIn("cannot be reached", lines[0])
        self.close_browsers()

        self.service.start()
        page = self.open(320, 180)
        self.run_online(page, dict(frames=60, draw=0, leaderboard_url=self.service.url))
        rows = self.service.wait_for_best("down under", score)
        self.assertEqual([row["score"] for row in rows], [score], self.service.top())
        deadline = time.monotonic() + 30
        while self.unsent(page) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(self.unsent(page), {})

    def test_a_url_a_token_may_not_travel_to_leaves_the_player_signed_out(self):
        cases = (
            ("http://10.1.2.3:8080", "pullstar: --leaderboard-url: plain http:// only to a loopback address; "
                                     "use https://"),
            ("ftp://127.0.0.1/", "pullstar: --leaderboard-url: "),
        )
        for url, line in cases:
            with self.subTest(url=url):
                try:
                    page = self.open(320, 180, fresh=True)
                    log = self.run_scripted(page, dict(frames=60, draw=0, leaderboard_url=url))
                    self.assertTrue(any(l.startswith(line) for l in page.console), page.console)
                    self.assertFalse(page.evaluate(FETCHED), "a request was sent")
                    self.assertIn("SH high score == -1", log)
                    self.assertNotIn("Your score is", " ".join(log))
                finally:
                    self.close_browsers()


# Spies on what the page asks of the browser, installed before any script of the page runs: each
# call to requestFullscreen and screen.orientation.lock with whether the page then held the
# player's activation (without it the browser refuses), every AudioContext made, and every sound
# started with the state of its context at that moment.
SPIES = """
window.spied = {calls: [], contexts: [], sounds: []};
const note = (what, detail) => spied.calls.push(Object.assign({what, active: navigator.userActivation.isActive}, detail));
const requestFullscreen = Element.prototype.requestFullscreen;
Element.prototype.requestFullscreen = function (options) {
  note('fullscreen', {options: options || null});
  const asked = requestFullscreen.call(this, options);
  asked.then(() => note('fullscreen entered', {}), e => note('fullscreen refused', {error: String(e)}));
  return asked;
};
const lock = ScreenOrientation.prototype.lock;
ScreenOrientation.prototype.lock = function (orientation) {
  note('lock', {orientation});
  return lock.call(this, orientation);
};
const RealAudioContext = window.AudioContext;
window.AudioContext = class extends RealAudioContext {
  constructor(...options) {
    super(...options);
    spied.contexts.push(this);
  }
};
const start = AudioBufferSourceNode.prototype.start;
AudioBufferSourceNode.prototype.start = function (...when) {
  spied.sounds.push({context: spied.contexts.indexOf(this.context), state: this.context.state,
                     seconds: this.buffer ? this.buffer.duration : 0});
  return start.apply(this, when);
};
"""
CALLS = "spied.calls.map(c => c.what)"


class PhoneTest(PageTest):
    """A played page on a phone: fullscreen and sideways from the first tap, and its sound."""

    PHONE = (390, 844)  # CSS pixels of a phone held upright

    def played(self, width, height, touch):
        page = self.open(width, height, touch=touch)
        page.call("Page.addScriptToEvaluateOnNewDocument", source=SPIES)
        page.navigate(self.server.url(query(seed=5, offline=1, tutorial=0)))
        page.wait_for(STARTED, timeout=60)
        page.wait_for("pullstarDump().frame > 5", timeout=30)
        return page

    def tap(self, page, x, y, touch):
        PlayedPageTest.tap(self, page, x, y, touch)

    def test_the_first_tap_on_a_phone_goes_fullscreen_and_asks_for_landscape(self):
        page = self.played(*self.PHONE, touch=True)
        self.assertTrue(page.evaluate("matchMedia('(pointer: coarse)').matches"), "not a phone's pointer")
        self.assertEqual(page.evaluate(CALLS), [])
        self.tap(page, 195, 300, touch=True)
        page.wait_for("spied.calls.some(c => c.what === 'lock' || c.what === 'fullscreen refused')", timeout=10)
        calls = page.evaluate("spied.calls")
        self.assertEqual(calls[0]["what"], "fullscreen")
        self.assertTrue(calls[0]["active"], "fullscreen was asked outside the tap's activation: " + repr(calls))
        self.assertEqual(calls[0]["options"], {"navigationUI": "hide"})
        self.assertEqual([c["what"] for c in calls[1:]], ["fullscreen entered", "lock"], calls)
        self.assertEqual(calls[2]["orientation"], "landscape")
        self.assertTrue(page.evaluate("document.fullscreenElement === document.documentElement"))
        # only the first tap asks: leaving fullscreen is the player's choice
        page.evaluate("document.exitFullscreen().then(() => true)", await_promise=True)
        self.tap(page, 195, 300, touch=True)
        page.wait_for("pullstarDump().frame > 0", timeout=5)
        self.assertEqual(page.evaluate(CALLS), ["fullscreen", "fullscreen entered", "lock"])

    def test_a_click_on_a_desktop_never_asks_for_fullscreen(self):
        page = self.played(1280, 720, touch=False)
        self.tap(page, 640, 332, touch=False)
        page.wait_for(BALL_FLYING, timeout=30)
        self.assertEqual(page.evaluate(CALLS), [])

    def test_sound_starts_on_the_first_tap_and_plays_on_a_running_audio_context(self):
        # the PLAY press's click is a sound played; the music loop started at load joins it
        for touch in (True, False):
            with self.subTest(touch=touch):
                try:
                    width, height = self.PHONE if touch else (1280, 720)
                    page = self.played(width, height, touch)
                    self.assertEqual(page.evaluate("spied.contexts.length"), 0, "audio opened before a gesture")
                    x, y = (195, 421) if touch else (640, 332)  # PLAY, at the middle of the screen
                    self.tap(page, x, y, touch)
                    page.wait_for(BALL_FLYING, timeout=30)
                    page.wait_for("spied.contexts.length === 1 && spied.contexts[0].state === 'running'",
                                  timeout=10)
                    page.wait_for("spied.sounds.length > 1", timeout=10)
                    sounds = page.evaluate("spied.sounds")
                    self.assertTrue(all(s["context"] == 0 for s in sounds), sounds)
                    self.assertTrue(any(s["state"] == "running" for s in sounds),
                                    "no sound was started on a running context: " + repr(sounds))
                    # and the context's clock goes on: what was started is being played out
                    before = page.evaluate("spied.contexts[0].currentTime")
                    page.wait_for(f"spied.contexts[0].currentTime > {before} + 0.1", timeout=10)
                finally:
                    self.close_browsers()


class OfflineTest(PageTest):
    def test_the_page_plays_again_with_the_server_gone(self):
        page = self.open()
        page.navigate(self.server.url(""))
        page.wait_for(STARTED, timeout=60)
        page.evaluate("navigator.serviceWorker.ready.then(() => true)", await_promise=True)
        self.assertTrue(page.evaluate("caches.keys().then(k => k.some(n => n.startsWith('pullstar-')))",
                                      await_promise=True))
        self.server.stop()
        script = "10 press PlayButton\n"
        log = self.run_scripted(page, dict(seed=2, frames=120, input=script))
        self.assertIn("start start routine", log)
        png = read_png(page.screenshot())
        self.assertNotEqual(pixel(png, 640, 360), (0, 0, 0))


def main():
    global ROOT, NATIVE
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--root", required=True, help="build/web")
    parser.add_argument("--native", required=True, help="the native pullstar to compare logs with")
    parser.add_argument("tests", nargs="*", help="unittest names (default: all)")
    args = parser.parse_args()
    ROOT, NATIVE = os.path.abspath(args.root), os.path.abspath(args.native)
    if not os.access(NATIVE, os.X_OK):
        sys.exit(f"run.py: no native build at {NATIVE} (tools/build release)")
    argv = [sys.argv[0], "-v", *args.tests]
    unittest.main(module=__name__, argv=argv)


if __name__ == "__main__":
    main()
