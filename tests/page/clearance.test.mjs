// The Flight Plan Clearance dialog and the departures' automatic SID: on the
// sample board (typed forms, the on-screen keyboard by touch) and against the
// real program on a scripted Aurora (the exact label commands, values held
// until the assume, the SID and route menus, refusals and silence).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openBoard, openSample, skipReason, waitFor, CHROMIUM } from './support.mjs';

const sampleSkip = fs.existsSync(CHROMIUM) ? false : 'no Chromium';
const skip = skipReason() || false;

const rec = (page, cs) => page.evaluate((c) => JSON.parse(JSON.stringify(Store.cur().strips.find((s) => s.cs === c) || null)), cs);
const clMsg = (page) => page.textContent('#clr .clMsg');
const menuRows = (page) => page.$$eval('#clr .clMenu > *', (els) => els.map((e) => e.textContent));
async function openFor(page, cs) {
  const id = (await rec(page, cs)).id;
  await page.click(`#board [data-id="${id}"] .rw`);
  await waitFor('the clearance dialog', () => page.evaluate(() => document.getElementById('clr').open));
}

const dep = (id, cs, bay, over = {}) => ({ id, cs, kind: 'dep', bay, type: 'A320', wake: 'M', sq: '4521', assr: '4521', fr: 'I',
  rwy: '27L', sid: '', icao: 'EDDF', route: 'BPK Q295 BRAIN', cruise: 'F350', ...over });
async function sampleBoard(t, strips, opts = {}) {
  const b = await openSample(t, opts);
  await b.page.evaluate((list) => {
    Store.cur().strips = list;
    Store.cur().hidden = [];
    PAGE.localEdit = false;
    Board.render();
  }, strips);
  return b;
}

