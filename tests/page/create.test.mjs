// Strips made by hand and recalled: buildStrip and the merge of Aurora's data
// (in Node), the Add aircraft dialog, the Create strip form and the linking of
// a hand-made strip against the real program on a scripted Aurora, and the
// Recall dialog on the sample board.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { loadPage, memoryStorage, root } from './load.mjs';
import { openBoard, openSample, skipReason, waitFor, CHROMIUM } from './support.mjs';

const sampleSkip = fs.existsSync(CHROMIUM) ? false : 'no Chromium';
const skip = skipReason() || false;
const plain = (x) => JSON.parse(JSON.stringify(x));
const pick = (o, keys) => Object.fromEntries(keys.map((k) => [k, o[k]]));

test('buildStrip: kind, bay, defaults, and only an octal assigned squawk', () => {
  const p = loadPage({ storage: memoryStorage() });
  const keys = ['kind', 'sub', 'bay', 'cs', 'fr', 'sid', 'assr', 'man'];
  const build = (f) => pick(plain(p.Create.buildStrip(f)), keys);
  const base = { man: true, fr: 'I', sid: '', assr: '' };
  const egll = [
    [{ kind: 'DEP', cs: ' baw1 ', sid: 'bpk6g', assr: '4517' }, { kind: 'dep', sub: '', bay: 'pending', cs: 'BAW1', sid: 'BPK6G', assr: '4517' }],
    [{ kind: 'ARR', cs: 'A1', sid: 'X', fr: 'v' }, { kind: 'arr', sub: '', bay: 'seq', cs: 'A1', fr: 'V' }],
    [{ kind: 'TR', cs: 'T1', assr: '4519' }, { kind: 'dep', sub: 'tr', bay: 'pending', cs: 'T1' }],
    [{ kind: 'CI', cs: 'C1', assr: '452' }, { kind: 'dep', sub: 'ci', bay: 'pending', cs: 'C1' }],
    [{ cs: 'N1' }, { kind: 'dep', sub: '', bay: 'pending', cs: 'N1' }],
  ];
  for (const [f, want] of egll) assert.deepEqual(build(f), { ...base, ...want }, JSON.stringify(f));

  // EGNX has a "local" bay and no "seq".
  p.Profiles.addProfiles(JSON.parse(fs.readFileSync(path.join(root, 'web/profiles.json'), 'utf8')));
  p.Profiles.applyProfile('EGNX');
  assert.deepEqual([{ kind: 'CI' }, { kind: 'TR' }, { kind: 'ARR' }, { kind: 'DEP' }].map((f) => build({ ...f, cs: 'X1' }).bay),
    ['local', 'local', 'pendarr', 'pending']);

  const a = p.Create.buildStrip({ cs: 'P1' }, true), b = p.Create.buildStrip({ cs: 'P2' });
  assert.equal(a.id, -1, 'a preview has no id');
  assert.ok(b.id > 0);
  assert.equal(p.Create.unlinked(b), true);
});

test('mergeAc and the feed take Aurora\'s data into a hand-made strip', async () => {
  const p = loadPage({ storage: memoryStorage() });
  const s = { id: 1, cs: 'M1', kind: 'dep', man: true, stand: '12', type: 'C172', cfl: '5A', sid: 'VRP1', sq: '7000' };
  p.Create.mergeAc(s, { type: 'A320', wake: '', stand: '99', sq: '2000', assr: '', asm: 'EGLL_TWR', cfl: '', wp: 'CPT3G', icao: 'EDDF' });
  assert.deepEqual(pick(s, ['type', 'stand', 'sq', 'aSq', 'assr', 'aAssr', 'asm', 'nxt', 'cfl', 'sid', 'aWp', 'icao']), {
    type: 'A320', stand: '12', sq: '2000', aSq: '2000', assr: undefined, aAssr: '', asm: 'EGLL_TWR', nxt: '', cfl: '5A',
    sid: 'CPT3G', aWp: 'CPT3G', icao: 'EDDF',
  });

  // A code set on the page holds while Aurora still shows the pair it had, as on feed strips.
  const q = { id: 3, cs: 'M3', kind: 'dep', man: true, lnk: true, assr: '4521', sqP: { v: '4521', ok: ['4000|2000'] } };
  p.Create.mergeAc(q, { assr: '4000', sq: '2000' });
  assert.deepEqual([q.assr, !!q.sqP], ['4521', true]);
  p.Create.mergeAc(q, { assr: '4521', sq: '2000' });
  assert.deepEqual([q.assr, !!q.sqP], ['4521', false]);
  p.Create.mergeAc(q, { assr: '4000', sq: '2000' });
  assert.equal(q.assr, '4000', 'then Aurora decides again');

  // In the feed: linked, assumed once, the destination only from a feed strip of its own kind.
  const sent = [];
  p.Net.api = (op, cs) => { sent.push(op + ' ' + cs); return Promise.resolve({ ok: false }); };
  p.LIVE.on = true; p.LIVE.conn = true;
  const m = { id: 2, cs: 'M2', kind: 'dep', man: true, icao: 'LFPG' };
  const x = { cs: 'M2', kind: 'arr', icao: 'EGLL', asm: '', type: 'B738' };
  p.Create.feedManual(m, x, p.Store.cur());
  p.Create.feedManual(m, x, p.Store.cur());
  await new Promise((r) => setTimeout(r, 0)); // the commands go one after the other
  assert.deepEqual([m.lnk, m.icao, m.type, m.asmTry], [true, 'LFPG', 'B738', true]);
  assert.deepEqual(sent, ['assume M2']);
});

