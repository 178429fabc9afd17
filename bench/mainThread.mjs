// The page's main-thread tasks as Chromium's trace records them, with the
// CPU time of each beside its wall time. On a busy machine a task's wall time
// includes the time its thread waited for a core (the long-task observer
// sees only that); the CPU time is what the page itself costs.
//   const trace = await traceMainThread(context, page); …; const tasks = await trace.stop();

/**
 * Starts tracing `page`; `stop()` answers its renderer's main-thread tasks
 * ({ wallMs, cpuMs, what, picked }): `picked` marks the browser's own task
 * that takes in the files of a pick (the input's change event is sent in it).
 */
export async function traceMainThread(context, page) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Tracing.start', { categories: 'devtools.timeline,toplevel', transferMode: 'ReturnAsStream' });
  return {
    async stop() {
      const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
      await cdp.send('Tracing.end');
      const { stream } = await complete;
      const chunks = [];
      for (;;) {
        const { data, eof } = await cdp.send('IO.read', { handle: stream, size: 1 << 22 });
        chunks.push(data);
        if (eof) break;
      }
      await cdp.send('IO.close', { handle: stream });
      await cdp.detach();
      return mainThreadTasks(JSON.parse(chunks.join('')).traceEvents);
    },
  };
}

function mainThreadTasks(events) {
  // The renderer that ran the page's scripts (others are Chromium's own pages).
  const pids = new Set(
    events.filter((e) => /\/assets\/[^/]*\.js$/.test(String(e.args?.data?.url ?? ''))).map((e) => e.pid),
  );
  const mains = new Set(
    events
      .filter((e) => e.name === 'thread_name' && e.args?.name === 'CrRendererMain' && pids.has(e.pid))
      .map((e) => `${e.pid}:${e.tid}`),
  );
  const onMain = events
    .filter((e) => e.ph === 'X' && mains.has(`${e.pid}:${e.tid}`))
    .sort((a, b) => a.ts - b.ts);
  const tasks = [];
  onMain.forEach((e, i) => e.name === 'ThreadControllerImpl::RunTask' && tasks.push(i));
  return tasks.map((at) => {
    const task = onMain[at];
    // What took most of it: the costliest event inside.
    let what = '';
    let most = 0;
    let picked = false;
    for (let i = at + 1; i < onMain.length && onMain[i].ts <= task.ts + task.dur; i++) {
      const e = onMain[i];
      if (e.name === 'EventDispatch' && e.args?.data?.type === 'change') picked = true;
      if (e.name !== 'ThreadControllerImpl::RunTask' && (e.tdur ?? 0) > most) {
        most = e.tdur;
        what = e.name;
      }
    }
    return { wallMs: task.dur / 1000, cpuMs: (task.tdur ?? 0) / 1000, what, picked };
  });
}

/** The browser's tasks that took in the picks' files, as one line. */
export function pickIntake(tasks) {
  const picks = tasks.filter((t) => t.picked);
  if (picks.length === 0) return 'none traced';
  const wall = picks.reduce((n, t) => n + t.wallMs, 0);
  const cpu = picks.reduce((n, t) => n + t.cpuMs, 0);
  const count = picks.length > 1 ? ` in ${picks.length} picks` : '';
  return `${Math.round(wall)} ms wall (${Math.round(cpu)} ms CPU)${count}`;
}

/** The longest task by wall time and by CPU time, as one line. */
export function longestTasks(tasks) {
  const byWall = tasks.reduce((a, t) => (t.wallMs > a.wallMs ? t : a), { wallMs: 0, cpuMs: 0, what: '' });
  const byCpu = tasks.reduce((a, t) => (t.cpuMs > a.cpuMs ? t : a), { wallMs: 0, cpuMs: 0, what: '' });
  const over = tasks.filter((t) => t.cpuMs > 50).length;
  return `longest ${Math.round(byWall.wallMs)} ms wall (${Math.round(byWall.cpuMs)} ms CPU); longest CPU ${Math.round(byCpu.cpuMs)} ms (${byCpu.what || 'task'}); ${over} over 50 ms CPU`;
}