test('sample board: typed levels and squawks, what the dialog shows and saves', { skip: sampleSkip }, async (t) => {
  const { page, errors } = await sampleBoard(t, [dep(1, 'EZY1', 'pending', { rem: 'old' }), dep(2, 'EZY2', 'taxi')],
    { width: 1280, height: 800 });
  await openFor(page, 'EZY1');
  const shown = await page.evaluate(() => {
    const q = (s) => document.querySelector('#clr ' + s);
    return [q('.dt').textContent, q('.clType').textContent, q('.clDest').textContent, q('.clRfl').textContent,
      q('.clRoute').textContent, q('[data-f="sid"]').placeholder, q('[data-f="rem"]').value, q('.clSqIn').value];
  });
  assert.deepEqual(shown, ['Flight Plan Clearance for EZY1', 'A320 / M', 'EDDF', '35000', 'BPK Q295 BRAIN', 'BPK', 'old', '4521']);

  // Every typed form of a level: refused ones keep the dialog open with the help.
  const results = await page.evaluate(() => {
    const out = [];
    for (const typed of ['6A', '6000', 'FL070', '070', 'APP', 'LND', 'GA', 'T/G', '60', 'FL700', '6B', 'x']) {
      Clearance.openClr(1);
      document.querySelector('#clr [data-f="cfl"]').value = typed;
      Clearance.clSave(false);
      out.push([typed, document.getElementById('clr').open ? document.querySelector('#clr .clMsg').textContent
        : Store.find(1).cfl]);
    }
    return out;
  });
  const help = 'CFL: use e.g. 6A, 6000, FL070, APP, LND, GA, T/G, S/G or L/A';
  assert.deepEqual(results, [['6A', '6A'], ['6000', '6000'], ['FL070', 'FL070'], ['070', '070'], ['APP', 'APP'],
    ['LND', 'LND'], ['GA', 'GA'], ['T/G', 'T/G'], ['60', help], ['FL700', help], ['6B', help], ['x', help]]);

  // A double tap on REQ SSR types a code; a short one is refused; too long a SID is refused.
  await page.evaluate(() => { Clearance.openClr(2); });
  await page.evaluate(() => { Store.find(2).assr = ''; Store.find(2).sq = '2000'; });
  await page.evaluate(() => { document.getElementById('clr').close(); Clearance.openClr(2); });
  await page.dblclick('#clr .clReq');
  await page.waitForSelector('#clr .clSqIn');
  await page.keyboard.type('4589');
  assert.equal(await page.inputValue('#clr .clSqIn'), '45', 'digits 8 and 9 are dropped');
  await page.click('#clr .clOk');
  assert.equal(await clMsg(page), 'Squawk must be 4 digits (0-7)');
  await page.fill('#clr .clSqIn', '4567');
  await page.fill('#clr [data-f="sid"]', 'ABCDEFGHIJKL');
  await page.evaluate(() => { document.querySelector('#clr [data-f="sid"]').value += 'M'; });
  await page.click('#clr .clOk');
  assert.equal(await clMsg(page), 'SID/WP can be 12 characters at most for Aurora');
  await page.evaluate(() => { document.querySelector('#clr [data-f="sid"]').value = 'cpt3g'; });
  await page.click('#clr .clOk');
  const s2 = await rec(page, 'EZY2');
  assert.deepEqual([s2.sid, s2.assr, s2.bay], ['CPT3G', '4567', 'taxi'], '✓ on a strip in taxi does not move it');

  // ✓ moves a pending departure to "cleared"; FINISH EDITING does not; ✕ saves nothing.
  await openFor(page, 'EZY1');
  await page.fill('#clr [data-f="stand"]', 'a23');
  assert.equal(await page.isVisible('#clr .clX'), false, 'the on-screen keyboard hides the buttons while typing');
  await page.keyboard.press('Enter');
  await page.click('#clr .clX');
  assert.equal((await rec(page, 'EZY1')).stand, '', '✕ saves nothing');
  await openFor(page, 'EZY1');
  await page.fill('#clr [data-f="stand"]', 'a23');
  await page.keyboard.press('Enter');
  await page.click('#clr .clFin');
  assert.deepEqual(await rec(page, 'EZY1').then((s) => [s.stand, s.bay]), ['A23', 'pending']);
  await openFor(page, 'EZY1');
  await page.click('#clr .clOk');
  assert.equal((await rec(page, 'EZY1')).bay, 'cleared');
  assert.deepEqual(errors, []);
});

test('the on-screen keyboard by touch, the physical keyboard still typing', { skip: sampleSkip }, async (t) => {
  const { page, errors } = await sampleBoard(t, [dep(1, 'EZY1', 'pending', { rem: 'KEEP' })],
    { width: 1024, height: 768, touch: true });
  await openFor(page, 'EZY1');
  await page.tap('#clr [data-f="rem"]');
  await page.waitForSelector('#clr .clKb:not([hidden])');
  const open = await page.evaluate(() => ({
    wide: document.getElementById('clr').getBoundingClientRect().width,
    buttons: !document.querySelector('#clr .clBtns').hidden,
    outlined: document.querySelector('#clr [data-f="rem"]').classList.contains('kbT'),
  }));
  assert.deepEqual(open, { wide: 580, buttons: false, outlined: true });
  for (let i = 0; i < 30; i++) await page.tap('#clr .clKb [data-k="Q"]');
  assert.equal(await page.inputValue('#clr [data-f="rem"]'), 'KEEP' + 'Q'.repeat(26), 'stops at 30 characters');
  await page.tap('#clr .clKb [data-k="CLEAR"]');
  await page.tap('#clr .clKb [data-k="7"]');
  await page.tap('#clr .clKb [data-k=" "]');
  await page.tap('#clr .clKb [data-k="/"]');
  await page.tap('#clr .clKb [data-k="⌫"]');
  assert.equal(await page.inputValue('#clr [data-f="rem"]'), '7 ');
  await page.tap('#clr .clKb [aria-label="Cancel typing"]');
  assert.equal(await page.inputValue('#clr [data-f="rem"]'), 'KEEP', "the keyboard's ✕ restores the remarks");
  assert.equal(await page.evaluate(() => document.querySelector('#clr .clBtns').hidden), false);

  // Another field takes the keyboard over; the physical keyboard types too.
  await page.tap('#clr [data-f="cfl"]');
  await page.tap('#clr .clKb [data-k="5"]');
  await page.tap('#clr .clKb [data-k="A"]');
  await page.tap('#clr [data-f="stand"]');
  assert.equal(await page.evaluate(() => document.querySelector('#clr [data-f="cfl"]').classList.contains('kbT')), false);
  await page.keyboard.type('d12');
  await page.tap('#clr .clKb [aria-label="Confirm typing"]');
  await page.tap('#clr .clFin');
  const s = await rec(page, 'EZY1');
  assert.deepEqual([s.cfl, s.stand, s.rem], ['5A', 'D12', 'KEEP']);
  assert.deepEqual(errors, []);
});

