// @vitest-environment jsdom
// The document buttons: which ones an item offers, the request each sends,
// the engine's name used for the saved file, and a failure shown in place.
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';

import { installBridge } from '../bridge';
import { EngineProvider, STALE_ANALYSIS } from '../engine';
import { createFakeEngine, type FakeAnswers } from '../engine/testing/fakeEngine';
import { ClaimExtractButton, ItemDocuments } from './documents';
import { queueRow } from './testing/queueFixture';

afterEach(cleanup);

function renderWith(answers: FakeAnswers, ui: React.ReactNode) {
  const engine = createFakeEngine(answers);
  const saveFile = vi.fn(() => Promise.resolve());
  installBridge({ saveFile });
  render(<EngineProvider engine={engine}>{ui}</EngineProvider>);
  return { engine, saveFile };
}

const settle = () => act(async () => {});

describe('ItemDocuments', () => {
  it.each([
    ['an item with a claim', { claimId: 'c1' }, ['Single-Claim EOB .pdf', 'Appeal .docx', 'Appeal .pdf']],
    ['an item without one', { claimId: undefined }, ['Appeal .docx', 'Appeal .pdf']],
  ])('offers the documents of %s', (_name, over, labels) => {
    renderWith({}, <ItemDocuments row={queueRow('1', over)} analysisId={4} workspaceName="W" tin="" />);
    expect(screen.getAllByRole('button').map((b) => b.textContent)).toEqual(labels);
  });

  it('asks for the letter of the item and saves it under the engine’s name', async () => {
    const bytes = new Uint8Array([37, 80, 68, 70]);
    const { engine, saveFile } = renderWith(
      { exportFile: () => ({ name: 'quorvial_appeal_PCN-1.pdf', mediaType: 'application/pdf', bytes }) },
      <ItemDocuments row={queueRow('1')} analysisId={4} workspaceName="Harbor" tin="123456789" />,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Appeal .pdf' }));
    await settle();
    expect(engine.calls[0]!.args).toMatchObject({
      kind: 'appealPdf',
      analysisId: 4,
      itemId: queueRow('1').key,
      workspaceName: 'Harbor',
      tin: '123456789',
    });
    expect(saveFile).toHaveBeenCalledWith('quorvial_appeal_PCN-1.pdf', bytes, 'application/pdf');
  });

  it('shows a failed export next to the buttons and clears it on the next try', async () => {
    let fail: Error | null = Object.assign(new Error('stale'), { name: STALE_ANALYSIS });
    const { saveFile } = renderWith(
      {
        exportFile: () => {
          if (fail) throw fail;
          return { name: 'x.pdf', mediaType: 'application/pdf', bytes: new Uint8Array() };
        },
      },
      <ClaimExtractButton claimId="c1" analysisId={4} />,
    );
    const button = screen.getByRole('button', { name: 'Download EOB PDF (Secondary-Ready)' });
    fireEvent.click(button);
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('The analysis changed while the file was written. Try again.');
    expect(saveFile).not.toHaveBeenCalled();

    fail = new Error('disk full');
    fireEvent.click(button);
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('The file could not be written: disk full');

    fail = null;
    fireEvent.click(button);
    await settle();
    expect(screen.queryByRole('alert')).toBeNull();
    expect(saveFile).toHaveBeenCalledTimes(1);

    // The host refuses the file: its reason is shown.
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    saveFile.mockImplementationOnce(() => Promise.reject(new Error('The export is too large to save.')));
    fireEvent.click(button);
    await settle();
    expect(screen.getByRole('alert').textContent).toBe('The file could not be saved: The export is too large to save.');
    log.mockRestore();
  });
});
