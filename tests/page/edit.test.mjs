// Writing on strips: the heading and altitude rules (in Node), the field
// editor, the remarks presets, the flight rules, the highlight, the QNH box,
// the contact mark and the stand on the sample board, and the label writes
// against the real program on a scripted Aurora.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { loadPage } from './load.mjs';
import { openBoard, openSample, skipReason, waitFor, CHROMIUM } from './support.mjs';

const sampleSkip = fs.existsSync(CHROMIUM) ? false : 'no Chromium';
const skip = skipReason() || false;

test('heading and altitude: what the dialog accepts', () => {
  const p = loadPage();
  const hdg = [['', ''], ['SAH', 'SAH'], ['RWH', 'RWH'], ['90', 'H090'], ['1', 'H001'], ['360', 'H360'], ['090', 'H090'],
    ['361', null], ['0', null], ['000', null], ['12A', null], ['4000', null]];
  for (const [v, want] of hdg) assert.equal(p.Edit.readHdg(v), want, `heading ${v}`);
  const alt = [['', true], ['12A', true], ['5A', true], ['080', true], ['4000', true], ['60000', true], ['VFR', true],
    ['LPASS', true], ['S&G', true], ['60001', false], ['123A', false], ['5', false], ['80', false], ['LND', false], ['FL070', false]];
  for (const [v, want] of alt) assert.equal(p.Edit.altOk(v), want, `altitude ${v}`);
});

const dep = (id, cs, bay, over = {}) => ({ id, cs, kind: 'dep', bay, type: 'A320', wake: 'M', sq: '4521', fr: 'I', icao: 'EDDF',
  stand: '', clx: '', rem: '', rwy: '27L', sid: '', t1: '', t2: '', hl: '', ...over });
const arr = (id, cs, bay, over = {}) => ({ ...dep(id, cs, bay, over), kind: 'arr', icao: 'EGLL', ...over });

async function sampleBoard(t, strips) {
  const b = await openSample(t, { width: 1280, height: 800 });
  b.page.setDefaultTimeout(5000);
  await b.page.evaluate((list) => {
    Store.cur().strips = list;
    Store.cur().hidden = [];
    PAGE.localEdit = true;
    Board.render();
  }, strips);
  return b;
}
const rec = (page, id) => page.evaluate((i) => JSON.parse(JSON.stringify(Store.find(i))), id);
const isOpen = (page, d) => page.evaluate((x) => document.getElementById(x).open, d);
const toast = (page) => page.textContent('#toast');
const cell = (id, sel) => `#board [data-id="${id}"] ${sel}`;

