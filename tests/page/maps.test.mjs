// Clearance limits and airport maps against the real program, which serves the
// built-in maps: the compass, the typed limit, the map window and the stand
// map, the box editor, and the loading rules of map files and pictures (the
// answers of /maps/ changed with request routing). No Aurora is needed: the
// program is pointed at a port where nothing listens, so the board keeps the
// strips a test puts on it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { freePort, openBrowser, skipReason, startHalyard, track, waitFor } from './support.mjs';

const skip = skipReason() || false;

const KEYS = ['EGGD_ALL', 'EGKK_ALL', 'EGLL_27L', 'EGLL_27R', 'EGLL_ALL', 'EGLL_STANDS', 'EGNX_ALL', 'EGSS_04', 'EGSS_22'];
const NAMES = {
  EGGD_ALL: ['GX', 'G2', 'G3', 'FX', 'Z1', 'DX', 'HX', 'Z2', 'H1', 'JX', 'BX', 'Z4', 'AX'],
  EGKK_ALL: ['A1', 'JACKA', 'MARLO', 'B1', 'ER', 'FR', 'G1'],
  EGLL_27L: ['BQ1', 'NEVIS'], EGLL_27R: ['A5', 'PLUTO'], EGLL_ALL: ['A1', 'A10E'], EGLL_STANDS: ['501', '548R'],
  EGNX_ALL: ['A1', 'A10'], EGSS_04: ['G3', 'W3'], EGSS_22: ['S1', 'R1'],
};

const dep = (id, cs, bay, over = {}) => ({ id, cs, kind: 'dep', bay, type: 'A320', wake: 'M', sq: '2000', fr: 'I',
  rwy: '27L', sid: '', stand: '', clx: '', rem: '', icao: 'EDDF', ...over });

// The board of the program on EGLL, with `strips` on it. `before(page)` runs
// before the page loads (request routes).
async function board(t, strips, { before, width = 1280, height = 800 } = {}) {
  const cleanup = track(t);
  const h = await startHalyard(['-airport', 'EGLL', '-aurora-port', String(await freePort()), '-poll', '2']);
  cleanup(() => h.removeHome());
  cleanup(() => h.stop());
  const b = await openBrowser({ width, height });
  cleanup(() => b.close());
  if (before) await before(b.page);
  await b.page.goto(h.url + '/board');
  await waitFor('the page', () => b.page.evaluate(() => typeof Board === 'object' && !!Store.cur()));
  await setStrips(b.page, strips);
  return { h, ...b };
}

function setStrips(page, strips) {
  return page.evaluate((list) => {
    Store.cur().strips = list;
    Store.cur().hidden = [];
    PAGE.localEdit = false;
    Board.render();
  }, strips);
}

const rec = (page, id) => page.evaluate((i) => {
  const b = Store.cur();
  const s = Store.find(i);
  return s && { clx: s.clx, stand: s.stand, bay: s.bay, last: b.strips[b.strips.length - 1] === s };
}, id);
const twoPlaces = (v) => /^\d+(\.\d{1,2})?$/.test(String(v));
const isOpen = (page, id) => page.evaluate((d) => document.getElementById(d).open, id);
const loaded = (page, key) => waitFor(key + ' to load', () => page.evaluate((k) => !!PAGE.MAP[k], key));
// Resolves once the page's timers of up to `ms`, set before the call, have run:
// a page runs timers of equal or shorter delay in the order they were set,
// however busy the machine.
const timersPast = (page, ms) => page.evaluate((m) => new Promise((r) => setTimeout(r, m)), ms);
const userPts = (page, key) => page.evaluate((k) => JSON.parse(localStorage.getItem('ivaoMapPts_' + k)), key);

// A drag on the open map's picture between two points given in % of it.
async function drag(page, [x0, y0], [x1, y1]) {
  const r = await page.evaluate(() => {
    const b = document.querySelector('#hpd .hpPic').getBoundingClientRect();
    return { left: b.left, top: b.top, width: b.width, height: b.height };
  });
  const at = (x, y) => [r.left + (r.width * x) / 100, r.top + (r.height * y) / 100];
  await page.mouse.move(...at(x0, y0));
  await page.mouse.down();
  await page.mouse.move(...at((x0 + x1) / 2, (y0 + y1) / 2));
  await page.mouse.move(...at(x1, y1));
  await page.mouse.up();
}

