#!/usr/bin/env bash
# The real host in a virtual X server on a private session bus, driven by
# WebKitWebDriver: window size, the embedded page under its policy, IPC and
# the navigation rules.
source "$(dirname "${BASH_SOURCE[0]}")/host-driver.bash" host_smoke.py
