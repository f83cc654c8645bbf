#!/usr/bin/python3
"""The player's window as a screen reader reads it: through AT-SPI, with pyatspi (a client this
project did not write), on the private session bus the test runs in (dbus-run-session) with its own
AT-SPI bus and an X server of its own (Xvfb). The built player runs as a real process in a private
home with a registered install folder, a tagged song in its playlist. The test reads every control's
role, name, value and state, presses Play through the button's action interface and sees the player
play: the status bar's text, the song label, the playlist's current row, the seek bar's value and
range, and MPRIS all say so. The equalizer dialog, opened by its key, reads the same way: each
slider's name, range, value and spoken value, and a value set through the bus moves the slider.
Every wait is bounded polling; nothing depends on speed.

Run by ctest as: /usr/bin/python3 test_accessibility.py <folder of quenlo>. It runs itself again
under dbus-run-session with a runtime folder of its own: the AT-SPI bus launcher puts its socket in
the runtime folder (else in ~/.cache), so two runs at once would otherwise share one socket.
"""
import faulthandler
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi
from gi.repository import GLib

PATIENCE = 60.0  # seconds; the machine may be busy, nothing here depends on speed
SONG_SECONDS = 120
TITLE = "Morning Tone"
ARTIST = "Test Band"

BIN_DIR = None  # set from the command line


def wait_for(condition, what, patience=PATIENCE):
    """Polls condition (dispatching AT-SPI events meanwhile) until it gives a true value."""
    deadline = time.monotonic() + patience
    last_error = None
    while True:
        while GLib.MainContext.default().iteration(False):
            pass
        try:
            value = condition()
            if value:
                return value
        except Exception as error:  # an object may go away while it is read
            last_error = error
        if time.monotonic() > deadline:
            raise AssertionError("gave up waiting for %s (last error: %r)" % (what, last_error))
        time.sleep(0.05)


def run(args, env=None):
    result = subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise AssertionError("%s failed: %s" % (args[0], result.stdout))
    return result.stdout


def states(node):
    return {pyatspi.stateToString(s) for s in node.getState().getStates()}


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def start_x_server(attempts=5):
    """An Xvfb of the test's own and its display, used only once a client has really connected:
    servers of parallel tests come and go on the same numbers, and one ending or left stale can
    spoil the number a new one just took; such a server is ended and another started."""
    for _ in range(attempts):
        read_end, write_end = os.pipe()
        # -noreset: a client's leaving (the check below) does not reset the server under the next.
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                   "-nolisten", "tcp", "-noreset"], pass_fds=[write_end])
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise AssertionError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        display = ":" + number.decode().strip()
        try:
            probe = subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True, timeout=PATIENCE)
            if probe.returncode == 0 and "dimensions:    1024x768 pixels" in probe.stdout:
                return server, display
        except subprocess.TimeoutExpired:
            pass
        server.terminate()
        server.wait()
    raise AssertionError("no Xvfb that a client could use")


