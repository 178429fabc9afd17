#!/usr/bin/env bash
# The real host keeps the page's IndexedDB in its data folder: a vault
# record stored on one start decrypts on the next.
source "$(dirname "${BASH_SOURCE[0]}")/host-driver.bash" host_vault.py
