// The board on a recorded session: the footer says REPLAY with the recorded time
// instead of AURORA LIVE, and holds the last recorded time at the end.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openBoard, readBoard, skipReason, tempDir, waitFor } from './support.mjs';

const skip = skipReason() || false;

test('a replay shows REPLAY and the recorded time in the footer, and holds the end', { skip }, async (t) => {
  const dir = tempDir('recording');
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const file = path.join(dir, 'aurora-raw.log');
  fs.writeFileSync(file, '10:00:00.000 > #TR\n10:00:00.010 < #TR;\n' +
    '10:00:00.020 > #METAR;EGLL\n10:00:00.030 < #METAR;EGLL;EGLL 181020Z 27010KT Q1021\n' +
    '10:00:03.000 > #TR\n10:00:03.010 < #TR;\n');
  const { page, errors, h } = await openBoard(t, { args: ['-replay', file, '-speed', '2'] });
  await page.goto(h.url + '/');
  await waitFor('the replay in the footer', async () => /^REPLAY 10:00:0[0-3]$/.test((await readBoard(page)).stnSub), 15000);
  await waitFor('the end held', async () => (await readBoard(page)).stnSub === 'REPLAY 10:00:03', 15000);
  assert.deepEqual(errors, []);
});
