"""The real sandbox binary in a real X server: opening, debug mode, layout, quitting, and
what a screen reader gets of the window: the Edit menu's states and the log's keys."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Installer, log_of, run_tests, wait_for, wait_for_log  # noqa: E402

ARGS = None
DESKTOP = None


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.installer = Installer(DESKTOP, ARGS.binary, ARGS.helper)
        self.installer.add_ppd("Sample One.ppd")
        self.installer.add_ppd("Sample Two.PPD")

    def tearDown(self):
        DESKTOP.keys_up("ctrl", "alt")
        self.installer.stop()

    def debug_button(self):
        return self.installer.find_accessible("push button", "Debug")[0]

    def test_opens_with_its_title_and_buttons_and_quits_with_ctrl_q(self):
        app = self.installer.start()
        self.assertEqual(app.title(), "PPD installer")
        # What a screen reader gets: the window's title, the buttons and the log's text.
        self.assertTrue(app.find_accessible("frame", "PPD installer"))
        for caption in ("Install PPDs", "Show in Finder", "Quit"):
            button = app.find_accessible("push button", caption)[0]
            self.assertTrue(app.showing(button), caption)
        self.assertFalse(app.showing(self.debug_button()))
        self.assertTrue(log_of(app).startswith(
            "This program will copy these PPD files into the OSX PPD directory:\n"
            "    Sample One.ppd\n    Sample Two.PPD\n"))
        app.key("ctrl+q")
        self.assertEqual(app.wait_exit(), 0)

    def test_debug_button_shows_only_with_ctrl_and_alt_held_at_start(self):
        for held, shown in ((("ctrl", "alt"), True), (("ctrl",), False), (("alt",), False)):
            with self.subTest(held=held):
                installer = Installer(DESKTOP, ARGS.binary, ARGS.helper)
                installer.add_ppd("Sample.ppd")
                try:
                    DESKTOP.keys_down(*held)
                    installer.start()
                    self.assertEqual(installer.showing(
                        installer.find_accessible("push button", "Debug")[0]), shown)
                    DESKTOP.keys_up(*held)
                    installer.key("Escape")
                    self.assertEqual(installer.wait_exit(), 0)
                finally:
                    DESKTOP.keys_up(*held)
                    installer.stop()

    def test_layout_follows_the_window_size(self):
        app = self.installer.start()
        log = app.find_accessible("text")[0]
        quit_button = app.find_accessible("push button", "Quit")[0]
        install = app.find_accessible("push button", "Install PPDs")[0]
        lx, ly, lw, lh = app.extents(log)
        qx, qy, qw, qh = app.extents(quit_button)
        ix, iy, iw, ih = app.extents(install)
        self.assertEqual((lw, lh), (658, 416))
        self.assertEqual((qw, qh), (109, 20))
        self.assertEqual(qx - lx, 562 - 13)
        self.assertEqual(qy - ly, 517 - 14)
        self.assertEqual(qy - iy, 517 - 447)
        self.assertEqual(qx + qw, lx + lw)
        if ARGS.screenshots:
            app.screenshot(os.path.join(ARGS.screenshots, "window.png"))

        width, height = DESKTOP.xdotool("getwindowgeometry", "--shell", app.window).split("\n")[3:5]
        grow_w, grow_h = 200, 120
        DESKTOP.xdotool("windowsize", "--sync", app.window,
                        str(int(width.split("=")[1]) + grow_w),
                        str(int(height.split("=")[1]) + grow_h))
        wait_for(lambda: app.extents(log)[2] == lw + grow_w, what="the log to grow")
        self.assertEqual(app.extents(log)[:2], (lx, ly))
        self.assertEqual(app.extents(log)[2:], (lw + grow_w, lh + grow_h))
        self.assertEqual(app.extents(quit_button), (qx + grow_w, qy + grow_h, qw, qh))
        app.key("Escape")
        self.assertEqual(app.wait_exit(), 0)

    def test_quit_button_quits(self):
        app = self.installer.start()
        app.click(app.find_accessible("push button", "Quit")[0])
        self.assertEqual(app.wait_exit(), 0)

    def edit_menu_enabled(self, app):
        """Which items of the Edit menu are enabled, read with the menu open as a user
        opens it, by a click on its title; a second click closes it and leaves the focus
        where it was."""
        import pyatspi
        title = app.find_accessible("menu item", "Edit")[0]
        app.click(title)
        items = [item for item in title[0] if item.getRoleName() == "menu item"]
        wait_for(lambda: all(app.showing(item) for item in items), what="the Edit menu")
        enabled = {item.name: item.getState().contains(pyatspi.STATE_ENABLED) for item in items}
        app.click(title)
        wait_for(lambda: not any(app.showing(item) for item in items),
                 what="the Edit menu to close")
        return enabled

    def edit_menu_enabled_from_the_keyboard(self, app, log):
        """The same, with the menu opened as a keyboard user opens it, with Alt+E, which
        gives the menu bar the focus; a click on the log closes it again."""
        import pyatspi
        title = app.find_accessible("menu item", "Edit")[0]
        app.key("alt+e")
        items = [item for item in title[0] if item.getRoleName() == "menu item"]
        wait_for(lambda: all(app.showing(item) for item in items), what="the Edit menu")
        enabled = {item.name: item.getState().contains(pyatspi.STATE_ENABLED) for item in items}
        app.click(log)
        wait_for(lambda: not any(app.showing(item) for item in items),
                 what="the Edit menu to close")
        return enabled

    def test_edit_menu_offers_only_what_the_focused_log_allows(self):
        app = self.installer.start()
        wait_for_log(app, "view the OSX PPD directory.")
        log = app.find_accessible("text", "Log")[0]
        app.click(log)
        nothing = dict.fromkeys(("Undo", "Cut", "Copy", "Paste", "Clear"), False)
        # Something on the clipboard, which a read-only log must still not take.
        subprocess.run(["xclip", "-selection", "clipboard"], input=b"pasted", env=DESKTOP.env,
                       check=True, timeout=10)
        cases = (
            ("nothing selected", None, nothing, False),
            ("text selected", "ctrl+a", dict(nothing, Copy=True), False),
            ("text selected, Alt+E", None, dict(nothing, Copy=True), True),
            ("selection gone", "ctrl+Home", nothing, False),
        )
        for case, keys, expected, keyboard in cases:
            with self.subTest(case):
                if keys:
                    app.key(keys)
                enabled = (self.edit_menu_enabled_from_the_keyboard(app, log) if keyboard
                           else self.edit_menu_enabled(app))
                self.assertEqual(enabled, expected)
        # The File menu's Quit does not follow the focus.
        import pyatspi
        quit_item = app.find_accessible("menu item", "Quit")[0]
        self.assertTrue(quit_item.getState().contains(pyatspi.STATE_ENABLED))

    def test_log_is_named_and_read_with_the_keyboard(self):
        import pyatspi
        for i in range(60):
            self.installer.add_ppd("Printer %02d.ppd" % i)
        app = self.installer.start()
        wait_for_log(app, "view the OSX PPD directory.")
        log = app.find_accessible("text", "Log")[0]
        text = log.queryText()
        bar = wait_for(lambda: [b for b in pyatspi.findAllDescendants(
            log, lambda a: a.getRoleName() == "scroll bar") if app.showing(b)],
            what="the log's scroll bar")[0].queryValue()
        self.assertGreater(bar.maximumValue, 0, "the log must be long enough to scroll")
        app.click(log)

        def focused(accessible):
            return accessible.getState().contains(pyatspi.STATE_FOCUSED)
        wait_for(lambda: focused(log), what="the log's focus")

        app.key("ctrl+Home")
        wait_for(lambda: text.caretOffset == 0 and bar.currentValue == 0, what="the top")
        # The caret shows while the log has the focus, and only then.
        app.key("Tab")
        wait_for(lambda: not focused(log), what="the focus to leave the log")
        without_caret = self.caret_area(text)
        app.key("shift+Tab")
        wait_for(lambda: focused(log), what="the focus to come back")
        wait_for(lambda: self.caret_area(text) != without_caret, timeout=5,
                 what="the caret to be drawn")
        self.assertEqual(text.caretOffset, 0)
        app.key("Next")
        wait_for(lambda: bar.currentValue > 0 and text.caretOffset > 0, what="a page down")
        app.key("Prior")
        wait_for(lambda: bar.currentValue == 0, what="a page up")
        # Ctrl+End brings the caret's line, the last, to the bottom of the view; the
        # program's own scroll to the end may go one line further.
        app.key("ctrl+End")
        wait_for(lambda: text.caretOffset == text.characterCount and
                 bar.currentValue >= bar.maximumValue - 1, what="the end")
        app.key("ctrl+shift+Home")
        wait_for(lambda: text.getNSelections() == 1, what="a selection")
        self.assertEqual(text.getSelection(0), (0, text.characterCount))
        if ARGS.screenshots:
            app.screenshot(os.path.join(ARGS.screenshots, "log-selected.png"))

    def caret_area(self, text):
        """The pixels where the caret is drawn when it stands at the start of the text."""
        import pyatspi
        x, y, _, height = text.getCharacterExtents(0, pyatspi.DESKTOP_COORDS)
        return subprocess.run(["import", "-window", "root", "-crop",
                               "4x%d+%d+%d" % (height, x - 2, y), "rgb:-"],
                              env=DESKTOP.env, capture_output=True, check=True,
                              timeout=30).stdout


if __name__ == "__main__":
    run_tests(sys.modules[__name__])