test('every built-in map loads its picture and its boxes, with the names the board relies on', { skip }, async (t) => {
  const { page, errors } = await board(t, []);
  await page.evaluate((keys) => keys.forEach((k) => Maps.loadMap(k)), KEYS);
  for (const key of KEYS) {
    await loaded(page, key);
    const m = await page.evaluate((k) => ({ src: PAGE.MAP[k].src, pts: PAGE.MAP[k].pts }), key);
    assert.equal(m.src, '/maps/' + key + '.svg');
    const names = m.pts.map((p) => p.n);
    for (const n of NAMES[key]) assert.ok(names.includes(n), key + ' has ' + n);
    for (const p of m.pts) {
      assert.ok(typeof p.n === 'string' && p.n, key + ': a name');
      for (const k of ['x', 'y', 'w', 'h']) {
        assert.ok(Number.isFinite(p[k]) && twoPlaces(p[k]), `${key} ${p.n}.${k} = ${p[k]}: two decimals at most`);
      }
      assert.ok(p.x >= 0 && p.y >= 0 && p.w > 0 && p.h > 0 && p.x + p.w <= 100 && p.y + p.h <= 100, `${key} ${p.n} inside the picture`);
    }
  }
  const eggd = await page.evaluate(() => PAGE.MAP.EGGD_ALL.pts.map((p) => p.n));
  assert.deepEqual(eggd, NAMES.EGGD_ALL, 'EGGD_ALL holds exactly these, in this order');
  const egkk = await page.evaluate(() => PAGE.MAP.EGKK_ALL.pts.map((p) => p.n));
  for (const n of ['B1', 'ER', 'FR', 'G1']) assert.equal(egkk.filter((x) => x === n).length, 2, 'EGKK ' + n + ' twice');
  assert.ok((await page.evaluate(() => PAGE.MAP.EGLL_STANDS.pts.length)) >= 40, 'a stands map with a good few dozen stands');

  // Each picture's shape is about that of the picture its boxes were placed on.
  const aspects = await page.evaluate((keys) => Promise.all(keys.map((k) => new Promise((r) => {
    const i = new Image();
    i.onload = () => r(i.naturalWidth / i.naturalHeight);
    i.src = '/maps/' + k + '.svg';
  }))), KEYS);
  const want = [3509 / 1116, 4553 / 1882, 557 / 715, 1254 / 858, 3629 / 2131, 1131 / 724, 7388 / 1945, 766 / 710, 764 / 747];
  aspects.forEach((a, i) => assert.ok(Math.abs(a / want[i] - 1) < 0.02, KEYS[i] + ' aspect ' + a));
  assert.deepEqual(errors, []);
});

