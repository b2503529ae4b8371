#!/usr/bin/python3
"""Runs the demo's sandbox build under Xvfb: presses "Install PPDs", waits until the window
shows the end of the run (the report's last section in the log, the progress bar gone)
and saves a screenshot. Usage: demo_headless.py DEMO_FOLDER"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Desktop, Installer, log_of, wait_for, wait_for_log  # noqa: E402

demo = os.path.abspath(sys.argv[1])
with Desktop() as desktop:
    app = Installer(desktop, os.path.join(demo, "ppd-installer-sandbox"), folder=demo)
    app.start()
    try:
        wait_for_log(app, 'view the OSX PPD directory.')
        app.click(app.find_accessible("push button", "Install PPDs")[0])
        progress = app.find_accessible("progress bar")[0]
        # The demo's folders make every section of the report; the last one ends the run.
        wait_for(lambda: "were not changed:" in log_of(app) and not app.showing(progress),
                 timeout=60, what="the end of the run")
        shot = app.screenshot(os.path.join(demo, "screenshot.png"))
    finally:
        app.stop()
print("No display: ran under Xvfb. Screenshot: " + shot)
