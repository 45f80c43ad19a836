// The launcher page in headless Chromium against the real program on its default
// road (no -airport, -mock, -all or -lan): the form and its messages, a live start
// for this PC, a demo start for another device with its running view and QR code,
// the remembered staff password, the update panel, the goodbye, and the replay of
// a recording of this PC from demo mode.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { chromium } from 'playwright-core';
import {
  AuroraPeer, CHROMIUM, CHROMIUM_ARGS, skipReason, startHalyard, tempDir, track, waitFor,
} from './support.mjs';

const skip = skipReason() || false;
const STAFF_PASSWORD = 'halyard-staff'; // hashes to the program's built-in staff digest
const STAFF_HEX = '6049375c1a6af3b0072aa9407c038d593c2bbc8c8cf8299cc2b0d11d5d3e3716';
const ASSET = process.arch === 'arm64' ? 'halyard-linux-aarch64' : 'halyard-linux-x86_64';
const hasZbar = spawnSync('zbarimg', ['--version']).status === 0;

// A stand-in release service, so the page's update check never leaves the machine.
// `releases` is what the listing answers (a list, or a status number).
const service = {
  releases: [],
  server: http.createServer((req, res) => {
    if (req.url.startsWith('/releases') && Array.isArray(service.releases)) {
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(service.releases));
    } else {
      res.writeHead(typeof service.releases === 'number' && req.url.startsWith('/releases') ? service.releases : 404);
      res.end('not here');
    }
  }),
  release(tag) {
    const base = `http://127.0.0.1:${service.server.address().port}`;
    return [{
      tag_name: tag, draft: false, body: 'notes',
      assets: [{ name: ASSET, browser_download_url: base + '/gone' }, { name: ASSET + '.sha256', browser_download_url: base + '/gone.sha256' }],
    }];
  },
};
before(() => new Promise((r) => service.server.listen(0, '127.0.0.1', r)));
after(() => new Promise((r) => service.server.close(r)));

// One Chromium for the file, one fresh context (own storage) per test: starting
// the browser is the slowest step here.
let chromiumProcess = null;
before(async () => {
  if (!skip) chromiumProcess = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_ARGS });
});
after(async () => { if (chromiumProcess) await chromiumProcess.close(); });

// The program on the launcher road, stopped and removed when the test ends.
async function launcher(t, options = {}) {
  const cleanup = track(t);
  const env = {
    HYD_UPDATE_API: `http://127.0.0.1:${service.server.address().port}/releases`, HYD_UPDATE_TIMEOUT: '5',
    ...(options.env || {}),
  };
  const h = await startHalyard(options.args || [], { ...options, env });
  cleanup(() => h.removeHome());
  cleanup(() => h.stop());
  return { h, cleanup };
}

// The same program started again on its port and home, stopped when the test ends.
async function restarted(h, cleanup) {
  const again = await h.restart();
  cleanup(() => again.stop());
  return again;
}

async function browser(cleanup, { width = 1280, height = 800 } = {}) {
  const ctx = await chromiumProcess.newContext({ viewport: { width, height } });
  cleanup(() => ctx.close());
  const page = await ctx.newPage();
  page.setDefaultTimeout(10000);
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // The window cannot close itself in a test; it notes that it tried.
  await ctx.addInitScript(() => {
    window.__closeTries = 0;
    window.close = () => { window.__closeTries++; };
  });
  return { ctx, page, errors };
}

async function status(h) {
  const r = await fetch(h.url + '/launcher/status');
  return r.json();
}

// What the controller sees of the form.
function readForm(page) {
  return page.evaluate(() => {
    const shown = (id) => !document.getElementById(id).hidden;
    const on = (sel) => [...document.querySelectorAll(sel + ' .on')].map((b) => b.textContent.trim());
    return {
      msg: document.getElementById('msg').textContent,
      start: document.getElementById('start').textContent,
      startDisabled: document.getElementById('start').disabled,
      selection: document.getElementById('apSel').textContent,
      rows: [...document.querySelectorAll('#apList .row')].map((r) => r.textContent),
      selectedRows: [...document.querySelectorAll('#apList .row.sel')].map((r) => r.getAttribute('data-code')),
      none: document.querySelector('#apList .none')?.textContent || '',
      mode: on('#modeSeg'), positions: on('#posTiles'), view: on('#viewTiles'), target: on('#targetTiles'),
      viewHint: document.getElementById('viewHint').textContent,
      targetHint: document.getElementById('targetHint').textContent,
      remTarget: document.getElementById('remTarget').checked,
      staffAsk: shown('staffAsk'), staffKnown: shown('staffKnown'),
      staffRemember: document.getElementById('staffRem').checked,
      port: document.getElementById('aport').value,
      setup: shown('setup'), running: shown('running'), update: shown('upd'),
      dialog: document.getElementById('ack').open,
    };
  });
}

