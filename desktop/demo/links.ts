/** The maker's download page for the desktop app. */
export const downloadPath = '/download';
