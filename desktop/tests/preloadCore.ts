// The core's module glue (about 3 MB) is imported when the core is first
// loaded, which in a test file is inside a hook with its own time limit.
// Imported here, before the file's tests, it costs what it did when it was
// imported with the file.
await import('../core/build/quorvial-core.mjs');

// findBy… and waitFor give up after a second by default, which a loaded
// machine can pass while the page is still answering.
const { configure } = await import('@testing-library/dom');
configure({ asyncUtilTimeout: 5_000 });
export {};