test('by touch at 1024x768: at most 380 px wide, and the field a finger taps gets the keyboard though the dialog moves', { skip: sampleSkip }, async (t) => {
  const { page, errors } = await sampleBoard(t, [dep(1, 'EZY1', 'pending'), dep(2, 'EZY2', 'pending', { sq: '2000', assr: '' })],
    { width: 1024, height: 768, touch: true });
  const reopen = (id) => page.evaluate((i) => { document.getElementById('clr').close(); Clearance.openClr(i); }, id);
  // Keyboard closed, with a code and with REQ SSR: every cell's content inside it, the code's digits in view.
  for (const id of [1, 2]) {
    await reopen(id);
    const fit = await page.evaluate(() => {
      const d = document.getElementById('clr');
      const out = [...d.querySelectorAll('.cc > *, .clSq > *')].filter((e) => {
        const c = e.closest('.cc').getBoundingClientRect(), r = e.getBoundingClientRect();
        return r.left < c.left - 0.5 || r.right > c.right + 0.5 || e.scrollWidth > e.clientWidth + 1;
      }).map((e) => e.className || e.tagName);
      return { width: d.getBoundingClientRect().width, out };
    });
    assert.ok(fit.width <= 380, 'dialog ' + fit.width + ' px wide');
    assert.deepEqual(fit.out, [], 'strip ' + id + ': nothing sticks out of its cell');
  }

  // The keyboard opening widens the dialog and moves every field: the press decides.
  const state = () => page.evaluate(() => {
    const q = (f) => document.querySelector(`#clr [data-f="${f}"]`);
    return {
      target: [...document.querySelectorAll('#clr input.kbT')].map((i) => i.dataset.f),
      focused: document.activeElement.dataset.f || document.activeElement.tagName,
      values: ['stand', 'cfl', 'rem'].map((f) => q(f).value),
    };
  });
  for (const [f, values] of [['stand', ['7', '', '']], ['cfl', ['', '7', '']], ['rem', ['', '', '7']]]) {
    await reopen(1);
    const box = await page.locator(`#clr [data-f="${f}"]`).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForSelector('#clr .clKb:not([hidden])');
    await page.tap('#clr .clKb [data-k="7"]');
    assert.deepEqual(await state(), { target: [f], focused: f, values }, 'a tap on ' + f);
  }

  // Stand typed by touch is saved.
  await reopen(1);
  const box = await page.locator('#clr [data-f="stand"]').boundingBox();
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  await page.waitForSelector('#clr .clKb:not([hidden])');
  for (const k of ['D', '1']) await page.tap(`#clr .clKb [data-k="${k}"]`);
  await page.tap('#clr .clKb [aria-label="Confirm typing"]');
  await page.tap('#clr .clFin');
  assert.equal(await page.evaluate(() => document.getElementById('clr').open), false, await clMsg(page));
  assert.equal((await rec(page, 'EZY1')).stand, 'D1');
  assert.deepEqual(errors, []);
});

