// Fast checks of the launcher page's pure parts, in Node without a browser: the
// airport search, the QR encoder's pieces against the standard's tables and
// worked examples, and the texts the page assembles.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { root } from './load.mjs';

// The scripts without a document; main.js (the start-up) is left out.
function loadLauncher() {
  const ctx = vm.createContext({ console });
  for (const f of ['base.js', 'airports.js', 'qr.js', 'setup.js', 'start.js', 'running.js', 'update.js']) {
    vm.runInContext(fs.readFileSync(path.join(root, 'web/launcher', f), 'utf8'), ctx, { filename: f });
  }
  return ctx;
}
const p = loadLauncher();
const plain = (x) => JSON.parse(JSON.stringify(x));
const codes = (rows) => plain(rows).map((r) => r.code);

test('the airport table holds 105 distinct ICAO codes in its own order', () => {
  assert.equal(p.AIRPORTS.length, 105);
  const all = plain(p.AIRPORTS).map((a) => a[0]);
  assert.equal(new Set(all).size, 105);
  for (const [code, name] of plain(p.AIRPORTS)) {
    assert.match(code, /^[A-Z]{4}$/);
    assert.ok(name.length > 0, code);
  }
  assert.deepEqual(all.slice(0, 3), ['EGAA', 'EGAB', 'EGAC']);
  assert.deepEqual(all.slice(-2), ['EIWF', 'EIWT']);
  assert.equal(p.airportName('EGHC'), "Land's End");
  assert.equal(p.airportName('EGXX'), '');
});

test('airport search matches code or name, offers unlisted codes, else nothing', () => {
  const cases = [
    ['', plain(p.AIRPORTS).map((a) => a[0])],
    ['   ', plain(p.AIRPORTS).map((a) => a[0])],
    ['EGLL', ['EGLL']],
    ['egll', ['EGLL']],
    ['london', ['EGGW', 'EGKK', 'EGLC', 'EGLL', 'EGMD', 'EGSS', 'EGWU']],
    ['  Gatwick ', ['EGKK']],
    ['EGL', ['EGLC', 'EGLF', 'EGLK', 'EGLL', 'EGLM']],
    ['ei', null], // every Irish code and any name with "ei" in it: checked below
    ['egxx', ['EGXX']],
    [' lfpg ', ['LFPG']],
    ['zzzz1', []],
    ['qq', []],
  ];
  for (const [query, want] of cases) {
    if (want) assert.deepEqual(codes(p.searchAirports(query)), want, JSON.stringify(query));
  }
  const ei = codes(p.searchAirports('ei'));
  assert.ok(ei.includes('EIDW') && ei.includes('EGTE') === false && ei.includes('EGPT') === false);
  assert.deepEqual(plain(p.searchAirports('egxx')), [{ code: 'EGXX', name: 'Use this code (no list entry)' }]);
  assert.deepEqual(plain(p.searchAirports('EGLL')), [{ code: 'EGLL', name: 'London Heathrow' }]);
});

// ---- QR code ----------------------------------------------------------------------

test('Reed-Solomon: generator polynomial and remainders of worked examples', () => {
  // The degree-10 generator in exponent form (the level M block of version 1).
  const log = (v) => p.GF_LOG[v];
  assert.deepEqual(plain(p.rsGenerator(10)).map(log), [0, 251, 67, 46, 61, 118, 70, 64, 94, 32, 45]);
  // The standard's version 1-M example, "01234567" in numeric mode.
  assert.deepEqual(plain(p.rsRemainder([16, 32, 12, 86, 97, 128, 236, 17, 236, 17, 236, 17, 236, 17, 236, 17], 10)),
    [165, 36, 212, 193, 237, 54, 199, 135, 44, 85]);
  // A block with 18 error correction codewords, as in version 4-M.
  assert.deepEqual(plain(p.rsRemainder([67, 85, 70, 134, 87, 38, 85, 194, 119, 50, 6, 18, 6, 103, 38], 18)),
    [213, 199, 11, 45, 115, 247, 241, 223, 229, 248, 154, 117, 154, 111, 86, 161, 111, 39]);
});

test('format bits of level M for the eight masks are the standard\'s', () => {
  const table = ['101010000010010', '101000100100101', '101111001111100', '101101101001011',
    '100010111111001', '100000011001110', '100111110010111', '100101010100000'];
  table.forEach((bits, mask) => assert.equal(p.qrFormatBits(mask).toString(2).padStart(15, '0'), bits, 'mask ' + mask));
});

test('version choice: the smallest of 1 to 6 that holds the bytes at level M', () => {
  const cases = [[0, 1], [14, 1], [15, 2], [26, 2], [27, 3], [42, 3], [43, 4], [62, 4], [63, 5], [84, 5], [85, 6],
    [106, 6], [107, 0], [500, 0]];
  for (const [n, v] of cases) assert.equal(p.qrVersionFor(n), v, n + ' bytes');
});