// ---- the real program --------------------------------------------------------------------------

async function liveBoard(t, peerSetup) {
  const s = await openBoard(t, { peerSetup, width: 1280, height: 800 });
  s.page.setDefaultTimeout(8000);
  await s.page.goto(s.h.url + '/board');
  await waitFor('the live strips', () => s.page.evaluate(() => LIVE.on && LIVE.conn && Store.cur().strips.length > 0));
  return s;
}
const rec = (page, cs) => page.evaluate((c) => JSON.parse(JSON.stringify(Store.cur().strips.find((s) => s.cs === c) || null)), cs);
const rows = (page) => page.$$eval('#nbd .nbList > *', (els) => els.map((e) => [e.innerText.replace(/\s+/g, ' ').trim(), e.className]));
const formVal = (page, f) => page.inputValue(`#nbd [data-f="${f}"]`);

test('Add aircraft: the list, search, ON BOARD, picking, the typed callsign', { skip }, async (t) => {
  const { page, errors } = await liveBoard(t, (peer) => {
    peer.add('BAW11', { spd: 12.4 });
    peer.add('EZY33', { other: 'LEBL', cfl: '6000', assr: '4521', stand: '512' });
    peer.add('BAW22', { kind: 'arr', other: 'EGKK', onGround: false, alt: '3200', spd: 180 });
    peer.add('DLH44', { from: 'EDDF', to: 'LFPG', onGround: false, alt: '', spd: 300, wake: '', fr: '' });
  });
  // EZY33 and BAW22 were deleted from the board: they can be added again.
  await waitFor('three feed strips', () => page.evaluate(() => Store.cur().strips.length === 3));
  await page.evaluate(() => {
    const b = Store.cur();
    b.hidden = b.strips.filter((s) => s.cs !== 'BAW11');
    b.strips = b.strips.filter((s) => s.cs === 'BAW11');
    Board.render();
  });
  await page.click('#create');
  await waitFor('the list', async () => (await page.textContent('#nbd .nbMsg')).includes('Pick one'));
  assert.equal(await page.textContent('#nbd .nbMsg'), '4 aircraft within 30 NM of EGLL. Pick one to see its strip.');
  assert.equal(await page.isDisabled('#nbd .nbOk'), true);
  const all = await rows(page);
  assert.equal(all.length, 4);
  const baw11 = all.find((r) => r[0].startsWith('BAW11'));
  assert.match(baw11[0], /^BAW11 A320 EGLL → EDDF \d+(\.\d)? NM On ground · 12 kt · ON BOARD$/);
  assert.match(baw11[1], /\bon\b/);
  assert.match(all.find((r) => r[0].startsWith('BAW22'))[0], /Alt 3200 ft · 180 kt$/);
  assert.match(all.find((r) => r[0].startsWith('DLH44'))[0], /^DLH44 A320 EDDF → LFPG .* Airborne · 300 kt$/);

  // An aircraft on the board cannot be picked.
  await page.click('#nbd .nbRow[data-cs="BAW11"]', { force: true });
  assert.equal(await page.isDisabled('#nbd .nbOk'), true);
  assert.equal(await page.$('#nbd .nbRow.pk'), null);

  // Search: only BAW; then a departure, an arrival and a transit picked.
  await page.fill('#nbd .nbQ', 'baw');
  assert.deepEqual((await rows(page)).map((r) => r[0]).slice(-1), ['BAW Not listed - add by callsign']);
  assert.deepEqual((await rows(page)).map((r) => r[0].slice(0, 5)), ['BAW11', 'BAW22', 'BAW N']);
  await page.fill('#nbd .nbQ', '');
  const picked = [];
  for (const cs of ['EZY33', 'BAW22', 'DLH44']) {
    await page.click(`#nbd .nbRow[data-cs="${cs}"]`);
    picked.push(await Promise.all(['kind', 'cs', 'icao', 'wake', 'fr', 'cfl', 'assr', 'stand', 'rwy'].map((f) => formVal(page, f))));
  }
  assert.deepEqual(picked, [
    ['DEP', 'EZY33', 'LEBL', 'M', 'I', '6000', '4521', '512', ''],
    ['ARR', 'BAW22', 'EGKK', 'M', 'I', '', '', '', ''],
    ['TR', 'DLH44', 'LFPG', 'M', 'I', '', '', '', ''],
  ]);
  assert.equal(await page.textContent('#nbd .nbPrev .strip .cs'), 'DLH44');
  assert.equal(await page.isDisabled('#nbd .nbOk'), false);

  // A callsign nobody lists is offered as typed, and made a transit.
  await page.fill('#nbd .nbQ', 'baw999x');
  const typed = await rows(page);
  assert.deepEqual(typed, [['BAW999X Not listed - add by callsign', 'nbRow typed']]);
  await page.click('#nbd .nbRow.typed');
  assert.deepEqual([await formVal(page, 'kind'), await formVal(page, 'cs'), await formVal(page, 'icao')], ['TR', 'BAW999X', '']);
  await page.fill('#nbd .nbQ', 'ZZ');
  assert.deepEqual(await rows(page), [['ZZ Not listed - add by callsign', 'nbRow typed']]);
  await page.fill('#nbd .nbQ', 'Q');
  assert.deepEqual(await rows(page), [['No aircraft to show.', 'nbNone']]);
  await page.click('#nbd .nbOk');
  assert.equal(await page.evaluate(() => document.getElementById('nbd').open), false);
  const s = await rec(page, 'BAW999X');
  assert.deepEqual(pick(s, ['kind', 'sub', 'bay', 'man']), { kind: 'dep', sub: 'tr', bay: 'pending', man: true });
  // Aurora does not know it: it stays unlinked, and drawn green-edged at the bottom of its bay.
  await waitFor('the link attempt', async () => (await rec(page, 'BAW999X')).linkT > 0);
  assert.equal((await rec(page, 'BAW999X')).lnk, undefined);
  assert.ok(await page.evaluate(() => {
    const z = document.querySelectorAll('[data-zone="pending"] .strip');
    return z[z.length - 1].classList.contains('tr');
  }));

  // Without the program's answer the dialog says so and leaves the blank strip.
  await page.route('**/api/nearby', (r) => r.fulfill({ status: 200, contentType: 'application/json', body: '{"ok":false,"error":"Aurora not connected"}' }));
  await page.click('#create');
  await waitFor('the error', async () => (await page.textContent('#nbd .nbMsg')) === 'Aurora not connected. Use a blank strip instead.');
  await page.route('**/api/nearby', (r) => r.abort());
  await page.click('#nbd .nbRef');
  await waitFor('the failure', async () => (await page.textContent('#nbd .nbMsg')) === 'Could not reach the program.');
  assert.deepEqual(await rows(page), [['No aircraft to show.', 'nbNone']]);
  await page.click('#nbd .nbBlank');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('nbd').open, document.getElementById('dlg').open]), [false, true]);
  assert.deepEqual(errors, []);
});

