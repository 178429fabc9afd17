// Addresses the page shares with the host's configuration.

/** The maker's web application: site-relative links open there, over HTTPS. */
export const webAppOrigin = 'https://app.quorvial.com';

/** The development server's port; on it the page keeps the browser's reload keys and menu. */
export const developmentPort = '1420';

/** Where the page's commands go: quorvial://localhost/ipc/<command>. */
export const ipcBase = 'quorvial://localhost/ipc/';