test('loading: the board asks for its maps once; a file without a picture is no map, a picture without a file has no boxes', { skip }, async (t) => {
  const asked = [];
  const svg = '<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100"><rect width="200" height="100" fill="#fff"/></svg>';
  const pts = [{ n: 'Q1', x: 10, y: 10, w: 5, h: 5 }];
  const { page, errors } = await board(t, [dep(1, 'BAW1', 'push', { rwy: '09R' })], {
    before: (p) => p.route('**/maps/**', (route) => {
      const name = route.request().url().split('/maps/')[1];
      asked.push(name);
      const body = {
        'EGLL_NOPIC.json': JSON.stringify({ points: pts }),
        'EGLL_NOFILE.png': null, // a picture, no file
        'EGLL_BAD.json': 'not json', 'EGLL_BAD.webp': null,
        'EGLL_NOLIST.json': JSON.stringify({ points: { n: 'X' } }), 'EGLL_NOLIST.jpeg': null,
      };
      if (name in body) return route.fulfill(body[name] === null ? { contentType: 'image/svg+xml', body: svg } : { contentType: 'application/json', body: body[name] });
      return route.continue();
    }),
  });
  await loaded(page, 'EGLL_ALL');
  await page.evaluate(() => { Store.cur().depRwys = ['27R']; Board.render(); Board.render(); });
  const wanted = ['EGLL_27R', 'EGLL_09R', 'EGLL_STANDS', 'EGLL_ALL'];
  // Every load has ended once its map is there, or, for 09R, which has none,
  // once its last picture has been asked for; each file was asked for before
  // any picture, when the board was drawn.
  await waitFor('the board\'s maps', () => page.evaluate(() => ['EGLL_27R', 'EGLL_STANDS', 'EGLL_ALL'].every((k) => !!PAGE.MAP[k])));
  await waitFor('every picture of 09R', () => asked.includes('EGLL_09R.webp'));
  for (const k of wanted) assert.equal(asked.filter((n) => n === k + '.json').length, 1, k + '.json asked once');
  // The first picture that loads ends the search: the svg.
  assert.equal(asked.filter((n) => n.startsWith('EGLL_ALL.')).length, 2);
  // No map for 09R: its file and every picture are asked for, and nothing more.
  assert.deepEqual(asked.filter((n) => n.startsWith('EGLL_09R.')).map((n) => n.split('.')[1]), ['json', 'svg', 'png', 'jpg', 'jpeg', 'webp']);

  await page.evaluate(() => ['EGLL_NOPIC', 'EGLL_NOFILE', 'EGLL_BAD', 'EGLL_NOLIST'].forEach((k) => Maps.loadMap(k)));
  // The three with a picture load; the one without has been asked for its last picture.
  await waitFor('the maps to load', async () => asked.includes('EGLL_NOPIC.webp') &&
    page.evaluate(() => ['EGLL_NOFILE', 'EGLL_BAD', 'EGLL_NOLIST'].every((k) => !!PAGE.MAP[k])));
  const got = await page.evaluate(() => {
    const out = {};
    for (const k of ['EGLL_NOPIC', 'EGLL_NOFILE', 'EGLL_BAD', 'EGLL_NOLIST']) out[k] = PAGE.MAP[k] && { src: PAGE.MAP[k].src, pts: Maps.ptsFor(k) };
    return out;
  });
  assert.deepEqual(got, {
    EGLL_NOPIC: null,
    EGLL_NOFILE: { src: '/maps/EGLL_NOFILE.png', pts: [] },
    EGLL_BAD: { src: '/maps/EGLL_BAD.webp', pts: [] },
    EGLL_NOLIST: { src: '/maps/EGLL_NOLIST.jpeg', pts: [] },
  });
  assert.deepEqual(errors, []);
});

test('the map key: the ALL map once it is there, else the runway\'s; without any the typed limit opens', { skip }, async (t) => {
  // Heathrow without its ALL map: the runway maps serve.
  const { page, errors } = await board(t, [dep(1, 'BAW1', 'push'), dep(2, 'BAW2', 'push', { rwy: '' })], {
    before: (p) => p.route(/\/maps\/EGLL_ALL\./, (route) => route.fulfill({ status: 404, body: '404 page not found\n' })),
  });
  await loaded(page, 'EGLL_27L');
  await waitFor('the ALL map to be missing', () => page.evaluate(() => 'EGLL_ALL' in PAGE.MAP));
  assert.equal(await page.evaluate(() => Maps.mapKey(Store.find(1))), 'EGLL_27L');
  await page.click('[data-id="1"] .cl');
  await waitFor('the map window', () => isOpen(page, 'hpd'));
  assert.equal(await page.textContent('#hpd .dt'), 'Clearance limit - BAW1 (EGLL 27L)');
  assert.equal(await page.isVisible('#hpd .hpKb'), false);
  assert.equal(await page.textContent('#hpd .hpHelp'), 'Tap the holding point to put it in the CLX LIMIT box.');
  await page.click('#hpd .x');

  // No runway and no ALL map: one tap gives the typed limit.
  await page.click('[data-id="2"] .cl');
  await waitFor('the typed limit', () => isOpen(page, 'txd'));
  assert.equal(await isOpen(page, 'hpd'), false);
  await page.click('#txd .x');

  // With the ALL map loaded, every strip uses it.
  await page.unroute(/\/maps\/EGLL_ALL\./);
  await page.evaluate(() => { delete PAGE.MAP.EGLL_ALL; Maps.loadMap('EGLL_ALL'); });
  await loaded(page, 'EGLL_ALL');
  assert.deepEqual(await page.evaluate(() => [Maps.mapKey(Store.find(1)), Maps.mapKey(Store.find(2))]), ['EGLL_ALL', 'EGLL_ALL']);
  assert.equal(await page.evaluate(() => Maps.openHp(2)), true);
  assert.equal(await page.textContent('#hpd .dt'), 'Clearance limit - BAW2 (EGLL)');
  assert.deepEqual(errors, []);
});