function readStorage(page) {
  return page.evaluate(() => Object.fromEntries(['mode', 'target', 'remTarget', 'ap', 'aport', 'ack3p']
    .map((k) => [k, localStorage.getItem(k)])));
}

// The program's exit code, once it has ended by itself.
function exitCode(h, timeout = 10000) {
  let timer;
  const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error('the program did not end')), timeout); });
  return Promise.race([h.exited, late]).finally(() => clearTimeout(timer));
}

// Clicks a control and reads its label in the same turn of the page, before any
// answer or timer can change it back.
function clickAndRead(page, id) {
  return page.evaluate((id) => {
    const e = document.getElementById(id);
    e.click();
    return e.textContent;
  }, id);
}

const bodyText = (page) => page.evaluate(() => document.body.innerText.trim());

async function search(page, text) {
  await page.fill('#apSearch', text);
}

async function pressStart(page) {
  await page.click('#start');
}

async function waitMsg(page, text) {
  await waitFor(`message "${text}"`, async () => (await readForm(page)).msg === text, 10000);
}

// The QR code on screen, as a real reader reads it.
async function decodeQR(locator) {
  const file = path.join(tempDir('qr'), 'qr.png');
  try {
    await locator.screenshot({ path: file });
    const r = spawnSync('zbarimg', ['-q', '--raw', file], { encoding: 'utf8' });
    return r.status === 0 ? r.stdout.replace(/\n$/, '') : null;
  } finally {
    fs.rmSync(path.dirname(file), { recursive: true, force: true });
  }
}