test('data codewords: byte mode header, bytes, terminator and pad codewords', () => {
  // 0100 | 00000001 | 01000001 | 0000 -> 0x40 0x14 0x10, then 0xEC 0x11 alternating.
  const a = plain(p.qrDataCodewords([0x41], 1));
  assert.equal(a.length, 16);
  assert.deepEqual(a.slice(0, 5), [0x40, 0x14, 0x10, 0xec, 0x11]);
  assert.equal(a[15], 0xec);
  // Full to the last bit: no room for the terminator, no pad.
  const full = plain(p.qrDataCodewords(new Array(106).fill(0x61), 6));
  assert.equal(full.length, 108);
  assert.equal(full[0], 0x46);
  assert.equal(full[1], 0xa6);
  assert.equal(full[107], 0x10);
  assert.deepEqual(plain(p.qrBytes('aé€')), [0x61, 0xc3, 0xa9, 0xe2, 0x82, 0xac]);
});

test('function patterns leave exactly the codeword and remainder modules free', () => {
  const totalCodewords = [0, 26, 44, 70, 100, 134, 172];
  const remainderBits = [0, 0, 7, 7, 7, 7, 7];
  for (let v = 1; v <= 6; v++) {
    const sym = p.qrBlank(v);
    assert.equal(sym.size, 17 + 4 * v);
    const free = sym.fixed.flat().filter((f) => !f).length;
    assert.equal(free, totalCodewords[v] * 8 + remainderBits[v], 'version ' + v);
    // Finder corners, the timing pattern's ends and the dark module.
    const d = sym.dark;
    const n = sym.size;
    for (const [r, c] of [[0, 0], [6, 6], [0, n - 1], [n - 1, 0], [3, 3], [8, 8 + 0], [n - 8, 8]]) {
      if (r === 8 && c === 8) continue; // format bits, set per mask
      assert.ok(d[r][c], `dark at ${r},${c} in version ${v}`);
    }
    for (const [r, c] of [[7, 7], [1, 1], [7, n - 8], [n - 8, 7], [6, 9]]) assert.ok(!d[r][c], `light at ${r},${c} in version ${v}`);
  }
});

test('mask penalty: runs, 2 x 2 blocks and the dark share, without the finder rule', () => {
  const grid = (rows) => rows.map((r) => [...r].map((ch) => ch === '#'));
  // 6 x 6 checkerboard: no run, no block, half dark.
  const checker = Array.from({ length: 6 }, (_, r) => Array.from({ length: 6 }, (_, c) => (r + c) % 2 === 0));
  assert.equal(p.qrPenalty(checker), 0);
  // All light 5 x 5: 5 row runs and 5 column runs of five (3 each), 16 blocks
  // (3 each), 50 % off half (10 steps of 5 %).
  assert.equal(p.qrPenalty(grid(['.....', '.....', '.....', '.....', '.....'])), 30 + 48 + 100);
  // One row of seven dark in an otherwise checkered 7 x 7: a run of seven
  // (3 + 2), no column runs, no blocks; dark share 28 of 49 is 57 %: one step.
  const rows = ['#######', '#.#.#.#', '.#.#.#.', '#.#.#.#', '.#.#.#.', '#.#.#.#', '.#.#.#.'];
  assert.equal(p.qrPenalty(grid(rows)), 5 + 10);
});

test('qrEncode picks the version and the lowest-penalty mask, lower number on a tie', () => {
  for (const [len, version] of [[1, 1], [14, 1], [15, 2], [42, 3], [62, 4], [84, 5], [106, 6]]) {
    const text = 'http://' + 'a'.repeat(Math.max(0, len - 7));
    const code = p.qrEncode(text.slice(0, len));
    assert.equal(code.version, version, len + ' bytes');
    assert.equal(code.size, 17 + 4 * version);
    const sym = p.qrBlank(version);
    p.qrPlaceData(sym, p.qrCodewords(p.qrDataCodewords(p.qrBytes(text.slice(0, len)), version), version));
    const scores = [0, 1, 2, 3, 4, 5, 6, 7].map((m) => p.qrPenalty(p.qrMasked(sym, m).dark));
    assert.equal(code.mask, scores.indexOf(Math.min(...scores)), 'mask of ' + len + ' bytes');
  }
  assert.equal(p.qrEncode('x'.repeat(107)), null);
});

// ---- texts the page assembles ---------------------------------------------------------