test('a map file of nothing but unusable entries has no boxes: its help says so, a tap on a stand edits the field', { skip }, async (t) => {
  const junk = JSON.stringify({ points: [null, 3, 'A1', [1, 2, 3, 4], { n: 'A2', x: '1', y: 1, w: 2, h: 2 },
    { n: 'A3', x: 1, y: 1, w: 2 }, { n: 'A4', x: 1, y: 1, w: 2, h: null }, {}] });
  const { page, errors } = await board(t, [dep(1, 'BAW1', 'push')], {
    before: (p) => p.route(/\/maps\/EGLL_(ALL|STANDS)\.json$/, (route) => route.fulfill({ contentType: 'application/json', body: junk })),
  });
  await loaded(page, 'EGLL_ALL');
  await loaded(page, 'EGLL_STANDS');
  const view = () => page.evaluate(() => ({
    help: document.querySelector('#hpd .hpHelp').textContent, boxes: document.querySelectorAll('#hpd .hpBox').length,
  }));
  assert.equal(await page.evaluate(() => Maps.openHp(1)), true);
  assert.deepEqual(await view(), { help: 'No boxes yet - tap EDIT BOXES and draw one around each holding point.', boxes: 0 });
  assert.equal(await page.evaluate(() => Maps.openStandMap(1)), true);
  assert.deepEqual(await view(), { help: 'No boxes yet - tap EDIT BOXES and draw one around each stand.', boxes: 0 });
  await page.click('#hpd .x');

  // LOCAL EDIT: one tap on the stand opens the field editor, no empty map.
  await page.evaluate(() => { PAGE.localEdit = true; Board.render(); });
  await page.click('[data-id="1"] .st');
  await waitFor('the field editor', () => isOpen(page, 'fdd'));
  assert.equal(await page.textContent('#fdd .dt'), 'Stand - BAW1');
  assert.equal(await isOpen(page, 'hpd'), false);
  await page.click('#fdd .feX');

  // One usable box among them is a map to tap.
  await page.evaluate(() => Maps.mapPtsSet('EGLL_STANDS', [null, { n: '501', x: 10, y: 10, w: 5, h: 5 }, { n: 'X' }]));
  await page.click('[data-id="1"] .st');
  await waitFor('the stand map', () => isOpen(page, 'hpd'));
  assert.deepEqual(await view(), { help: 'Tap the stand to put it on the strip.', boxes: 1 });
  assert.equal(await isOpen(page, 'fdd'), false);
  assert.deepEqual(errors, []);
});