test('the form: airport search, tiles, hints and every refusal before and from the server', { skip }, async (t) => {
  const { h, cleanup } = await launcher(t);
  const { page, errors } = await browser(cleanup);
  const beats = [];
  page.on('request', (r) => { if (r.url().endsWith('/launcher/hb')) beats.push(r.method()); });
  await page.goto(h.url + '/');
  assert.equal(await page.title(), 'Halyard');
  assert.match(await page.textContent('#version'), /^\d+\.\d+/);
  assert.equal(await page.getAttribute('#website', 'href'), 'https://github.com/halyard-atc/halyard');
  assert.equal(await page.isHidden('#discord'), true);
  assert.ok(await page.evaluate(() => document.getElementById('logo').naturalWidth > 0), 'logo loaded');
  await waitFor('the first heartbeat', () => beats.length >= 1);
  assert.deepEqual(beats, ['POST']);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'apSearch');

  let f = await readForm(page);
  assert.equal(f.rows.length, 105);
  assert.equal(f.selection, 'No airport selected.');
  assert.deepEqual([f.mode, f.positions, f.view, f.target, f.remTarget], [['AURORA (LIVE)'], [], [], [], false]);
  assert.equal(f.port, '1130');
  assert.equal(f.update, false, 'no newer release: no panel');
  assert.equal(f.targetHint, '');
  assert.equal(f.viewHint, 'Views will change how the board is laid out in a later version.');

  // Search.
  await search(page, 'egxx');
  assert.deepEqual((await readForm(page)).rows, ['EGXXUse this code (no list entry)']);
  await search(page, 'london');
  assert.equal((await readForm(page)).rows.length, 7);
  await search(page, 'zz');
  f = await readForm(page);
  assert.deepEqual([f.rows, f.none], [[], 'No airports match. Type a 4-letter ICAO code to use it anyway.']);
  await search(page, 'EGLL');
  assert.deepEqual((await readForm(page)).rows, ['EGLLLondon Heathrow']);

  // START, step by step, says what is missing; each choice clears the message.
  await pressStart(page);
  assert.equal((await readForm(page)).msg, 'Choose an airport from the list.');
  await search(page, 'gatwick');
  await page.press('#apSearch', 'Enter');
  f = await readForm(page);
  assert.deepEqual([f.msg, f.selection, f.selectedRows], ['', 'Selected: EGKK - London Gatwick', ['EGKK']]);
  await pressStart(page);
  assert.equal((await readForm(page)).msg, 'Choose at least one position.');
  await page.click('[data-pos=AIR]');
  await page.click('[data-pos=GMP]');
  f = await readForm(page);
  assert.deepEqual([f.msg, f.positions], ['', ['GMP', 'AIR']]);
  await pressStart(page);
  assert.equal((await readForm(page)).msg, 'Choose THIS PC or EXTERNAL DEVICE.');
  await page.click('[data-target=external]');
  f = await readForm(page);
  assert.equal(f.msg, '');
  assert.equal(f.targetHint, 'Runs in the background. You then open the board on an iPad, laptop or phone with a link or QR code.');
  await page.click('[data-target=pc]');
  assert.equal((await readForm(page)).targetHint, 'The strip board opens in its own window on this computer.');

  // Views: one at most, the lit one turns off.
  await page.click('[data-view=CUSTOM]');
  f = await readForm(page);
  assert.deepEqual(f.view, ['CUSTOMYour own board']);
  assert.equal(f.viewHint, 'Custom strip boards, with your own colours and behaviours, are coming in a later version.');
  await page.click('[data-view=CUSTOM]');
  await page.click('[data-view=TWR]');
  await page.click('[data-view=GND]');
  assert.deepEqual((await readForm(page)).view, ['GND']);

  // The Aurora port field keeps digits only.
  await page.click('summary');
  await page.fill('#aport', '');
  await page.type('#aport', 'a1b2c3');
  assert.equal((await readForm(page)).port, '123');
  await page.fill('#aport', '');

  // Demo mode asks for the staff password.
  await page.click('[data-mode=demo]');
  f = await readForm(page);
  assert.deepEqual([f.staffAsk, f.staffKnown, f.staffRemember], [true, false, true]);
  assert.equal(await page.getAttribute('#staffPw', 'autocomplete'), 'off');
  assert.equal(await page.getAttribute('#staffPw', 'spellcheck'), 'false');
  await pressStart(page);
  assert.equal((await readForm(page)).msg, 'Enter the staff password.');
  // The port text and the preference are kept at once; the mode only past the checks.
  assert.deepEqual(await readStorage(page), { mode: null, target: null, remTarget: '0', ap: null, aport: '', ack3p: null });

  const bodies = [];
  page.on('request', (r) => { if (r.url().endsWith('/launcher/start')) bodies.push(JSON.parse(r.postData())); });
  await page.fill('#staffPw', 'not-the-password');
  await pressStart(page);
  await waitMsg(page, 'Incorrect staff password.');
  f = await readForm(page);
  assert.deepEqual([f.start, f.startDisabled, f.staffAsk], ['START', false, true]);
  assert.deepEqual(bodies, [{
    mode: 'demo', target: 'pc', airport: 'EGKK', positions: ['GMP', 'AIR'], view: 'GND', auroraPort: 1130,
    password: 'not-the-password', remember: true,
  }]);
  assert.deepEqual(await readStorage(page), { mode: 'demo', target: 'pc', remTarget: '0', ap: 'EGKK', aport: '', ack3p: null });
  assert.equal((await status(h)).started, false);

  // A start that never answers does not leave START hanging.
  await page.route('**/launcher/start', () => { /* no answer */ });
  await page.clock.install();
  await pressStart(page);
  f = await readForm(page);
  assert.deepEqual([f.start, f.startDisabled], ['STARTING...', true]);
  await page.clock.runFor(20000);
  await waitMsg(page, 'Could not reach the program.');
  await page.unroute('**/launcher/start');

  // With the program gone, START says so and is ready again.
  await h.stop();
  await page.fill('#staffPw', STAFF_PASSWORD);
  await pressStart(page);
  await waitMsg(page, 'Could not reach the program.');
  f = await readForm(page);
  assert.deepEqual([f.start, f.startDisabled], ['START', false]);

  // A start that moved the program to another port takes the page there.
  const moved = `http://127.0.0.1:${h.port + 1}/`;
  await page.route('**/launcher/start', (route) => route.fulfill({ contentType: 'application/json', body: JSON.stringify({ ok: true, port: h.port + 1 }) }));
  await page.route(moved, (route) => route.fulfill({ contentType: 'text/html', body: '<title>moved</title>' }));
  await pressStart(page);
  await waitFor('the page on the new port', async () => page.url() === moved);
  assert.deepEqual(errors, []);
});