class Player:
    """The built player on an X server of its own, with a registered install folder."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="quenlo-atspi-")
        for sub in ("home", "config", "run", "music"):
            os.makedirs(os.path.join(self.root, sub))
        os.chmod(os.path.join(self.root, "run"), 0o700)
        prefix = os.path.join(self.root, "prefix")
        run(["cmake", "-DCMAKE_INSTALL_PREFIX=" + prefix, "-P",
             os.path.join(BIN_DIR, "..", "skin", "cmake_install.cmake")])
        self.env = dict(os.environ)
        self.env.pop("DESTDIR", None)
        self.env.update(HOME=os.path.join(self.root, "home"), XDG_CONFIG_HOME=os.path.join(self.root, "config"),
                        XDG_RUNTIME_DIR=os.path.join(self.root, "run"))
        run([os.path.join(BIN_DIR, "quenlo-register"), os.path.join(prefix, "share", "quenlo")], self.env)

        self.song = os.path.join(self.root, "music", "song.mp3")
        tone = os.path.join(self.root, "music", "tone.wav")
        run(["sox", "-n", "-r", "22050", "-c", "1", "-b", "16", tone, "synth", str(SONG_SECONDS), "sine", "440"])
        run(["lame", "--quiet", "-b", "32", "--id3v1-only", "--tt", TITLE, "--ta", ARTIST, tone, self.song])

        self.xserver, display = start_x_server()
        self.env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb",
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.log = open(os.path.join(self.root, "player.log"), "w+")
        # -e: the song is added, not played, so Play is what starts it.
        self.process = subprocess.Popen([os.path.join(BIN_DIR, "quenlo"), "-e", self.song], env=self.env,
                                        cwd=self.root, stdout=self.log, stderr=subprocess.STDOUT)

    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def output(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def end(self):
        """Ends the player as a logout does; gives its exit status."""
        status = None
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                status = self.process.wait(PATIENCE)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        else:
            status = self.process.returncode
        self.xserver.terminate()
        self.xserver.wait()
        return status

    def mpris_status(self):
        result = subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.mpris.MediaPlayer2.quenlo", "--object-path",
             "/org/mpris/MediaPlayer2", "--method", "org.freedesktop.DBus.Properties.Get",
             "org.mpris.MediaPlayer2.Player", "PlaybackStatus"],
            env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        return result.stdout


class ScreenReaderView(unittest.TestCase):
    player = None
    window = None
    name_changes = []
    value_changes = []
    NAME_EVENT = "object:property-change:accessible-name"
    VALUE_EVENT = "object:property-change:accessible-value"

    @classmethod
    def setUpClass(cls):
        # Listening before the player starts: the player's side of the accessibility bus sends only
        # the kinds of event someone listens for, and learns of a listener that comes while its own
        # side starts only by a signal it may not yet be subscribed to, so a later listener could
        # go unheard of (and hear none of its events).
        def heard(event):
            log = cls.name_changes if event.type == cls.NAME_EVENT else cls.value_changes
            log.append((event.source.getRoleName(), event.source.name))
        cls.listener = heard
        pyatspi.Registry.registerEventListener(cls.listener, cls.NAME_EVENT, cls.VALUE_EVENT)
        cls.player = Player()
        app = wait_for(lambda: (lambda a: a if a is not None and a.childCount > 0 else None)(cls.player.application()),
                       "the player's window on the accessibility bus")
        cls.window = app[0]
        # The song the command line added is in the list once its row is read out.
        wait_for(lambda: cls.find("table cell", TITLE) or cls.find("tree item", TITLE), "the song's row")

    @classmethod
    def tearDownClass(cls):
        pyatspi.Registry.deregisterEventListener(cls.listener, cls.NAME_EVENT, cls.VALUE_EVENT)
        status = cls.player.end()
        output = cls.player.output()
        shutil.rmtree(cls.player.root, ignore_errors=True)
        if status != 0:
            raise AssertionError("the player ended with %r:\n%s" % (status, output))

    @classmethod
    def nodes(cls):
        return list(descendants(cls.window))

    @classmethod
    def find(cls, role, name):
        for node in cls.nodes():
            if node.getRoleName() == role and node.name == name:
                return node
        return None

    def control(self, role, name):
        node = self.find(role, name)
        self.assertIsNotNone(node, "no %s named %r in:\n%s" % (role, name, self.tree_text()))
        return node

    def tree_text(self):
        return "\n".join("%s %r" % (n.getRoleName(), n.name) for n in self.nodes())

    def test_transport_buttons_are_named_push_buttons_with_a_press_action(self):
        # "Show Playlist" stands in the list's place while the list is hidden.
        for name in ("Previous Track", "Play", "Pause", "Stop", "Next Track", "Show Playlist"):
            with self.subTest(button=name):
                button = self.control("push button", name)
                action = button.queryAction()
                self.assertEqual([action.getName(i) for i in range(action.nActions)], ["Press"])

    def test_panels_are_named(self):
        for name in ("Display", "Transport", "Playlist"):
            with self.subTest(panel=name):
                self.control("panel", name)

    def test_sliders_have_names_and_values(self):
        for name, minimum, maximum in (("Volume", -3000, 0), ("Balance", -3000, 3000)):
            with self.subTest(slider=name):
                value = self.control("slider", name).queryValue()
                self.assertEqual((value.minimumValue, value.maximumValue), (minimum, maximum))
                self.assertEqual(value.currentValue, 0)
        seek = self.control("slider", "Seek")
        self.assertEqual(seek.childCount, 0)  # the knob is part of the control, not an object of its own
        seek.queryValue()

    def test_bottom_row_is_reachable_by_tab(self):
        for role, name in (("push button", "Open"), ("push button", "Save"), ("push button", "Clear"),
                           ("push button", "Refresh"), ("check box", "Repeat"), ("check box", "Shuffle")):
            with self.subTest(control=name):
                self.assertIn("focusable", states(self.control(role, name)))

    def test_check_boxes_keep_their_state(self):
        for name in ("Repeat", "Shuffle"):
            with self.subTest(box=name):
                box = self.control("check box", name)
                self.assertNotIn("checked", states(box))
                action = box.queryAction()
                self.assertEqual(action.getName(0), "Toggle")
                action.doAction(0)
                wait_for(lambda: "checked" in states(box), name + " checked")
                action.doAction(0)
                wait_for(lambda: "checked" not in states(box), name + " unchecked")

    def test_playlist_rows_read_as_number_title_and_artist(self):
        playlist = self.control("tree", "Playlist")
        headers = [n.name for n in playlist if n.getRoleName() == "table column header"]
        self.assertEqual(headers, ["Number", "Title", "Artist"])
        table = playlist.queryTable()
        self.assertEqual(table.nRows, 1)
        self.assertEqual([table.getAccessibleAt(0, c).name for c in range(3)], ["1", TITLE, ARTIST])

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + list(args), env=self.player.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True).stdout

    def equalizer(self):
        app = self.player.application()
        # A top-level window of the application, as the main window is.
        return next((w for w in app if w is not None and w.name == "Equalizer"), None)

    def test_equalizer_sliders_read_with_their_names_and_values(self):
        # Opened by its key, Ctrl+E, as a user without a pointer opens it: with no window manager,
        # the test gives the window the keyboard.
        window = wait_for(lambda: self.xdotool("search", "--onlyvisible", "--pid", str(self.player.process.pid)).split(),
                          "the player's window on the X server")[0]
        self.xdotool("windowfocus", "--sync", window)
        dialog = wait_for(lambda: self.equalizer() or self.xdotool("key", "--clearmodifiers", "ctrl+e") and None,
                          "the equalizer dialog")
        sliders = wait_for(lambda: [n for n in descendants(dialog) if n.getRoleName() == "slider"], "its sliders")
        bands = ["31 Hz", "62 Hz", "125 Hz", "250 Hz", "500 Hz", "1 kHz", "2 kHz", "4 kHz", "8 kHz", "16 kHz"]
        self.assertEqual([s.name for s in sliders], ["Preamp"] + bands)
        for slider in sliders:
            with self.subTest(slider=slider.name):
                value = slider.queryValue()
                self.assertEqual((value.minimumValue, value.maximumValue, value.currentValue), (-12, 12, 0))
                # Read out with the value, so that "0" says what it is.
                self.assertEqual(slider.description, "0 dB")
                self.assertIn("focusable", states(slider))
        self.assertIn("check box", [n.getRoleName() for n in descendants(dialog) if n.name == "On"])

        # A screen reader sets a value as its user asks: the slider, its spoken text and the label
        # beside it follow, and so does the value change event.
        self.value_changes.clear()
        band = sliders[6]
        band.queryValue().currentValue = 5
        wait_for(lambda: band.queryValue().currentValue == 5 and band.description == "+5 dB", "the band at +5 dB")
        wait_for(lambda: any(n.getRoleName() == "label" and n.name == "+5 dB" for n in descendants(dialog)),
                 "the label beside the band saying +5 dB")
        wait_for(lambda: ("slider", band.name) in self.value_changes, "the band's value change event")
        band.queryValue().currentValue = 0
        wait_for(lambda: band.description == "0 dB", "the band back at 0 dB")

        # Escape closes it, as it closes any dialog.
        self.xdotool("windowfocus", "--sync", wait_for(
            lambda: self.xdotool("search", "--onlyvisible", "--name", "^Equalizer$").split(), "the dialog's window")[0])
        wait_for(lambda: self.equalizer() is None or self.xdotool("key", "Escape") and None, "the dialog closed")

    def test_play_pressed_through_its_action_plays(self):
        # The song label and the status label are the window's two status bars.
        self.assertEqual(len([n for n in self.nodes() if n.getRoleName() == "status bar"]), 2, self.tree_text())
        play = self.control("push button", "Play")
        self.name_changes.clear()
        self.value_changes.clear()
        play.queryAction().doAction(0)

        # The status bar says so, and each of its new texts went out as a name change.
        status = wait_for(lambda: next((n for n in self.nodes() if n.getRoleName() == "status bar"
                                        and n.name.startswith("Playing ")), None), "a status bar saying Playing")
        self.assertRegex(status.name, r"^Playing \d+:\d\d/2:00$")
        wait_for(lambda: any(role == "status bar" and name.startswith("Playing ") for role, name in self.name_changes),
                 "the status bar's name change event")
        song = self.control("status bar", "Current Song: %s by %s" % (TITLE, ARTIST))
        self.assertIn(("status bar", song.name), self.name_changes)
        self.assertIn("'Playing'", self.player.mpris_status())

        # The current row is marked, and the seek bar follows the song in seconds.
        table = self.control("tree", "Playlist").queryTable()
        self.assertEqual(table.getAccessibleAt(0, 1).description, "now playing")
        seek = self.control("slider", "Seek").queryValue()
        wait_for(lambda: seek.maximumValue == SONG_SECONDS and seek.currentValue >= 1, "the seek bar's value")
        wait_for(lambda: ("slider", "Seek") in self.value_changes, "the seek bar's value change event")

        # Pause, through its button's action, pauses.
        self.control("push button", "Pause").queryAction().doAction(0)
        wait_for(lambda: "'Paused'" in self.player.mpris_status(), "MPRIS saying Paused")
        wait_for(lambda: any(n.getRoleName() == "status bar" and n.name.startswith("Paused ") for n in self.nodes()),
                 "a status bar saying Paused")


def run_on_private_buses(bin_dir):
    """This script again, on a session bus of its own whose AT-SPI bus is its own too."""
    scratch = tempfile.mkdtemp(prefix="quenlo-atspi-bus-")
    try:
        runtime = os.path.join(scratch, "run")
        os.makedirs(runtime, mode=0o700)
        env = dict(os.environ, XDG_RUNTIME_DIR=runtime, HOME=scratch, QUENLO_ATSPI_PRIVATE_BUS="1")
        return subprocess.run(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), bin_dir],
                              env=env).returncode
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    if os.environ.get("QUENLO_ATSPI_PRIVATE_BUS") != "1":
        sys.exit(run_on_private_buses(os.path.abspath(sys.argv[1])))
    BIN_DIR = os.path.abspath(sys.argv.pop(1))
    # Every wait is bounded; should a call into the bus hang all the same, say where before ctest's
    # own timeout ends the test without a word.
    faulthandler.dump_traceback_later(240, exit=True)
    # pyatspi reaches libatspi through names that libatspi calls deprecated: not this test's concern.
    unittest.main(verbosity=2, warnings="ignore")