test('compass and typed limit: the strip moves on only where the limit says so', { skip }, async (t) => {
  const { page, errors } = await board(t, [
    dep(1, 'BAW1', 'cleared'), dep(2, 'BAW2', 'cleared', { clx: 'E' }), dep(3, 'BAW3', 'push', { clx: 'W' }),
    dep(4, 'BAW4', 'push'), dep(5, 'BAW5', 'hold'), { id: 6, cs: 'VIR6', kind: 'arr', bay: 'seq', clx: '' },
  ]);
  // One tap on a cleared strip: the compass after the double-tap time; N moves it to the bottom of push.
  await page.click('[data-id="1"] .cl');
  await waitFor('the compass', () => isOpen(page, 'cxd'));
  assert.equal(await page.textContent('#cxd .dt'), 'Clearance limit - BAW1');
  assert.deepEqual(await page.$$eval('#cxd .cxB.on', (b) => b.length), 0);
  await page.click('#cxd [data-v="N"]');
  assert.deepEqual(await rec(page, 1), { clx: 'N', stand: '', bay: 'push', last: true });
  assert.equal(await isOpen(page, 'cxd'), false);

  // CLR on a cleared strip: no limit, no move; the lit button is its limit.
  await page.evaluate(() => Maps.openCx(2));
  assert.deepEqual(await page.$$eval('#cxd .cxB.on', (b) => b.map((x) => x.textContent)), ['E']);
  await page.click('#cxd .cxClr');
  assert.deepEqual(await rec(page, 2), { clx: '', stand: '', bay: 'cleared', last: false });
  // ✕ changes nothing.
  await page.evaluate(() => Maps.openCx(2));
  await page.click('#cxd .x');
  assert.deepEqual(await rec(page, 2), { clx: '', stand: '', bay: 'cleared', last: false });

  // Two taps on a pushing strip: the typed limit, its text selected; the first key replaces it.
  await page.dblclick('[data-id="3"] .cl');
  await waitFor('the typed limit', () => isOpen(page, 'txd'));
  await timersPast(page, 400); // the single tap's, had there been one
  assert.equal(await isOpen(page, 'hpd'), false, 'the double tap opened no map');
  assert.equal(await page.textContent('#txd .dt'), 'Clearance limit - BAW3');
  assert.equal(await page.inputValue('#txd .txIn'), 'W');
  await page.click('#txd [data-k="N"]');
  assert.equal(await page.inputValue('#txd .txIn'), 'N');
  await page.click('#txd .ok');
  assert.deepEqual(await rec(page, 3), { clx: 'N', stand: '', bay: 'push', last: false }, 'a compass letter does not move it');

  // a1 typed: A1, to the bottom of taxi. Backspace, CLEAR and the length limit on the way.
  await page.evaluate(() => Maps.openTx(3));
  await page.click('#txd [data-k="⌫"]');
  assert.equal(await page.inputValue('#txd .txIn'), '', 'a first backspace removes a character, it does not replace');
  for (const k of 'QWERTYUIOPASD') await page.click(`#txd [data-k="${k}"]`);
  assert.equal(await page.inputValue('#txd .txIn'), 'QWERTYUIOPAS', 'twelve characters at most');
  await page.click('#txd .txClr');
  assert.equal(await page.inputValue('#txd .txIn'), '');
  assert.equal(await isOpen(page, 'txd'), true, 'CLEAR keeps the dialog open');
  await page.keyboard.type(' a1 ');
  await page.keyboard.press('Enter');
  assert.deepEqual(await rec(page, 3), { clx: 'A1', stand: '', bay: 'taxi', last: true });

  // An arrival's box: the typed limit at once; a strip holding short: nothing.
  await page.click('[data-id="6"] .cl');
  assert.equal(await isOpen(page, 'txd'), true);
  await page.click('#txd [data-k="SPACE"]');
  await page.click('#txd [data-k="-"]');
  assert.equal(await page.inputValue('#txd .txIn'), ' -');
  await page.click('#txd .x');
  assert.equal(await page.evaluate(() => Store.find(6).clx), '');
  await page.evaluate(() => Maps.tapClx(Store.find(5)));
  await timersPast(page, 400);
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('dialog[open]')].map((d) => d.id)), []);
  assert.deepEqual(errors, []);
});