test('live Aurora for this PC: the 3rd-party confirmation until accepted once, then the board opens', { skip }, async (t) => {
  const peer = await new AuroraPeer().listen();
  t.after(() => peer.close());
  let { h, cleanup } = await launcher(t);
  const { page, errors } = await browser(cleanup);
  await page.goto(h.url + '/');
  await search(page, 'EGLL');
  await page.press('#apSearch', 'Enter');
  await page.click('[data-pos=AIR]');
  await page.click('[data-pos=GMC]');
  await page.click('[data-target=pc]');
  await page.check('#remTarget');
  await page.click('summary');
  await page.fill('#aport', String(peer.port));

  // CANCEL starts nothing.
  await pressStart(page);
  let f = await readForm(page);
  assert.equal(f.dialog, true);
  assert.equal(await page.isDisabled('#ackGo'), true);
  assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('ackGo')).opacity), '0.5');
  await page.check('#ackBox');
  await page.click('#ackCancel');
  f = await readForm(page);
  assert.deepEqual([f.dialog, f.start, f.msg], [false, 'START', '']);
  assert.equal((await status(h)).started, false);
  assert.equal((await readStorage(page)).ack3p, null);

  // The box is unticked again; CONTINUE starts. The page's own time runs on the
  // test's clock from here, so each step after the start can be seen.
  await page.clock.install();
  await pressStart(page);
  assert.equal(await page.isChecked('#ackBox'), false);
  assert.equal(await page.isDisabled('#ackGo'), true);
  await page.check('#ackBox');
  await page.click('#ackGo');
  await waitFor('OPENING BOARD...', async () => (await readForm(page)).start === 'OPENING BOARD...');
  await page.clock.runFor(1500);
  assert.equal(await page.evaluate(() => window.__closeTries), 1);
  assert.equal((await readForm(page)).start, 'OPENING BOARD...');
  await page.clock.runFor(800);
  assert.equal(await bodyText(page), 'Board opened in its own window. You can close this one.');
  const s = await status(h);
  assert.deepEqual([s.started, s.external, s.airport, s.demo, s.positions, s.auroraPort],
    [true, false, 'EGLL', false, ['GMC', 'AIR'], peer.port]);
  await waitFor('Aurora asked', () => peer.lines.some((l) => l.startsWith('#TR')));
  assert.deepEqual(await readStorage(page),
    { mode: 'aurora', target: 'pc', remTarget: '1', ap: 'EGLL', aport: String(peer.port), ack3p: '1' });

  // The next launcher remembers: no confirmation, target and airport preselected.
  h = await restarted(h, cleanup);
  await page.goto(h.url + '/');
  f = await readForm(page);
  assert.deepEqual([f.mode, f.target, f.remTarget, f.positions, f.port, f.selection],
    [['AURORA (LIVE)'], ['THIS PC'], true, [], String(peer.port), 'Selected: EGLL - London Heathrow']);
  assert.deepEqual(f.selectedRows, ['EGLL']);
  const middle = await page.evaluate(() => {
    const list = document.getElementById('apList');
    const row = list.querySelector('.row.sel');
    return Math.abs(row.offsetTop + row.offsetHeight / 2 - list.scrollTop - list.clientHeight / 2);
  });
  assert.ok(middle <= 2, 'the stored airport is scrolled to the middle: ' + middle);

  // Without "Remember my preference" the target is still stored, but not offered next time.
  await page.click('[data-pos=GMC]');
  await page.uncheck('#remTarget');
  await pressStart(page);
  assert.equal((await readForm(page)).dialog, false);
  await waitFor('OPENING BOARD...', async () => (await readForm(page)).start === 'OPENING BOARD...');
  await page.clock.runFor(2300);
  assert.match(await bodyText(page), /^Board opened/);
  assert.deepEqual(await readStorage(page),
    { mode: 'aurora', target: 'pc', remTarget: '0', ap: 'EGLL', aport: String(peer.port), ack3p: '1' });
  h = await restarted(h, cleanup);
  await page.goto(h.url + '/');
  f = await readForm(page);
  assert.deepEqual([f.target, f.remTarget, f.targetHint], [[], false, '']);
  assert.deepEqual(errors, []);
});