test('field editor: times, first key, presets, save rules, the feed refilling an emptied CTOT', { skip: sampleSkip }, async (t) => {
  const { page, errors } = await sampleBoard(t, [dep(1, 'EZY1', 'pending', { t1: '1200' }),
    dep(2, 'EZY2', 'airborne', { airAt: Date.now() - 5000 }), dep(3, 'EZY3', 'airborne', { fr: 'V', airAt: Date.now() - 5000 }),
    arr(4, 'VIR4', 'seq')]);
  await page.click(cell(1, '.t1'));
  assert.equal(await isOpen(page, 'fdd'), true);
  assert.equal(await page.textContent('#fdd .dt'), 'CTOT - EZY1');
  assert.equal(await page.inputValue('#fdd .feIn'), '1200');
  assert.equal(await page.$$eval('#fdd .feKeys button', (b) => b.map((x) => x.textContent).join(' ')), '1 2 3 4 5 6 7 8 9 0 ⌫');
  // The first key replaces the time; then keys append up to four digits.
  await page.click('#fdd .feKeys [data-k="1"]');
  assert.equal(await page.inputValue('#fdd .feIn'), '1');
  for (const k of ['9', '3', '0', '5']) await page.click(`#fdd .feKeys [data-k="${k}"]`);
  assert.equal(await page.inputValue('#fdd .feIn'), '1930');
  await page.click('#fdd .feKeys [data-k="⌫"]');
  assert.equal(await page.inputValue('#fdd .feIn'), '193');
  assert.equal(await page.evaluate(() => document.activeElement.className), 'feIn', 'the focus stays in the input');

  const saves = [];
  for (const v of ['930', '93', '12a', '2599', '1260', '']) {
    await page.evaluate(() => { if (!document.getElementById('fdd').open) Edit.openField(1, 't1'); });
    await page.fill('#fdd .feIn', v);
    await page.click('#fdd .feOk');
    const s = await rec(page, 1);
    saves.push([v, (await isOpen(page, 'fdd')) ? await toast(page) : s.t1, s.t1Man === true]);
  }
  const help = 'Enter the time as 4 digits, e.g. 1230';
  assert.deepEqual(saves, [['930', '0930', true], ['93', help, true], ['12a', help, true], ['2599', help, true],
    ['1260', help, true], ['', '', false]]);
  assert.equal(await page.textContent(cell(1, '.t1')), 'CTOT');

  // Remarks presets: CCTS makes an IFR circuit of a departure with rules I (its
  // SID cell becomes the next-action button in the air, the timer goes); VFR DEP
  // stops the timer of a VFR departure.
  await page.evaluate(() => Edit.openField(2, 'rem'));
  assert.equal(await page.textContent('#fdd .dt'), 'Remarks - EZY2');
  assert.deepEqual(await page.$$eval('#fdd .fePre button', (b) => b.map((x) => x.textContent)), ['CCTS (IFR circuits)', 'VFR DEP']);
  await page.click('#fdd .fePre [data-v="CCTS"]');
  assert.equal(await page.inputValue('#fdd .feIn'), 'CCTS');
  await page.click('#fdd .feOk');
  let s2 = await rec(page, 2);
  assert.deepEqual([s2.rem, s2.airAt, await page.textContent(cell(2, '.sd .ccb'))], ['CCTS', undefined, 'LAND']);
  await page.evaluate(() => Edit.openField(3, 'rem'));
  assert.equal(await page.textContent('#fdd .fePre button'), 'CCTS (circuits)');
  await page.click('#fdd .fePre [data-v="VFR DEP"]');
  // A preset is no key: the first key still replaces.
  await page.click('#fdd .feKeys [data-k="X"]');
  assert.equal(await page.inputValue('#fdd .feIn'), 'X');
  await page.click('#fdd .fePre [data-v="VFR DEP"]');
  await page.click('#fdd .feOk');
  const s3 = await rec(page, 3);
  assert.deepEqual([s3.rem, s3.airAt], ['VFR DEP', undefined]);
  // A VFR departure's SID cell opens the VRP editor; text keys and SPACE.
  await page.click(cell(3, '.sd'));
  assert.equal(await page.textContent('#fdd .dt'), 'VRP and altitude - EZY3');
  assert.equal(await page.getAttribute('#fdd .feIn', 'maxlength'), '20');
  for (const k of ['N', 'SPACE', '2']) await page.click(`#fdd .feKeys [data-k="${k}"]`);
  await page.click('#fdd .feOk');
  assert.equal((await rec(page, 3)).sid, 'N 2');
  // An arrival's remarks have no presets; its destination cell edits the origin; CLEAR and ✕.
  await page.evaluate(() => Edit.openField(4, 'rem'));
  assert.equal(await page.isVisible('#fdd .fePre'), false);
  await page.click('#fdd .feX');
  await page.click(cell(1, '.ic'));
  assert.equal(await page.textContent('#fdd .dt'), 'Destination - EZY1');
  await page.click('#fdd .feClr');
  assert.equal(await page.inputValue('#fdd .feIn'), '');
  await page.fill('#fdd .feIn', 'lfpg');
  await page.click('#fdd .feOk');
  assert.equal((await rec(page, 1)).icao, 'LFPG');
  assert.equal(await page.isVisible('#fdd .feMap'), false);

  // The feed (live from here on) fills an emptied CTOT again, and leaves a typed one.
  const feed = (fprem) => page.evaluate((r) => Feed.applyFeed({ airport: 'EGLL', connected: true, strips: [{ cs: 'EZY1', kind: 'dep',
    fprem: r, asm: 'EGLL_TWR' }] }), fprem);
  await feed('CTOT 0945');
  assert.equal((await rec(page, 1)).t1, '0945');
  await page.evaluate(() => Edit.openField(1, 't1'));
  await page.keyboard.type('1015');
  await page.keyboard.press('Enter');
  await feed('CTOT 0950');
  assert.deepEqual([(await rec(page, 1)).t1, (await rec(page, 1)).t1Man], ['1015', true]);

  assert.deepEqual(errors, []);
});

