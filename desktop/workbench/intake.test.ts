import { describe, expect, it, vi } from 'vitest';

import type { Engine, IngestReply } from '../engine';
import { alreadyLoadedNote, dropIntakes, leftOutNote, progressLine, readDrop, splitIntake } from './intake';

const files = (n: number) => Array.from({ length: n }, (_, i) => new File(['x'], `f${i}.835`));

describe('a drop read as intakes', () => {
  it.each([
    [0, []],
    [1, [1]],
    [200, [200]],
    [201, [200, 1]],
    [600, [200, 200, 200]],
  ])('%d files make intakes of %o', (n, sizes) => {
    expect(splitIntake(files(n)).map((slice) => slice.length)).toEqual(sizes);
  });

  // A few files go first, so the engine starts while the page takes in the
  // rest; an archive in the first 200 keeps them one intake.
  const named = (names: string[]) => names.map((name) => new File(['x'], name));
  const plain = (n: number, from = 0) => Array.from({ length: n }, (_, i) => `f${from + i}.835`);
  it.each([
    ['no file', [], []],
    ['a few files', plain(16), [16]],
    ['one past the head', plain(17), [16, 1]],
    ['the head alone', plain(64), [16, 48]],
    ['a month', plain(1000), [16, 48, 136, 200, 200, 200, 200]],
    ['an archive among the first 200', [...plain(150), 'month.ZIP', ...plain(300, 150)], [200, 200, 51]],
    ['an archive past the first 200', [...plain(250), 'late.zip'], [16, 48, 136, 51]],
  ])('%s: intakes of %o', (_what, names, sizes) => {
    const intakes = dropIntakes(named(names));
    expect(intakes.map((slice) => slice.length)).toEqual(sizes);
    expect(intakes.flat().map((f) => f.name)).toEqual(names);
  });

  it('hands every intake to the engine before the first answer, and takes the answers in order', async () => {
    const asked: string[][] = [];
    const answers: ((reply: IngestReply) => void)[] = [];
    const engine = {
      mode: 'worker',
      terminate: () => undefined,
      call: (_name: string, args: { files: { name: string }[] }) => {
        asked.push(args.files.map((f) => f.name));
        return new Promise<IngestReply>((resolve) => answers.push(resolve));
      },
    } as unknown as Engine;
    const taken: number[] = [];
    // A clock that stands still: the sizes are asked without a yield however busy the machine is.
    const drop = readDrop(
      files(450),
      engine,
      () => engine,
      (result, count) => taken.push(result.ms, count),
      () => 0,
    );
    // The page reads each intake's bytes before it hands it over.
    await vi.waitFor(() => expect(asked).toHaveLength(5));
    expect(asked.map((names) => names.length)).toEqual([16, 48, 136, 200, 50]);
    expect(asked.flat()).toEqual(files(450).map((f) => f.name));
    // The engine answers in turn; the page takes each as it comes.
    answers[0]?.({ entries: [], ms: 1 });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(taken).toEqual([1, 16]);
    answers[1]?.({ entries: [], ms: 2 });
    answers[2]?.({ entries: [], ms: 3 });
    answers[3]?.({ entries: [], ms: 4 });
    answers[4]?.({ entries: [], ms: 5 });
    await drop;
    expect(taken).toEqual([1, 16, 2, 48, 3, 136, 4, 200, 5, 50]);
  });

  it('counts the files read as the page takes in their bytes and the engine reads them, before taking each answer', async () => {
    const reports: ((share: number) => void)[] = [];
    const answers: ((reply: IngestReply) => void)[] = [];
    const engine = {
      mode: 'worker',
      terminate: () => undefined,
      call: (_name: string, _args: unknown, options: { onProgress?: (share: number) => void }) => {
        reports.push((share) => options.onProgress?.(share));
        return new Promise<IngestReply>((resolve) => answers.push(resolve));
      },
    } as unknown as Engine;
    const heard: (number | string)[] = [];
    const drop = readDrop(
      files(450),
      engine,
      () => engine,
      (_result, count) => heard.push(`intake of ${count}`),
      undefined,
      (read) => heard.push(read),
    );
    // Every intake's bytes taken in: half of each intake's files, the count growing on the way.
    await vi.waitFor(() => expect(heard.at(-1)).toBe(8 + 24 + 68 + 100 + 25));
    expect(heard).toEqual([...heard].sort((x, y) => Number(x) - Number(y)));
    heard.length = 0;
    // The engine's share is the other half of its intake.
    const steps: [number, number][] = [
      [2, 0.5],
      [2, 0.2], // a smaller share never takes the count back
      [3, 0.004], // less than one file of the fourth intake
      [3, 0.5],
    ];
    for (const [at, share] of steps) reports[at]?.(share);
    expect(heard).toEqual([259, 309]);
    for (const answer of answers) answer({ entries: [], ms: 1 });
    await drop;
    // Each answer completes its intake's files before it is taken, in order.
    expect(heard).toEqual([
      259,
      309,
      317,
      'intake of 16',
      341,
      'intake of 48',
      375,
      'intake of 136',
      425,
      'intake of 200',
      450,
      'intake of 50',
    ]);
  });
});