// Resolves once the page has taken n feed events more than it had at the call;
// every event passes through Shell.connWarn.
async function feedsPast(page, n) {
  const from = await page.evaluate(() => {
    if (window.feedsSeen === undefined) {
      window.feedsSeen = 0;
      const warn = Shell.connWarn;
      Shell.connWarn = (f) => { window.feedsSeen++; return warn(f); };
    }
    return window.feedsSeen;
  });
  await waitFor(n + ' more feed events', () => page.evaluate((m) => window.feedsSeen >= m, from + n));
}

test('Create strip form, then linking: typed values written once, feed linking assumes once', { skip }, async (t) => {
  const { page, peer, errors } = await liveBoard(t, (peer) => { peer.add('BAW11', { asm: 'EGLL_TWR' }); });
  // BAW11 gets its automatic SID and climb: not the subject here.
  const commands = () => peer.sent('#TRAS', '#LBALT', '#LBSQK', '#LBWP', '#TRSQK').filter((l) => !l.includes(';BAW11'));

  await page.evaluate(() => Create.openBlankCreate());
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('data-f')), 'cs');
  assert.deepEqual([await page.inputValue('#dlg [data-f="wake"]'), await page.inputValue('#dlg [data-f="fr"]'),
    await page.getAttribute('#dlg [data-f="cfl"]', 'placeholder')], ['M', 'I', 'e.g. 5A, LND']);
  await page.fill('#dlg [data-f="cs"]', '   ');
  await page.click('#dlg .dOk');
  assert.equal(await page.textContent('#toast'), 'Enter a callsign');
  assert.equal(await page.evaluate(() => document.getElementById('dlg').open), true);
  await page.selectOption('#dlg [data-f="kind"]', 'TR');
  await page.fill('#dlg [data-f="cs"]', 'trn1');
  await page.fill('#dlg [data-f="cfl"]', '5a');
  await page.fill('#dlg [data-f="assr"]', '45x1');
  assert.equal(await page.inputValue('#dlg [data-f="assr"]'), '451', 'the assigned squawk takes digits only');
  const looked = page.waitForResponse('**/api/ac?cs=TRN1');
  await page.press('#dlg [data-f="cfl"]', 'Enter');
  assert.equal(await page.evaluate(() => document.getElementById('dlg').open), false);
  await looked;
  let s = await rec(page, 'TRN1');
  assert.deepEqual(pick(s, ['sub', 'cfl', 'assr', 'lnk']), { sub: 'tr', cfl: '5A', assr: '', lnk: undefined });

  // Aurora learns of it (passing by: not in the feed); the loop links it and
  // writes the assume and the typed level, once.
  peer.add('TRN1', { from: 'EGKK', to: 'LFPG', type: 'B738', onGround: false, alt: '4000', spd: 200 });
  await page.evaluate(() => { Store.cur().strips.find((x) => x.cs === 'TRN1').linkT = 1; Create.manualLoop(); });
  await waitFor('the typed values written', () => commands().length === 2);
  assert.deepEqual(commands(), ['#TRAS;TRN1', '#LBALT;TRN1;5A']);
  await waitFor('linked', async () => (await rec(page, 'TRN1')).lnk === true);
  s = await rec(page, 'TRN1');
  assert.deepEqual(pick(s, ['type', 'icao', 'asm', 'cfl']), { type: 'B738', icao: 'LFPG', asm: 'EGLL_TWR', cfl: '5A' });
  // Later loops only refresh it from Aurora.
  peer.update('TRN1', { type: 'B739' });
  for (let i = 0; i < 2; i++) {
    await page.evaluate(() => { Store.cur().strips.find((x) => x.cs === 'TRN1').linkT = 1; Create.manualLoop(); });
    await waitFor('the refresh', async () => (await rec(page, 'TRN1')).type === 'B739');
  }
  await feedsPast(page, 1); // a write of the loop's would be out by then
  assert.deepEqual(commands(), ['#TRAS;TRN1', '#LBALT;TRN1;5A']);

  // A second strip of a callsign on the board is refused; the form stays.
  await page.evaluate(() => Create.openBlankCreate());
  await page.fill('#dlg [data-f="cs"]', 'trn1');
  await page.click('#dlg .dOk');
  assert.equal(await page.textContent('#toast'), 'TRN1 is already on the board');
  assert.equal(await page.evaluate(() => document.getElementById('dlg').open), true);
  assert.equal(await page.evaluate(() => Store.cur().strips.filter((x) => x.cs === 'TRN1').length), 1);

  // A hand-made departure the feed finds before any look-up does: linked by the
  // feed, assumed once, its typed level written once, never a second strip.
  await page.fill('#dlg [data-f="cs"]', 'MAN2');
  await page.fill('#dlg [data-f="cfl"]', '6a');
  const looked2 = page.waitForResponse('**/api/ac?cs=MAN2');
  await page.click('#dlg .dOk');
  await looked2;
  peer.add('MAN2', { asm: '' });
  peer.answers.set('#TRAS', (f) => '#TRAS;' + f[1]); // Aurora takes it, but the feed still shows nobody
  await waitFor('the feed link', async () => (await rec(page, 'MAN2'))?.lnk === true);
  await feedsPast(page, 2);
  assert.deepEqual(commands().filter((l) => l.startsWith('#TRAS')), ['#TRAS;TRN1', '#TRAS;MAN2']);
  assert.deepEqual(commands().filter((l) => l.includes(';MAN2')), ['#TRAS;MAN2', '#LBALT;MAN2;6A']);
  assert.equal(await page.evaluate(() => Store.cur().strips.filter((x) => x.cs === 'MAN2').length), 1);
  assert.deepEqual(errors, []);
});