const SIDS = { EGLL: { '27R': { MID: ['MID3G|60'], CPT: ['CPT3G|60', 'CPT4G|'], BPK: 'BPK7G|50' } } };
const POLL = /^#(TR|FP|TRPOS|ATIS|CTRLRWY|CONN|METAR|ATCT|ATC)(;|$)/;
const commands = (peer) => peer.lines.filter((l) => !POLL.test(l));

async function liveBoard(t, peerSetup) {
  const s = await openBoard(t, {
    peerSetup, width: 1280, height: 800,
    configure: (dir) => fs.writeFileSync(path.join(dir, 'sids.json'), JSON.stringify(SIDS)),
  });
  await s.page.goto(s.h.url + '/board');
  await waitFor('the live strips', () => s.page.evaluate((n) => Store.cur().strips.filter((x) => x.asm !== undefined).length === n,
    s.peer.traffic.size));
  return s;
}

test('live: the automatic SID, the dialog\'s exact label commands, values held until the assume', { skip }, async (t) => {
  const { page, peer, errors } = await liveBoard(t, (peer) => {
    peer.add('EZY1', { route: 'CPT Q295 BRAIN', assr: '' });
    peer.add('BAW2', { route: 'DVR UL9', asm: 'EGLL_TWR', assr: '' });
  });
  await waitFor('the automatic SID', async () => (await rec(page, 'EZY1')).sid === 'CPT3G 27R');
  assert.deepEqual(commands(peer), [], 'nothing is written before the assume');

  // An assumed departure: the SID menu in fix order (no route fix among them), a
  // pick, a level typed, ✓ sends exactly these lines and clears the strip.
  await openFor(page, 'BAW2');
  await page.click('#clr [data-f="sid"]');
  // The program's own table adds EGLL's SIDs to ours: ours keep their places among them.
  const mine = (await menuRows(page)).filter((r) => /^(BPK7G|CPT3G|CPT4G|MID3G) /.test(r));
  assert.deepEqual(mine, ['BPK7G 27R (50)', 'CPT3G 27R (60)', 'CPT4G 27R', 'MID3G 27R (60)']);
  await page.click('#clr .clMenu [data-v="MID3G 27R"]');
  assert.equal(await page.inputValue('#clr [data-f="cfl"]'), '6A', "the SID's climb fills the empty CFL");
  await page.fill('#clr [data-f="cfl"]', '');
  await page.keyboard.press('Enter');
  await page.click('#clr [data-f="sid"]');
  await page.click('#clr .clMenu [data-v="CPT4G 27R"]');
  assert.equal(await page.inputValue('#clr [data-f="cfl"]'), '', 'a SID without a climb leaves it');
  await page.fill('#clr [data-f="cfl"]', '6a');
  await page.keyboard.press('Enter');
  await page.click('#clr .clOk');
  await waitFor('the dialog to close', () => page.evaluate(() => !document.getElementById('clr').open));
  assert.deepEqual(commands(peer), ['#LBWP;BAW2;CPT4G 27R', '#LBALT;BAW2;6A']);
  const b = await rec(page, 'BAW2');
  assert.deepEqual([b.sid, b.cfl, b.bay], ['CPT4G 27R', '6A', 'cleared']);

  // Not assumed yet: the best match first and starred; the squawk goes, the SID and level wait.
  peer.lines.length = 0;
  await openFor(page, 'EZY1');
  await page.click('#clr [data-f="sid"]');
  assert.deepEqual((await menuRows(page)).slice(0, 2), ['CPT3G 27R (60) ★', 'CPT4G 27R']);
  await page.click('#clr .clMenu [data-v="CPT3G 27R"]');
  await page.click('#clr .clReq');
  await waitFor('the squawk from Aurora', async () => (await page.$('#clr .clSqIn')) !== null);
  assert.equal(await page.inputValue('#clr .clSqIn'), '4521');
  // The strip as the save leaves it, taken in the save's own redraw: the next
  // feed event brings Aurora's level back into the CFL cell, and on a busy
  // machine it may come before the test reads the strip.
  await page.evaluate(() => {
    const render = Board.render;
    Board.render = function () {
      const s = Store.cur().strips.find((x) => x.cs === 'EZY1');
      if (!window.__saved && !document.getElementById('clr').open) window.__saved = [s.pWp, s.pAlt, s.bay, s.cfl];
      return render.apply(this, arguments);
    };
  });
  await page.click('#clr .clFin');
  await waitFor('the dialog to close', () => page.evaluate(() => !document.getElementById('clr').open));
  assert.equal(await page.textContent('#toast'), 'SID/CFL will be sent to Aurora once you assume EZY1');
  assert.deepEqual(commands(peer), ['#TRSQK;EZY1', '#LBSQK;EZY1;4521']);
  assert.deepEqual(await page.evaluate(() => window.__saved), ['CPT3G 27R', '6A', 'pending', '6A']);

  peer.update('EZY1', { asm: 'EGLL_TWR' });
  await waitFor('the held labels', () => commands(peer).length === 4);
  const polls = () => peer.sent('#TR').length, seen = polls();
  await waitFor('two more polls', () => polls() >= seen + 2); // nothing repeats
  // The two held labels go out side by side: either may reach Aurora first.
  assert.deepEqual(commands(peer).slice(2).sort(), ['#LBALT;EZY1;6A', '#LBWP;EZY1;CPT3G 27R']);
  assert.deepEqual(errors, []);
});

