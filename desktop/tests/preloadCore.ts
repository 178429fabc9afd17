// The core's module glue (about 3 MB) is imported when the core is first
// loaded, which in a test file is inside a hook with its own time limit.
// Imported here, before the file's tests, it costs what it did when it was
// imported with the file.
await import('../core/build/quorvial-core.mjs');
export {};
