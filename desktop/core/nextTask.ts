/**
 * Settles in a task of its own, after the current one (and its microtasks)
 * ends: what follows an `await nextTask()` lets the thread draw, take input
 * or answer in between.
 */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}