describe("a drop's bytes read on the page", () => {
  // An engine that notes what each intake brought and answers when told.
  function engineNoting() {
    const asked: { name: string; bytes?: string; file?: boolean }[][] = [];
    const answers: (() => void)[] = [];
    const decoder = new TextDecoder();
    const engine = {
      mode: 'worker',
      terminate: () => undefined,
      call: (
        _name: string,
        args: { files: ({ name: string; buffer: ArrayBuffer } | { name: string; file: Blob })[] },
      ) => {
        asked.push(
          args.files.map((f) =>
            'buffer' in f ? { name: f.name, bytes: decoder.decode(f.buffer) } : { name: f.name, file: true },
          ),
        );
        return new Promise<IngestReply>((resolve) => answers.push(() => resolve({ entries: [], ms: 0 })));
      },
    } as unknown as Engine;
    return { engine, asked, answers };
  }
  const sized = (n: number, size: number) =>
    Array.from({ length: n }, (_, i) => new File([String(i % 10).repeat(size)], `f${i}.835`));
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

  it("hands the engine each file's bytes in order; an unreadable file goes as a file", async () => {
    const { engine, asked, answers } = engineNoting();
    const unreadable = new File(['x'], 'gone.835');
    Object.defineProperty(unreadable, 'arrayBuffer', { value: () => Promise.reject(new Error('removed')) });
    const drop = readDrop(
      [...sized(2, 3), unreadable],
      engine,
      () => engine,
      () => undefined,
      () => 0,
    );
    await vi.waitFor(() => expect(asked).toHaveLength(1));
    expect(asked).toEqual([
      [
        { name: 'f0.835', bytes: '000' },
        { name: 'f1.835', bytes: '111' },
        { name: 'gone.835', file: true },
      ],
    ]);
    answers[0]?.();
    await drop;
  });

  it.each([
    // Within the bound every intake goes at once.
    [450, 1, 1000, [16, 48, 136, 200, 50], [16, 48, 136, 200, 50], [0, 0, 0, 0, 0]],
    // Past it the next files wait for the answers to the intakes before.
    [450, 1, 300, [16, 48, 136], [16, 48, 136, 200, 50], [0, 0, 0, 0, 0]],
    // An intake that alone passes the bound: its files past it go as files, for the engine to read.
    [250, 4, 300, [16, 48], [16, 48, 136, 50], [0, 0, 36, 0]],
  ])(
    '%d files of %d bytes, %d bytes ahead: %o before the first answer, %o in all',
    async (n, size, limit, before, after, asFiles) => {
      const { engine, asked, answers } = engineNoting();
      const drop = readDrop(
        sized(n, size),
        engine,
        () => engine,
        () => undefined,
        () => 0,
        undefined,
        limit,
      );
      await vi.waitFor(() => expect(asked).toHaveLength(before.length));
      await settle();
      expect(asked.map((intake) => intake.length)).toEqual(before);
      for (let i = 0; i < after.length; ++i) {
        await vi.waitFor(() => expect(asked.length).toBeGreaterThan(i));
        answers[i]?.();
      }
      await drop;
      expect(asked.map((intake) => intake.length)).toEqual(after);
      expect(asked.map((intake) => intake.filter((f) => f.file === true).length)).toEqual(asFiles);
      // The files keep the drop's order, whichever way they go.
      expect(asked.flat().map((f) => f.name)).toEqual(sized(n, size).map((f) => f.name));
    },
  );

  it('asks no file its size', async () => {
    const { engine, asked, answers } = engineNoting();
    const unsized = sized(250, 1).map((file) => {
      Object.defineProperty(file, 'size', {
        get: () => {
          throw new Error('size asked');
        },
      });
      return file;
    });
    const drop = readDrop(
      unsized,
      engine,
      () => engine,
      () => undefined,
    );
    for (let i = 0; i < 4; ++i) {
      await vi.waitFor(() => expect(asked.length).toBeGreaterThan(i));
      answers[i]?.();
    }
    await drop;
    expect(asked.flat()).toHaveLength(250);
    expect(asked.flat().every((f) => f.bytes !== undefined)).toBe(true);
  });
});