test('flight rules, highlight, QNH box, contact mark, and an arrival\'s stand without Aurora', { skip: sampleSkip }, async (t) => {
  const { page, errors } = await sampleBoard(t, [dep(1, 'EZY1', 'pending'), arr(2, 'VIR2', 'seq', { stand: '501' })]);
  await page.click(cell(1, '.ty .fr'));
  assert.equal(await page.textContent('#frd .dt'), 'Flight rules - EZY1');
  assert.deepEqual(await page.$$eval('#frd .chs button', (b) => b.map((x) => x.textContent)), ['I', 'V', 'Z', 'Y']);
  await page.click('#frd [data-k="V"]');
  assert.deepEqual([(await rec(page, 1)).fr, await isOpen(page, 'frd')], ['V', false]);

  // HL: nothing selected; green twice; pink after green.
  await page.click('#bar .hl[data-hl="b"]');
  assert.equal(await toast(page), 'Select a strip first');
  await page.evaluate(() => { PAGE.sel = 1; });
  const hl = [];
  for (const c of ['b', 'b', 'b', 'p']) {
    await page.click(`#bar .hl[data-hl="${c}"]`);
    hl.push((await rec(page, 1)).hl);
  }
  assert.deepEqual(hl, ['b', '', 'b', 'p']);
  assert.ok((await page.getAttribute(cell(1, ''), 'class')).split(' ').includes('p'));

  await page.click(cell(2, '.qn'));
  await page.click(cell(2, '.cc'));
  assert.deepEqual([(await rec(page, 2)).qnh, await page.textContent(cell(2, '.cc'))], [1012, 'C']);
  await page.click(cell(2, '.cc'));
  assert.equal(await page.textContent(cell(2, '.cc')), '');

  // The stand of an arrival: one tap asks Aurora (here: not there), two edit it, LOCAL EDIT or not.
  await page.click(cell(2, '.st2 .st'));
  await waitFor('the hint', async () => (await toast(page)) === 'Not connected to Aurora - use LOCAL EDIT to type a stand');
  await page.evaluate(() => { PAGE.localEdit = false; });
  await page.dblclick(cell(2, '.st2 .st'));
  assert.equal(await page.textContent('#fdd .dt'), 'Stand - VIR2');
  assert.equal(await page.inputValue('#fdd .feIn'), '501');
  assert.deepEqual(errors, []);
});

test('heading and altitude dialog: keys, quick buttons, what it refuses and saves', { skip: sampleSkip }, async (t) => {
  const { page, errors } = await sampleBoard(t, [arr(1, 'VIR1', 'seq', { hdg: 'H270', cfl: '6000' }), arr(2, 'VIR2', 'seq', { cfl: 'LND' })]);
  await page.click(cell(1, '.hd2'));
  assert.equal(await page.textContent('#had .dt'), 'Heading and altitude - VIR1');
  const fields = () => page.evaluate(() => [...document.querySelectorAll('#had [data-ha]')].map((i) => i.value)
    .concat(document.querySelector('#had .haF.on').getAttribute('data-for')));
  assert.deepEqual(await fields(), ['270', '6000', 'hdg']);
  const key = (k) => page.click(`#had .haP [data-k="${k}"]`);
  for (const k of ['⌫', '⌫', 'A', '8', '5', '1']) await key(k);
  assert.deepEqual(await fields(), ['285', '6000', 'hdg'], '"A" does nothing in the heading; three digits at most');
  await page.click('#had .haQ [data-k="SAH"]');
  assert.deepEqual(await fields(), ['SAH', '6000', 'alt']);
  await page.click('#had .haQ [data-k="5A"]');
  await key('4');
  assert.deepEqual(await fields(), ['SAH', '4', 'alt'], 'a typed key replaces 5A');
  await page.click('#had .haQ [data-k="LPASS"]');
  await key('⌫');
  assert.deepEqual(await fields(), ['SAH', '', 'alt'], '⌫ erases a word whole');
  await page.click('#had .haF[data-for="hdg"]');
  await key('7');
  assert.deepEqual(await fields(), ['7', '', 'hdg']);
  await page.click('#had .haClr');
  assert.deepEqual(await fields(), ['', '', 'hdg']);
  await page.click('#had .haX');

  // The table of what ✓ does with a heading and an altitude.
  const hHelp = 'Heading must be 001 to 360, SAH or RWH';
  const aHelp = 'Altitude: 2A to 7A, a level such as 080, or one of the buttons';
  const cases = [
    ['90', '', 'H090', ''], ['361', '', hHelp], ['0', '', hHelp], ['SAH', '', 'SAH', ''], ['', '12A', '', '12A'],
    ['', '080', '', '080'], ['', '60001', aHelp], ['RWH', 'T&G', 'RWH', 'T&G'],
  ];
  for (const [h, a, ...want] of cases) {
    const got = await page.evaluate(([h, a]) => {
      const s = Store.find(1);
      s.hdg = 'H100'; s.cfl = '3000';
      Edit.openHa(1);
      document.querySelector('#had [data-ha="hdg"]').value = h;
      document.querySelector('#had [data-ha="alt"]').value = a;
      document.querySelector('#had .haOk').click();
      if (document.getElementById('had').open) {
        const m = document.getElementById('toast').textContent;
        document.getElementById('had').close();
        return [m];
      }
      return [s.hdg, s.cfl];
    }, [h, a]);
    // An empty field that was not empty at opening clears the value.
    assert.deepEqual(got, want, `${h} / ${a}`);
  }
  // A landing strip opens with an empty altitude and keeps LND when saved empty.
  await page.click(cell(2, '.hd2'));
  assert.deepEqual(await fields(), ['', '', 'hdg']);
  await page.click('#had .haOk');
  assert.equal((await rec(page, 2)).cfl, 'LND');
  assert.equal(await page.textContent(cell(1, '.hd2 .alt')), 'T&G');
  assert.deepEqual(errors, []);
});