test('map window: a box picks the limit or the stand; zoom; KEYBOARD opens the stand editor', { skip }, async (t) => {
  const { page, errors } = await board(t, [dep(1, 'BAW1', 'push'), dep(2, 'BAW2', 'taxi', { clx: 'A1' }), dep(3, 'BAW3', 'pending', { stand: '548R' })]);
  await loaded(page, 'EGLL_ALL');
  await loaded(page, 'EGLL_STANDS');
  await page.click('[data-id="1"] .cl');
  await waitFor('the map window', () => isOpen(page, 'hpd'));
  assert.equal(await page.textContent('#hpd .hpEdit'), 'EDIT BOXES');
  // Names show on the lit box and under the pointer only.
  assert.equal(await page.$$eval('#hpd .hpBox.lit', (b) => b.length), 0);
  const a10 = page.locator('#hpd .hpBox', { hasText: 'A10E' });
  assert.equal(await a10.locator('.hpLbl').isVisible(), false);
  await a10.hover();
  assert.equal(await a10.locator('.hpLbl').isVisible(), true);
  await a10.click();
  assert.equal(await isOpen(page, 'hpd'), false);
  assert.deepEqual(await rec(page, 1), { clx: 'A10E', stand: '', bay: 'taxi', last: true });

  // A taxiing strip keeps its bay; its limit is lit; CLEAR empties it.
  await page.evaluate(() => Maps.openHp(2));
  assert.deepEqual(await page.$$eval('#hpd .hpBox.lit', (b) => b.map((x) => x.textContent)), ['A1']);
  // Zoom: 100 at every opening, steps of 50 from 50 to 400.
  const width = () => page.evaluate(() => document.querySelector('#hpd .hpPic').getBoundingClientRect().width);
  const w100 = await width();
  for (let i = 0; i < 3; i++) await page.click('#hpd .hpOut');
  assert.equal(await page.textContent('#hpd .hpPct'), '50%');
  assert.ok(Math.abs((await width()) - w100 / 2) < 2);
  for (let i = 0; i < 8; i++) await page.click('#hpd .hpIn');
  assert.equal(await page.textContent('#hpd .hpPct'), '400%');
  assert.ok(Math.abs((await width()) - w100 * 4) < 4);
  await page.click('#hpd .hpClr');
  assert.deepEqual(await rec(page, 2), { clx: '', stand: '', bay: 'taxi', last: false });
  await page.evaluate(() => Maps.openHp(2));
  assert.equal(await page.textContent('#hpd .hpPct'), '100%');
  await page.click('#hpd .x');

  // The stand map: title, KEYBOARD, the stand lit; a tap sets the stand.
  assert.equal(await page.evaluate(() => Maps.openStandMap(3)), true);
  assert.equal(await page.textContent('#hpd .dt'), 'Stand - BAW3 (EGLL)');
  assert.equal(await page.textContent('#hpd .hpHelp'), 'Tap the stand to put it on the strip.');
  assert.deepEqual(await page.$$eval('#hpd .hpBox.lit', (b) => b.map((x) => x.textContent)), ['548R']);
  await page.locator('#hpd .hpBox', { hasText: /^501$/ }).click();
  assert.deepEqual(await rec(page, 3), { clx: '', stand: '501', bay: 'pending', last: false });
  await page.evaluate(() => {
    window.opened = [];
    Edit.openField = (id, key) => { window.opened.push([id, key, document.getElementById('hpd').open]); };
    Maps.openStandMap(3);
  });
  assert.equal(await page.isVisible('#hpd .hpKb'), true);
  await page.click('#hpd .hpKb');
  assert.deepEqual(await page.evaluate(() => window.opened), [[3, 'stand', false]]);
  assert.deepEqual(errors, []);
});