test('demo for an external device: running view, QR code, firewall, reopen and STOP', { skip }, async (t) => {
  const { h, cleanup } = await launcher(t, { args: ['-poll', '2'] });
  const { page, errors, ctx } = await browser(cleanup);
  await page.goto(h.url + '/');
  await page.click('[data-mode=demo]');
  await page.fill('#staffPw', STAFF_PASSWORD);
  await search(page, 'EGKK');
  await page.press('#apSearch', 'Enter');
  await page.click('[data-pos=GMC]');
  await page.click('[data-target=external]');
  await pressStart(page);

  await waitFor('the running view', async () => (await readForm(page)).running);
  assert.equal((await readForm(page)).setup, false);
  assert.equal(await page.textContent('#runHead'), 'Bridge running · EGKK (demo)');
  await waitFor('the demo traffic', async () => /^Connected to Aurora - \d+ aircraft$/.test(await page.textContent('#runStatus')), 20000);
  assert.ok(await page.evaluate(() => document.getElementById('runDot').classList.contains('ok')));
  assert.equal(await page.textContent('#runShare'), `Network sharing is ON (port ${h.port})`);
  assert.equal(fs.readFileSync(path.join(h.home, 'config', 'Halyard', 'staff.ok'), 'utf8'), STAFF_HEX);

  const s = await status(h);
  assert.deepEqual([s.started, s.external, s.demo, s.positions], [true, true, true, ['GMC']]);
  const address = await page.inputValue('#runAddr');
  if (s.lan) {
    assert.equal(address, s.lan[0]);
    assert.equal(await page.isVisible('#qr'), true);
    if (hasZbar) assert.equal(await decodeQR(page.locator('#qr')), address);
  } else {
    assert.equal(address, 'No network address found - is this PC on Wi-Fi or cable?');
    assert.equal(await page.isHidden('#qr'), true);
  }

  // The firewall button: here the program answers with what to do by hand.
  await page.click('#fw');
  await waitFor('the firewall answer', async () => (await page.textContent('#fwMsg')).includes(`ufw allow ${h.port}/tcp`));

  // OPEN BOARD HERE opens the board in a new window.
  const [popup] = await Promise.all([ctx.waitForEvent('page'), page.click('#openBoard')]);
  await popup.waitForLoadState();
  assert.equal(new URL(popup.url()).pathname, '/board');
  await popup.close();

  // A reopened launcher goes straight to the running view.
  await page.reload();
  await waitFor('the running view again', async () => (await readForm(page)).running);
  assert.equal((await readForm(page)).setup, false);

  await page.click('#stop');
  await waitFor('the stopped notice', async () => (await bodyText(page)) === 'Stopped. You can close this window.');
  assert.equal(await exitCode(h), 0);
  assert.deepEqual(errors, []);
});

test('remembered staff password: Forget, and a refused remembered password asks again', { skip }, async (t) => {
  const { h, cleanup } = await launcher(t, { configure: (dir) => fs.writeFileSync(path.join(dir, 'staff.ok'), STAFF_HEX) });
  const staffFile = path.join(h.home, 'config', 'Halyard', 'staff.ok');
  const { page, errors } = await browser(cleanup);
  const bodies = [];
  page.on('request', (r) => { if (r.url().endsWith('/launcher/start')) bodies.push(JSON.parse(r.postData())); });
  await page.goto(h.url + '/');
  await page.click('[data-mode=demo]');
  await waitFor('remembered', async () => (await readForm(page)).staffKnown);
  assert.equal(await page.textContent('#staffKnown'), 'Staff password remembered on this PC. Forget');

  await page.click('#staffForget');
  await waitFor('the password field', async () => (await readForm(page)).staffAsk);
  assert.equal(fs.existsSync(staffFile), false);

  // Remembered again, but the file goes away before START: the empty password is refused.
  fs.writeFileSync(staffFile, STAFF_HEX);
  await page.reload();
  assert.deepEqual((await readForm(page)).mode, ['AURORA (LIVE)'], 'the mode is stored only by START');
  await page.click('[data-mode=demo]');
  await waitFor('remembered after reload', async () => (await readForm(page)).staffKnown);
  fs.rmSync(staffFile);
  await search(page, 'EGPH');
  await page.press('#apSearch', 'Enter');
  await page.click('[data-pos=APC]');
  await page.click('[data-target=pc]');
  await pressStart(page);
  await waitMsg(page, 'Incorrect staff password.');
  let f = await readForm(page);
  assert.deepEqual([f.staffAsk, f.staffKnown, f.start], [true, false, 'START']);
  assert.equal(bodies[0].password, '');

  await page.fill('#staffPw', STAFF_PASSWORD);
  await page.uncheck('#staffRem');
  await pressStart(page);
  await waitFor('the closing notice', async () => (await bodyText(page)).startsWith('Board opened'));
  assert.deepEqual([bodies[1].password, bodies[1].remember], [STAFF_PASSWORD, false]);
  assert.equal(fs.existsSync(staffFile), false, 'not asked to remember');
  assert.equal((await status(h)).demo, true);
  assert.deepEqual(errors, []);
});