test('START checks the form in order and builds the request', () => {
  const base = { airport: 'EGKK', positions: ['GMC'], target: 'pc', mode: 'aurora', view: '' };
  assert.equal(p.startProblem({ ...base, airport: '', positions: [], target: '' }), 'Choose an airport from the list.');
  assert.equal(p.startProblem({ ...base, positions: [], target: '' }), 'Choose at least one position.');
  assert.equal(p.startProblem({ ...base, target: '' }), 'Choose THIS PC or EXTERNAL DEVICE.');
  assert.equal(p.startProblem(base), '');
  for (const [text, port] of [['', 1130], ['0', 1130], ['00', 1130], ['1130', 1130], ['4711', 4711], ['65535', 65535]]) {
    assert.equal(p.auroraPortValue(text), port, JSON.stringify(text));
  }
  assert.equal(JSON.stringify(p.startRequest({ ...base, positions: ['GMP', 'AIR'], view: 'TWR' }, '')),
    '{"mode":"aurora","target":"pc","airport":"EGKK","positions":["GMP","AIR"],"view":"TWR","auroraPort":1130}');
});

test('update panel texts for the automatic and the manual check', () => {
  const rec = { current: '0.26.1-beta', latest: '0.27.0', newer: true, canApply: true, error: '' };
  assert.deepEqual(plain(p.updateView(rec, false)),
    { text: 'Version 0.27.0 is available (you have 0.26.1-beta).', button: true, note: '' });
  assert.deepEqual(plain(p.updateView({ ...rec, canApply: false }, false)),
    { text: 'Version 0.27.0 is available.', button: false, note: 'Download it from the Releases page.' });
  const none = { ...rec, newer: false, latest: '0.26.1' };
  assert.equal(p.updateView(none, false), null);
  assert.equal(p.updateView({ ...none, error: 'No releases found yet' }, false), null);
  assert.deepEqual(plain(p.updateView(none, true)), { text: 'You have the latest version (0.26.1-beta).', button: false, note: '' });
  assert.deepEqual(plain(p.updateView({ ...none, error: 'No public releases found yet' }, true)),
    { text: 'Could not check: No public releases found yet', button: false, note: '' });
});

test('running view texts from the status record', () => {
  assert.equal(p.runHeading('EGKK', true), 'Bridge running · EGKK (demo)');
  assert.equal(p.runHeading('EGLL', false), 'Bridge running · EGLL');
  assert.equal(p.statusText({ connected: true, strips: 6 }), 'Connected to Aurora - 6 aircraft');
  assert.equal(p.statusText({ connected: false, auroraErr: 'connection refused' }), 'Waiting for Aurora... connection refused');
  assert.equal(p.statusText({ connected: false, auroraErr: '' }), 'Waiting for Aurora... ');
  assert.equal(p.sharingText({ listen: '0.0.0.0:8787', port: 8787 }), 'Network sharing is ON (port 8787)');
  assert.equal(p.sharingText({ listen: '127.0.0.1:8787', port: 8787 }), 'Network sharing is OFF - restart and choose External device');
  assert.equal(p.mainAddress({ lan: null }), '');
  assert.equal(p.mainAddress({ lan: ['http://10.0.0.5:8787', 'http://192.168.1.20:8787'] }), 'http://10.0.0.5:8787');

  const one = [{ name: 'Wi-Fi', url: 'http://192.168.1.20:8787', main: true }];
  assert.deepEqual(plain(p.addressRows({ ifaces: one, host: '', port: 8787 })), []);
  assert.deepEqual(plain(p.addressRows({ ifaces: null, host: '', port: 8787 })), []);
  assert.deepEqual(plain(p.addressRows({ ifaces: one, host: 'TOWER-PC', port: 8787 })),
    [['Wi-Fi ★', 'http://192.168.1.20:8787'], ['PC name', 'http://TOWER-PC.local:8787']]);
  const two = [...one, { name: 'Ethernet', url: 'http://10.0.0.5:8787', main: false }, 'junk'];
  assert.deepEqual(plain(p.addressRows({ ifaces: two, host: '', port: 8787 })),
    [['Wi-Fi ★', 'http://192.168.1.20:8787'], ['Ethernet', 'http://10.0.0.5:8787']]);
});

test('a recorded session is offered with its airport, length, size and what cannot be used', () => {
  const cases = [
    [{ airport: 'EGLL', seconds: 42, bytes: 2048, skipped: 0, exchanges: 9 }, 'EGLL · 42 s · 2 kB'],
    [{ airport: '', seconds: 3725, bytes: 3 * 1048576, skipped: 1, exchanges: 9 }, 'airport unknown · 1 h 2 min · 3.0 MB · 1 line skipped'],
    [{ airport: 'EGKK', seconds: 600, bytes: 10, skipped: 4, exchanges: 0 }, 'EGKK · 10 min · 1 kB · 4 lines skipped · nothing to replay'],
  ];
  for (const [r, text] of cases) assert.equal(p.replayNote(r), text);
});