// ---- the Recall dialog ------------------------------------------------------------------------------

test('Recall: chips, keys, the ambiguous and the exact callsign, the bay it goes to', { skip: sampleSkip }, async (t) => {
  const { page, errors } = await openSample(t, { width: 1280, height: 800 });
  await page.evaluate(() => {
    const b = Store.cur();
    b.strips = [{ id: 1, cs: 'EZY1', kind: 'dep', bay: 'taxi' }];
    b.hidden = ['BAW1', 'BAW2', 'BAW12'].map((cs, i) => ({ id: 10 + i, cs, kind: 'dep', bay: 'airborne', airAt: 5 }))
      .concat([{ id: 20, cs: 'VIR9', kind: 'arr', bay: 'seq', cfl: '4000' }]);
    Board.render();
  });
  const chips = () => page.$$eval('#rcd .rcChips > *', (els) => els.map((e) => e.textContent));
  const msg = () => page.textContent('#rcd .rcMsg');
  await page.click('[data-bay="taxi"] [data-rcl]');
  assert.equal(await page.evaluate(() => document.getElementById('rcd').open), true);
  assert.deepEqual(await chips(), ['BAW1', 'BAW2', 'BAW12', 'VIR9']);

  for (const k of ['B', 'A']) await page.click(`#rcd .rcKb [data-k="${k}"]`);
  assert.deepEqual(await chips(), ['BAW1', 'BAW2', 'BAW12']);
  await page.click('#rcd .rcOk');
  assert.equal(await msg(), 'More than one match - type more of the callsign');
  for (const k of ['W', '1']) await page.click(`#rcd .rcKb [data-k="${k}"]`);
  assert.equal(await msg(), '', 'a key clears the message');
  assert.deepEqual(await chips(), ['BAW1', 'BAW12']);
  await page.click('#rcd .rcKb [data-k="BACKSPACE"]');
  assert.equal(await page.inputValue('#rcd .rcIn'), 'BAW');
  await page.click('#rcd .rcKb [data-k="ERASE"]');
  await page.keyboard.type('zz');
  assert.equal(await page.inputValue('#rcd .rcIn'), 'ZZ', 'typed text is upper-cased');
  assert.deepEqual(await chips(), ['No match']);
  await page.keyboard.press('Enter');
  assert.equal(await msg(), 'No hidden strip called ZZ');

  // BAW1 is exact although BAW12 also starts so; it goes to the bottom of the taxi bay.
  await page.fill('#rcd .rcIn', 'baw1');
  await page.click('#rcd .rcOk');
  assert.equal(await page.evaluate(() => document.getElementById('rcd').open), false);
  const after = await page.evaluate(() => {
    const b = Store.cur();
    return { strips: b.strips.map((s) => [s.cs, s.bay, !!s.keep, s.airAt === undefined]), hidden: b.hidden.map((s) => s.cs) };
  });
  assert.deepEqual(after, { strips: [['EZY1', 'taxi', false, true], ['BAW1', 'taxi', true, true]], hidden: ['BAW2', 'BAW12', 'VIR9'] });

  // A chip fills the input; an arrival recalled onto the runway lands, as a move there does.
  await page.click('[data-bay="rwy"] [data-rcl]');
  await page.click('#rcd .rcChips [data-cs="VIR9"]');
  assert.equal(await page.inputValue('#rcd .rcIn'), 'VIR9');
  await page.click('#rcd .rcOk');
  assert.deepEqual(await page.evaluate(() => { const s = Store.find(20); return [s.bay, s.cfl, s.keep]; }), ['rwy', 'LND', true]);
  await page.evaluate(() => { Store.cur().hidden = []; });
  await page.click('[data-bay="taxi"] [data-rcl]');
  assert.deepEqual(await chips(), ['No hidden strips']);
  await page.click('#rcd .rcX');
  assert.equal(await page.evaluate(() => document.getElementById('rcd').open), false);
  assert.deepEqual(errors, []);
});
