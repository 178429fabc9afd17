// Debian's Chromium in a fresh profile folder, as every browser test starts
// it; playwright-core drives it and never downloads a browser.
import { chromium } from 'playwright-core';

export const browserPath = process.env.QUORVIAL_CHROMIUM ?? '/usr/bin/chromium';

export function launchChromium(userData, options = {}) {
  return chromium.launchPersistentContext(userData, {
    executablePath: browserPath,
    headless: true,
    ...options,
    args: [
      '--headless',
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
}