describe('the note on remittance files left out of the analysis', () => {
  const remits = (n: number) => Array.from({ length: n }, (_, i) => ({ handle: i + 1 }));
  it.each([
    // 500 loaded, all from the drop: all analysed.
    [500, [1, 500], null],
    // The drop's files past the 500th are counted; earlier files are not the drop's.
    [503, [498, 503], '3 ERA files not analysed'],
    [501, [501, 501], '1 ERA file not analysed'],
    [1700, [1, 1700], '1,200 ERA files not analysed'],
  ])('%d loaded, the drop from %o: %s', (loaded, [from, to], name) => {
    const added = new Set(
      remits(loaded)
        .map((r) => r.handle)
        .filter((h) => h >= (from ?? 0) && h <= (to ?? 0)),
    );
    const note = leftOutNote(remits(loaded), added);
    expect(note?.name ?? null).toBe(name);
    if (note) expect(note).toMatchObject({ message: 'Only the first 500 ERA files are analysed.', info: true });
  });
});

describe('the files of a drop already loaded, as one line', () => {
  const lines = (n: number) =>
    Array.from({ length: n }, (_, i) => ({ name: `era-${i + 1}.835`, message: `Already loaded: era-${i + 1}.835` }));
  it.each([
    [0, null],
    // One file keeps the engine's own line.
    [1, { name: 'era-1.835', message: 'Already loaded: era-1.835', info: true }],
    [2, { name: '2 files already loaded', message: 'era-1.835, era-2.835', info: true }],
    [3, { name: '3 files already loaded', message: 'era-1.835, era-2.835, era-3.835', info: true }],
    [
      1500,
      { name: '1,500 files already loaded', message: 'era-1.835, era-2.835, era-3.835 and 1,497 more', info: true },
    ],
  ])('%d files', (n, expected) => {
    const note = alreadyLoadedNote(lines(n));
    if (expected === null) return expect(note).toBeNull();
    expect(note).toMatchObject(expected);
    // Every name of a counted line is kept, in the drop's order.
    expect(note?.names).toEqual(n > 1 ? lines(n).map((l) => l.name) : undefined);
  });
});

describe('progress line', () => {
  it.each([
    [{ read: 340, total: 1000 }, true, 'Reading 340 of 1,000 files…'],
    [{ read: 0, total: 1 }, true, 'Reading 0 of 1 file…'],
    [{ read: 1000, total: 1000 }, false, 'Analysing…'],
  ])('%o', (progress, reading, line) => {
    expect(progressLine(progress, reading)).toBe(line);
  });
});
