#!/usr/bin/env bash
# The real host driven by WebKitWebDriver and xdotool: files from the
# command line, a second launch and the watched folder reach the page, and
# exports go through the real save dialog.
# No portal: the save dialog is GTK's own, which xdotool can answer.
export GTK_USE_PORTAL=0
source "$(dirname "${BASH_SOURCE[0]}")/host-driver.bash" host_e2e.py