test('QR codes from version 1 to 6 read back exactly with a real reader', { skip: skip || (!hasZbar && 'no zbarimg') }, async (t) => {
  const { h, cleanup } = await launcher(t);
  const { page } = await browser(cleanup, { width: 1024, height: 768 });
  await page.goto(h.url + '/');
  await page.evaluate(() => {
    setShown($('setup'), false);
    setShown($('running'), true);
  });
  // Each length is a version's last byte or first byte at level M.
  const chars = 'abcdefghijklmnopqrstuvwxyz0123456789-._~/?=&';
  const address = (n) => {
    let text = 'http://192.168.178.100:8787/';
    for (let i = 0; text.length < n; i++) text += chars[(i * 7) % chars.length];
    return text.slice(0, n);
  };
  const cases = [[14, 1], [24, 2], [26, 2], [27, 3], [42, 3], [62, 4], [63, 5], [84, 5], [85, 6], [106, 6]];
  for (const [length, version] of cases) {
    const text = address(length);
    const code = await page.evaluate((text) => { const c = qrShow($('qr'), text); return c && c.version; }, text);
    assert.equal(code, version, `${length} bytes`);
    assert.equal(await decodeQR(page.locator('#qr')), text, `${length} bytes read back`);
  }
  // Too long for version 6: no code at all.
  assert.equal(await page.evaluate((text) => qrShow($('qr'), text), address(107)), null);
  assert.equal(await page.isHidden('#qr'), true);
});