test('box editor: draw and name, slips dropped, delete down to none, export that loads back', { skip }, async (t) => {
  const { page, errors } = await board(t, [dep(1, 'BAW1', 'push', { clx: 'X1' })]);
  await loaded(page, 'EGLL_ALL');
  const builtIn = await page.evaluate(() => PAGE.MAP.EGLL_ALL.pts.length);
  await page.evaluate(() => Maps.openHp(1));
  await page.click('#hpd .hpEdit');
  assert.equal(await page.textContent('#hpd .hpEdit'), 'DONE EDITING');
  assert.equal(await page.textContent('#hpd .hpHelp'), 'Drag on the map to draw a box, then name it. Tap a box to delete it.');

  // Too flat a rectangle (0.3 % high) asks for no name.
  await drag(page, [40, 30], [45, 30.3]);
  assert.equal(await page.isVisible('#hpd .hpName'), false);
  assert.equal(await userPts(page, 'EGLL_ALL'), null);

  // A box is named, appended to the built-in ones and stored; a blank name does nothing.
  await drag(page, [40, 30], [46.5, 34]);
  assert.equal(await page.isVisible('#hpd .hpName'), true);
  assert.equal(await page.getAttribute('#hpd .hpNameIn', 'placeholder'), 'Holding point name');
  assert.equal(await page.evaluate(() => document.activeElement.className), 'hpNameIn');
  await page.keyboard.type('   ');
  await page.click('#hpd .hpName .ok');
  assert.equal(await page.isVisible('#hpd .hpName'), true);
  await page.fill('#hpd .hpNameIn', ' x1 ');
  await page.keyboard.press('Enter');
  assert.equal(await page.isVisible('#hpd .hpName'), false);
  let mine = await userPts(page, 'EGLL_ALL');
  assert.equal(mine.length, builtIn + 1);
  const box = mine[mine.length - 1];
  assert.equal(box.n, 'X1');
  for (const k of ['x', 'y', 'w', 'h']) assert.ok(twoPlaces(box[k]), k + ' to two decimals: ' + box[k]);
  assert.ok(Math.abs(box.x - 40) < 0.3 && Math.abs(box.y - 30) < 0.3 && Math.abs(box.w - 6.5) < 0.3 && Math.abs(box.h - 4) < 0.3, JSON.stringify(box));
  // Two boxes of one name are both lit.
  await page.evaluate(() => { Maps.mapPtsSet('EGLL_ALL', Maps.ptsFor('EGLL_ALL').concat([{ n: 'X1', x: 1, y: 1, w: 3, h: 3 }])); Maps.hpDraw(); });
  assert.equal(await page.$$eval('#hpd .hpBox.lit', (b) => b.length), 2);

  // Export: the map file format, one space per level.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#hpd .hpExp')]);
  assert.equal(download.suggestedFilename(), 'EGLL_ALL.json');
  const text = fs.readFileSync(await download.path(), 'utf8');
  mine = await userPts(page, 'EGLL_ALL');
  assert.equal(text, JSON.stringify({ points: mine }, null, 1));
  // ...which the program's maps load as they are.
  await page.route(/\/maps\/EGLL_TEST\./, (route) => (route.request().url().endsWith('.json')
    ? route.fulfill({ contentType: 'application/json', body: text }) : route.continue()));
  await page.route(/\/maps\/EGLL_TEST\.svg$/, (route) => route.fulfill({ contentType: 'image/svg+xml', body: '<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"/>' }));
  await page.evaluate(() => Maps.loadMap('EGLL_TEST'));
  await loaded(page, 'EGLL_TEST');
  assert.deepEqual(await page.evaluate(() => PAGE.MAP.EGLL_TEST.pts), mine);

  // Delete every box (the confirmation answered yes): an empty list is stored and the built-in boxes stay away.
  await page.evaluate(() => { Maps.mapPtsSet('EGLL_ALL', Maps.ptsFor('EGLL_ALL').slice(-2)); Maps.hpDraw(); });
  const asked = [];
  page.on('dialog', (d) => { asked.push(d.message()); d.accept(); });
  await page.click('#hpd .hpBox >> nth=0');
  await page.click('#hpd .hpBox >> nth=0');
  assert.deepEqual(asked, ['Delete box X1?', 'Delete box X1?']);
  assert.deepEqual(await userPts(page, 'EGLL_ALL'), []);
  assert.equal(await page.$$eval('#hpd .hpBox', (b) => b.length), 0);
  await page.click('#hpd .hpEdit');
  assert.equal(await page.textContent('#hpd .hpHelp'), 'No boxes yet - tap EDIT BOXES and draw one around each holding point.');
  await page.reload();
  await waitFor('the page', () => page.evaluate(() => typeof Board === 'object' && !!Store.cur()));
  await loaded(page, 'EGLL_ALL');
  assert.deepEqual(await page.evaluate(() => Maps.ptsFor('EGLL_ALL')), []);
  // Unreadable user boxes count as none: the file's boxes are back.
  await page.evaluate(() => localStorage.setItem('ivaoMapPts_EGLL_ALL', '{"n":1'));
  assert.equal(await page.evaluate(() => Maps.ptsFor('EGLL_ALL').length), builtIn);
  assert.deepEqual(errors, []);
});
