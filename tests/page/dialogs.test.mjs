// The Squawk and Transfer dialogs on the sample board, where they work without
// Aurora: codes made up on the page, and a transfer accepted after a while.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { openSample, readStrip, waitFor, CHROMIUM } from './support.mjs';

const skip = fs.existsSync(CHROMIUM) ? false : 'no Chromium';

// Two taps on one spot, as quick as a finger's: page.tap waits for the element
// to hold still before each, which on a loaded machine can outlast the page's
// double-tap time.
async function doubleTap(page, selector) {
  const box = await page.locator(selector).boundingBox();
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  await page.touchscreen.tap(x, y);
  await page.touchscreen.tap(x, y);
}

test('sample mode: REQ SSR, the Squawk dialog and a transfer', { skip }, async (t) => {
  const { page, errors } = await openSample(t, { width: 1024, height: 768, touch: true });
  await page.evaluate(() => {
    Store.cur().strips = [
      { id: 1, cs: 'BAW1', kind: 'dep', bay: 'pending', sq: '2000', fr: 'I' },
      { id: 2, cs: 'BAW2', kind: 'dep', bay: 'pending', sq: '2000', fr: 'I' },
      { id: 3, cs: 'BAW3', kind: 'dep', bay: 'airborne', sq: '4521', fr: 'I', airAt: Date.now() },
    ];
    Board.render();
  });
  // One tap: a code from 4000 to 4777 after the double-tap time.
  await page.tap('[data-id="1"] .sqb');
  await waitFor('a code', async () => /^BAW1 squawk 4[0-7]{3}$/.test(await page.textContent('#toast')));
  assert.match((await readStrip(page, 'BAW1')).cells.ty, /4[0-7]{3}/);

  // The dialog from the code on the strip: the keypad edits it, ✕ closes without a change.
  const code = await page.evaluate(() => Store.cur().strips[0].assr);
  await page.tap('[data-id="1"] .sqv');
  assert.equal(await page.inputValue('#sqd .sqIn'), code);
  await page.tap('#sqd [data-k="⌫"]');
  await page.tap('#sqd [data-k="7"]');
  await page.tap('#sqd .x');
  assert.equal(await page.evaluate(() => Store.cur().strips[0].assr), code);
  await page.tap('[data-id="1"] .sqv');
  for (const k of ['⌫', '⌫', '⌫', '⌫', '7', '7', '0', '0', '1']) await page.tap(`#sqd [data-k="${k}"]`);
  assert.equal(await page.inputValue('#sqd .sqIn'), '7700', 'four digits at most');
  await page.tap('#sqd .ok');
  assert.equal(await page.isVisible('#sqd'), false);
  assert.equal(await page.evaluate(() => Store.cur().strips[0].assr), '7700');

  // Transfer: sample controllers and UNICOM; pending, then done after 6 s.
  await doubleTap(page, '[data-id="3"] .cs');
  await waitFor('the list', () => page.isVisible('#xfd .xlist button'));
  assert.deepEqual(await page.$$eval('#xfd .xlist button b', (b) => b.map((x) => x.textContent)),
    ['EGLL_APP', 'EGLL_N_APP', 'LON_SC_CTR', 'EGLL_GND', 'UNICOM']);
  await page.tap('#xfd [data-n="EGLL_APP"]');
  assert.equal(await page.textContent('#toast'), 'Transfer sent to EGLL_APP');
  assert.ok((await readStrip(page, 'BAW3')).classes.includes('xpend'));
  await doubleTap(page, '[data-id="3"] .cs');
  assert.equal(await page.textContent('#toast'), 'Transfer already sent - waiting for EGLL_APP');
  await page.evaluate(() => { Store.cur().strips[2].xf.at -= 6001; AutoMove.xfTick(); });
  assert.ok((await readStrip(page, 'BAW3')).classes.includes('xdone'));
  assert.deepEqual(errors, []);
});

// A finger's tap on `sel`, while its press moves the dialog (as a keyboard
// opening does) so that `under` lies under the finger when it lifts.
async function tapWhileMoving(page, sel, under) {
  const [a, b] = await Promise.all([sel, under].map((s) => page.locator(s).boundingBox()));
  const x = a.x + a.width / 2, y = a.y + a.height / 2;
  await page.evaluate(([dx, dy]) => {
    document.addEventListener('pointerdown', function move(e) {
      document.removeEventListener('pointerdown', move, true);
      e.target.closest('dialog').style.transform = `translate(${dx}px, ${dy}px)`;
    }, true);
  }, [x - (b.x + b.width / 2), y - (b.y + b.height / 2)]);
  await page.touchscreen.tap(x, y);
}

test('by touch, a tap in a dialog acts on what the finger pressed though the dialog moves under it', { skip }, async (t) => {
  const { page, errors } = await openSample(t, { width: 1024, height: 768, touch: true });
  await page.evaluate(() => {
    Store.cur().strips = [
      { id: 1, cs: 'BAW1', kind: 'dep', bay: 'pending', sq: '2000', assr: '', fr: 'I', rem: 'OLD', clx: '' },
      { id: 2, cs: 'BAW2', kind: 'arr', bay: 'seq', sq: '2000', fr: 'I', hdg: '', cfl: '' },
    ];
    Store.cur().hidden = [];
    Board.render();
  });
  // [dialog, how it opens, the control pressed, what comes under the finger, what shows the result]
  const cases = [
    ['fdd', 'Edit.openField(1, "rem")', '[data-k="W"]', '[data-k="Q"]', '.feIn'],
    ['txd', 'Maps.openTx(1)', '[data-k="W"]', '[data-k="Q"]', '.txIn'],
    ['rcd', 'Recall.openRecall("pending")', '[data-k="W"]', '[data-k="Q"]', '.rcIn'],
    ['had', 'Edit.openHa(2)', '.haP [data-k="2"]', '.haP [data-k="1"]', '[data-ha="hdg"]'],
    ['sqd', 'Squawk.openSqk(1)', '[data-k="2"]', '[data-k="1"]', '.sqIn'],
  ];
  for (const [id, open, pressed, under, out] of cases) {
    await page.evaluate(open);
    const before = await page.inputValue(`#${id} ${out}`);
    await tapWhileMoving(page, `#${id} ${pressed}`, `#${id} ${under}`);
    await waitFor(id + ' to take a key', async () => (await page.inputValue(`#${id} ${out}`)) !== before);
    const want = await page.getAttribute(`#${id} ${pressed}`, 'data-k');
    assert.equal(await page.inputValue(`#${id} ${out}`), id === 'sqd' ? before + want : want, id);
    await page.evaluate((d) => { const e = document.getElementById(d); e.style.transform = ''; e.close(); }, id);
  }

  // A field pressed is the one that takes the focus.
  await page.evaluate(() => Create.openBlankCreate());
  await tapWhileMoving(page, '#dlg [data-f="type"]', '#dlg [data-f="cs"]');
  await waitFor('the focus to move', () => page.evaluate(() => document.activeElement.dataset.f !== 'cs'));
  assert.equal(await page.evaluate(() => document.activeElement.dataset.f), 'type');
  assert.deepEqual(errors, []);
});