test('the running view refreshes from the status record', { skip }, async (t) => {
  const { h, cleanup } = await launcher(t);
  const { page, errors } = await browser(cleanup);
  // The program runs nothing here; the status record is the test's, so every
  // case of it can be shown.
  let record = {
    started: true, external: true, airport: 'EGPH', connected: false, strips: 0,
    lan: ['http://192.168.1.20:8787', 'http://10.8.0.2:8787'],
    ifaces: [{ name: '<b>Wi-Fi</b>', url: 'http://192.168.1.20:8787', main: true },
      { name: 'Ethernet', url: 'http://10.8.0.2:8787', main: false }],
    listen: '0.0.0.0:8787', host: 'TOWER-PC', port: 8787, demo: false, positions: ['AIR'],
    auroraErr: 'connection refused', auroraPort: 1130,
  };
  let failing = false;
  await page.route('**/launcher/status', (route) => (failing ? route.abort()
    : route.fulfill({ contentType: 'application/json', body: JSON.stringify(record) })));
  const readView = () => page.evaluate(() => ({
    head: document.getElementById('runHead').textContent,
    status: document.getElementById('runStatus').textContent,
    ok: document.getElementById('runDot').classList.contains('ok'),
    share: document.getElementById('runShare').textContent,
    address: document.getElementById('runAddr').value,
    qr: !document.getElementById('qr').hidden,
    list: [...document.getElementById('runList').children].map((e) => e.innerText.replace(/\s+/g, ' ').trim()),
    listHTML: document.getElementById('runList').innerHTML,
  }));
  // A red mark on the code survives exactly as long as the code is not drawn again.
  const mark = () => page.evaluate(() => {
    const g = $('qr').getContext('2d');
    g.fillStyle = '#ff0000';
    g.fillRect(0, 0, 1, 1);
  });
  const marked = () => page.evaluate(() => $('qr').getContext('2d').getImageData(0, 0, 1, 1).data[1] === 0);
  const refresh = () => page.evaluate(() => refreshRunning());

  await page.goto(h.url + '/');
  await waitFor('the running view', async () => (await readView()).status.startsWith('Waiting'));
  let v = await readView();
  assert.deepEqual(v, {
    ...v,
    head: 'Bridge running · EGPH', status: 'Waiting for Aurora... connection refused', ok: false,
    share: 'Network sharing is ON (port 8787)', address: 'http://192.168.1.20:8787', qr: true,
    list: ['All addresses on this PC (the first one is the best guess):', '<b>Wi-Fi</b> ★ http://192.168.1.20:8787',
      'Ethernet http://10.8.0.2:8787', 'PC name http://TOWER-PC.local:8787'],
  });
  assert.ok(v.listHTML.includes('&lt;b&gt;Wi-Fi&lt;/b&gt;'), 'names are text, not markup');

  // Same first address: the code is not drawn again.
  await mark();
  record = { ...record, connected: true, strips: 3, auroraErr: '', demo: true, ifaces: record.ifaces.slice(0, 1), host: '' };
  await refresh();
  v = await readView();
  assert.deepEqual([v.head, v.status, v.ok, v.list], ['Bridge running · EGPH (demo)', 'Connected to Aurora - 3 aircraft', true, []]);
  assert.equal(await marked(), true);

  // A failed refresh leaves everything as it was.
  failing = true;
  await refresh();
  assert.deepEqual(await readView(), v);
  failing = false;

  // Another first address: field and code follow, here on the refresh timer.
  record = { ...record, lan: ['http://10.8.0.2:8787'], listen: '127.0.0.1:8787' };
  await waitFor('the next timed refresh', async () => (await readView()).address === 'http://10.8.0.2:8787', 8000);
  assert.equal(await marked(), false);
  assert.equal((await readView()).share, 'Network sharing is OFF - restart and choose External device');

  record = { ...record, lan: null };
  await refresh();
  v = await readView();
  assert.deepEqual([v.address, v.qr], ['No network address found - is this PC on Wi-Fi or cable?', false]);
  record = { ...record, lan: ['http://' + 'x'.repeat(100) + '.local:8787'] };
  await refresh();
  v = await readView();
  assert.deepEqual([v.address, v.qr], [record.lan[0], false]);

  // COPY puts the address on the clipboard and says so for a moment.
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  assert.equal(await clickAndRead(page, 'copy'), 'COPIED');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), record.lan[0]);
  await waitFor('COPY again', async () => (await page.textContent('#copy')) === 'COPY');
  assert.deepEqual(errors, []);
});

test('update panel: the offer at load, a failed install, checks by hand', { skip }, async (t) => {
  service.releases = service.release('v99.0.0');
  t.after(() => { service.releases = []; });
  const { h, cleanup } = await launcher(t);
  const { page, errors } = await browser(cleanup);
  await page.goto(h.url + '/');
  const current = await page.textContent('#version');
  const panel = () => page.evaluate(() => ({
    shown: !document.getElementById('upd').hidden,
    text: document.getElementById('updMsg').textContent,
    button: !document.getElementById('updNow').hidden,
    disabled: document.getElementById('updNow').disabled,
    note: document.getElementById('updNote').textContent,
  }));
  await waitFor('the update offer', async () => (await panel()).shown);
  assert.deepEqual(await panel(),
    { shown: true, text: `Version 99.0.0 is available (you have ${current}).`, button: true, disabled: false, note: '' });

  // The download fails on the release service's side.
  await page.click('#updNow');
  await waitFor('the failure', async () => (await panel()).note === 'download failed: HTTP 404');
  assert.equal((await panel()).disabled, false);

  // By hand: up to date, then the service knows no releases.
  service.releases = service.release(current);
  assert.equal(await clickAndRead(page, 'checkUpd'), 'Checking...');
  await waitFor('the check', async () => (await page.textContent('#checkUpd')) === 'Check for updates');
  assert.deepEqual(await panel(),
    { shown: true, text: `You have the latest version (${current}).`, button: false, disabled: false, note: '' });
  service.releases = 404;
  await page.click('#checkUpd');
  await waitFor('the failed check', async () => (await panel()).text === 'Could not check: No public releases found yet');

  // A successful install leaves only the restart notice.
  service.releases = service.release('v99.0.0');
  await page.click('#checkUpd');
  await waitFor('the offer again', async () => (await panel()).button);
  await page.route('**/launcher/update/apply', (route) => route.fulfill({
    contentType: 'application/json', body: JSON.stringify({ ok: true, version: '99.0.0' }),
  }));
  await page.click('#updNow');
  await waitFor('the restart notice', async () => (await bodyText(page)).startsWith('Updated to 99.0.0.'));
  assert.equal(await bodyText(page),
    'Updated to 99.0.0.\n\nHalyard is restarting - a new window will open in a few seconds. You can close this one.');
  assert.deepEqual(errors, []);
});