// ---- the real program -------------------------------------------------------------------------------

test('live: heading, altitude and circuit labels written to Aurora; the stand read from it', { skip }, async (t) => {
  const { page, peer, h, errors } = await openBoard(t, {
    width: 1280, height: 800,
    peerSetup(peer) {
      peer.add('VIR1', { kind: 'arr', asm: 'EGLL_TWR', stand: '512', onGround: false, alt: '3000' });
      peer.add('EZY2', { asm: 'EGLL_TWR', onGround: false, alt: '1500', spd: 120 });
    },
  });
  await page.goto(h.url + '/board');
  await waitFor('the live strips', () => page.evaluate(() => LIVE.conn && Store.cur().strips.length === 2 &&
    Store.cur().strips.every((s) => s.asm === 'EGLL_TWR')));
  // VIR1's labels (EZY2 gets its automatic SID and climb too).
  const labels = (cs = 'VIR1') => peer.sent('#LBWP', '#LBALT').filter((l) => l.split(';')[1] === cs);
  const idOf = (cs) => page.evaluate((c) => Store.cur().strips.find((s) => s.cs === c).id, cs);
  const v1 = await idOf('VIR1'), e2 = await idOf('EZY2');

  await page.click(cell(v1, '.hd2'));
  for (const k of ['9', '0']) await page.click(`#had .haP [data-k="${k}"]`);
  await page.click('#had .haQ [data-k="5A"]');
  await page.click('#had .haOk');
  await waitFor('two labels', () => labels().length === 2);
  assert.deepEqual(labels(), ['#LBWP;VIR1;H090', '#LBALT;VIR1;5A']);
  await waitFor('Aurora showing both', async () => { const s = await rec(page, v1); return s.hdg === 'H090' && s.cfl === '5A'; });
  // Saved again unchanged: nothing is written.
  await page.click(cell(v1, '.hd2'));
  await page.click('#had .haOk');
  // The heading cleared is written as an empty label.
  await page.click(cell(v1, '.hd2'));
  await page.click('#had .haClr');
  await page.click('#had .haOk');
  await waitFor('the cleared heading', () => labels().length === 3);
  assert.match(labels()[2], /^#LBWP;VIR1;?$/);
  // A refusal keeps the value on the strip and says so.
  peer.answers.set('#LBALT', () => '@ERR label refused');
  await page.click(cell(v1, '.hd2'));
  await page.click('#had .haQ [data-k="3A"]');
  // Read in the same task as the save: the next feed event brings Aurora's 5A back.
  const kept = await page.evaluate((id) => { document.querySelector('#had .haOk').click(); return Store.find(id).cfl; }, v1);
  assert.equal(kept, '3A');
  await waitFor('the refusal', async () => /^Aurora: .* \(set on the strip only\)$/.test(await toast(page)));
  peer.answers.delete('#LBALT');
  peer.answers.set('#LBALT', (f) => { peer.update(f[1], { cfl: f[2] }); return '#LBALT;' + f[1] + ';' + f[2]; });

  // An IFR circuit in the air: LAND shows LND and writes -2.
  await page.evaluate((id) => { const s = Store.find(id); s.rem = 'CCTS'; s.fr = 'I'; Board.render(); }, e2);
  await waitFor('airborne', async () => (await rec(page, e2)).bay === 'airborne');
  await page.click(cell(e2, '.ccb'));
  assert.equal(await page.textContent('#ccd .dt'), 'Next action - EZY2');
  assert.deepEqual(await page.$$eval('#ccd .chs button', (b) => b.map((x) => x.textContent)), ['LAPP', 'T&G', 'LPASS', 'VIS', 'LAND']);
  await page.click('#ccd [data-k="LAND"]');
  assert.deepEqual([(await rec(page, e2)).cfl, (await rec(page, e2)).ccSel], ['LND', 'LAND']);
  await waitFor('the landing label', () => labels('EZY2').includes('#LBALT;EZY2;-2'));
  assert.equal(await page.textContent(cell(e2, '.ccb')), 'LAND');

  // One tap on an arrival's stand reads Aurora's.
  await page.evaluate((id) => { Store.find(id).stand = 'X1'; Board.render(); }, v1);
  await page.click(cell(v1, '.st2 .st'));
  await waitFor('the stand read', async () => (await toast(page)) === 'Stand 512 read from Aurora');
  assert.equal((await rec(page, v1)).stand, '512');
  await page.evaluate((id) => Edit.readStand(id), e2);
  await waitFor('no stand', async () => (await toast(page)) === 'No stand in Aurora yet for EZY2');
  assert.deepEqual(errors, []);
});
