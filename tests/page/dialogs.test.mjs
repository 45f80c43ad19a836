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