test('live: a refused and an unanswered label write save nothing; an arrival\'s route menu asks Aurora', { skip }, async (t) => {
  const { page, peer, errors } = await liveBoard(t, (peer) => {
    peer.add('VIR3', { route: 'DVR UL9', asm: 'EGLL_TWR', alt: '0' });
    peer.add('DLH4', { kind: 'arr', route: 'LAM UL9 BIG OCK', asm: 'EGLL_TWR', onGround: false, alt: '9000' });
    peer.answers.set('#TRPATHA', (f) => '#TRPATHL;' + f[1] + ';ABBOT:1210;LOGAN;LAM');
  });
  peer.answers.set('#LBWP', () => '@ERR Label refused');
  await openFor(page, 'VIR3');
  await page.fill('#clr [data-f="sid"]', 'mid3g 27r');
  await page.fill('#clr [data-f="rem"]', 'hello');
  await page.keyboard.press('Enter');
  await page.click('#clr .clOk');
  await waitFor('the refusal', async () => (await clMsg(page)).endsWith(' - nothing saved'));
  assert.match(await clMsg(page), /^Aurora: .+ - nothing saved$/);
  assert.deepEqual([await page.inputValue('#clr [data-f="sid"]'), await page.inputValue('#clr [data-f="rem"]')], ['mid3g 27r', 'hello']);
  let v = await rec(page, 'VIR3');
  assert.deepEqual([v.sid, v.rem || '', v.bay], ['', '', 'pending']);

  peer.answers.set('#LBWP', () => null);
  peer.lines.length = 0;
  await page.click('#clr .clOk');
  await waitFor('no answer', async () => (await clMsg(page)).endsWith(' - nothing saved'), 10000);
  assert.equal(commands(peer).filter((l) => l.startsWith('#LBWP')).length, 1, 'one attempt');
  v = await rec(page, 'VIR3');
  assert.deepEqual([v.sid, v.bay], ['', 'pending']);
  await page.click('#clr .clX');

  // An arrival: the route's fixes at once, then Aurora's.
  await openFor(page, 'DLH4');
  await page.click('#clr [data-f="sid"]');
  await waitFor("Aurora's fixes", async () => (await menuRows(page)).join() === 'ABBOT,LOGAN,LAM');
  await page.click('#clr .clMenu [data-v="LOGAN"]');
  assert.equal(await page.inputValue('#clr [data-f="sid"]'), 'LOGAN');
  assert.deepEqual(errors, []);
});