test('heartbeats keep the program, the goodbye of a closed launcher ends it', { skip }, async (t) => {
  // No browser on PATH: the program shows no window but watches the launcher
  // page. Time constants divided by 20: a goodbye counts after 300 ms.
  const bin = tempDir('nobrowser');
  t.after(() => fs.rmSync(bin, { recursive: true, force: true }));
  const { h, cleanup } = await launcher(t, { noBrowser: false, env: { PATH: bin, HYD_TEST_TIME_DIVISOR: '20' } });
  const { page } = await browser(cleanup);
  const calls = [];
  page.on('request', (r) => {
    const u = new URL(r.url());
    if (u.pathname === '/launcher/hb' || u.pathname === '/launcher/bye') calls.push(u.pathname);
  });
  await page.clock.install();
  await page.goto(h.url + '/');
  await waitFor('the first heartbeat', () => calls.includes('/launcher/hb'));
  await page.clock.runFor(10000);
  await waitFor('the second heartbeat', () => calls.filter((c) => c === '/launcher/hb').length >= 2);
  await page.close();
  assert.equal(await exitCode(h), 0);
});

test('demo mode offers this PC\'s recordings: a replay starts without the staff password', { skip }, async (t) => {
  const recording = '10:00:00.000 > #METAR;EGLL\n10:00:00.010 < #METAR;EGLL;EGLL 181020Z 27010KT\n' +
    '10:00:05.000 > #TR\n10:00:05.010 < #TR;\n';
  const { h, cleanup } = await launcher(t, {
    args: ['-poll', '2'],
    configure: (dir) => {
      fs.writeFileSync(path.join(dir, 'aurora-raw.log'), recording);
      fs.writeFileSync(path.join(dir, 'aurora-raw-20261201-100000.log'), 'not a raw log\n');
    },
  });
  const { page, errors } = await browser(cleanup);
  await page.goto(h.url + '/');
  assert.equal(await page.isVisible('#replayBox'), false, 'live mode offers no recordings');
  await page.click('[data-mode=demo]');
  await waitFor('the recordings', async () => (await page.$$('#replayList .row')).length === 3);
  const rows = () => page.evaluate(() => [...document.querySelectorAll('#replayList .row')].map((r) =>
    [r.getAttribute('data-replay'), r.querySelector('.sub').textContent, r.classList.contains('sel'), r.classList.contains('off')]));
  assert.deepEqual(await rows(), [
    ['', 'Six aircraft around the airport', true, false],
    ['aurora-raw.log', 'EGLL · 5 s · 1 kB', false, false],
    ['aurora-raw-20261201-100000.log', 'airport unknown · 0 s · 1 kB · 1 line skipped · nothing to replay', false, true],
  ]);
  assert.equal((await readForm(page)).staffAsk, true);
  await page.click('[data-replay="aurora-raw-20261201-100000.log"]');
  assert.equal((await rows())[0][2], true, 'a recording with nothing to replay cannot be chosen');
  await page.click('[data-replay="aurora-raw.log"]');
  assert.equal((await rows())[1][2], true);
  assert.equal((await readForm(page)).staffAsk, false, 'no staff password for a replay of this PC');
  assert.equal(await page.evaluate(() => L.airport), 'EGLL', 'the recording\'s airport is chosen with it');

  await search(page, 'EGKK');
  await page.press('#apSearch', 'Enter');
  await page.click('[data-pos=AIR]');
  await page.click('[data-target=external]');
  await pressStart(page);
  await waitFor('the running view', async () => (await readForm(page)).running);
  const s = await status(h);
  assert.deepEqual([s.started, s.demo, s.airport], [true, false, 'EGLL']);
  assert.ok(!fs.existsSync(path.join(h.home, 'config', 'Halyard', 'staff.ok')));
  assert.deepEqual(errors, []);
});
