// The session log: its rules in Node (cap, summary, filter, CSV), then the
// dialog in Chromium against the program on a scripted Aurora: connection
// events, filter and search, the exported file, and END SESSION.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { loadPage, memoryStorage } from './load.mjs';
import { openBoard, openSample, skipReason, waitFor } from './support.mjs';

const skip = skipReason() || false;
const plain = (x) => JSON.parse(JSON.stringify(x));
const T0 = Date.UTC(2024, 4, 1, 14, 5);
const ev = (min, y, cs, n) => ({ t: T0 + min * 60000, y, cs, n });

test('the log keeps the newest 2000 events and the time of the first', async () => {
  const storage = memoryStorage({ hydLog: 'from the last page load' });
  const p = loadPage({ storage });
  p.Log.clear();
  assert.equal(storage.getItem('hydLog'), null, 'a page load starts empty');
  p.Log.lg('CN', '', 'Connected to Aurora');
  const first = p.Log.firstTime();
  assert.ok(first > 0);
  for (let i = 1; i <= 2000; i++) p.Log.lg('TO', 'BAW' + i, 'Airborne');
  const evs = p.Log.events();
  assert.equal(evs.length, 2000);
  assert.equal(evs[0].cs, 'BAW1', 'the 2001st event dropped the first');
  assert.equal(evs[1999].cs, 'BAW2000');
  assert.equal(p.Log.firstTime(), first);
  await Promise.resolve(); // stored once the writing code has run
  const stored = JSON.parse(storage.getItem('hydLog'));
  assert.equal(stored.ev.length, 2000);
  assert.equal(stored.t0, first);
  // Missing values are empty texts.
  p.Log.lg('GA', null, undefined);
  assert.deepEqual([evs[1999].cs, evs[1999].n], ['', '']);
});

test('the summary line: first connection, last disconnection, counts', () => {
  const p = loadPage();
  const S = (list) => p.Log.summary(list);
  const sep = '  ·  ';
  assert.equal(S([]), ['Connected -', 'Disconnected -', 'Takeoffs 0', 'Landings 0', 'Deleted 0'].join(sep));
  const session = [
    ev(0, 'CN', '', 'Connected to Aurora'), ev(1, 'TO', 'BAW1', 'Airborne'), ev(2, 'LD', 'DLH2', 'Landed 27L'),
    ev(3, 'CN', '', 'Disconnected from Aurora'), ev(4, 'CN', '', 'Connected to Aurora'),
    ev(6, 'DEL', 'EZY3', 'Strip deleted from Pending'), ev(7, 'AUTO', 'EZY4', 'Taxiing'), ev(9, 'TO', 'EZY4', 'Airborne'),
    ev(10, 'CN', '', 'Disconnected from Aurora'),
  ];
  assert.equal(S(session), ['Connected 14:05Z', 'Disconnected 14:15Z', 'Takeoffs 2', 'Landings 1', 'Deleted 1'].join(sep));
  // A disconnection earlier than the first connection is not shown.
  assert.equal(S([ev(0, 'CN', '', 'Disconnected from Aurora'), ev(1, 'CN', '', 'Connected to Aurora')]).split(sep).slice(0, 2).join(sep),
    'Connected 14:06Z' + sep + 'Disconnected -');
  assert.equal(S([ev(0, 'CN', '', 'Disconnected from Aurora')]).split(sep)[1], 'Disconnected 14:05Z');
});

test('filter and search pick events, newest first', () => {
  const p = loadPage();
  const list = [ev(0, 'CN', '', 'Connected to Aurora'), ev(1, 'TO', 'BAW123', 'Airborne'), ev(2, 'TO', 'XBAW1', 'Airborne'),
    ev(3, 'LD', 'DLH2', 'Landed'), ev(4, 'AUTO', 'BAW9', 'Taxiing')];
  const cs = (f, q) => plain(p.Log.shown(list, f, q)).map((e) => e.y + ':' + e.cs);
  assert.deepEqual(cs('ALL', ''), ['AUTO:BAW9', 'LD:DLH2', 'TO:XBAW1', 'TO:BAW123', 'CN:']);
  assert.deepEqual(cs('ALL', ' baw '), ['AUTO:BAW9', 'TO:XBAW1', 'TO:BAW123']);
  assert.deepEqual(cs('TO', 'BAW1'), ['TO:XBAW1', 'TO:BAW123']);
  assert.deepEqual(cs('CN', ''), ['CN:']);
  assert.deepEqual(cs('GA', ''), []);
});

test('the CSV: every event, quoted, and safe to open in a spreadsheet', () => {
  const p = loadPage();
  const csv = p.Log.csvOf([
    ev(0, 'DEL', 'BAW1', 'Strip deleted from "X"'), ev(1, 'AUTO', 'EZY2', 'Squawk set - moved to cleared'),
    ev(2, 'CN', '', 'Connected to Aurora'), ev(3, 'DEL', 'A,B', 'Strip deleted from Bay, one\r\ntwo'),
    ev(4, 'TO', '=HYPERLINK("x")', '+1'), ev(5, 'GA', '@SUM', '-2'),
  ]);
  assert.equal(csv, [
    'Date,Time (Z),Type,Callsign,Detail',
    '2024-05-01,14:05Z,DELETED,BAW1,"Strip deleted from ""X"""',
    '2024-05-01,14:06Z,AUTO MOVE,EZY2,"Squawk set - moved to cleared"',
    '2024-05-01,14:07Z,CONNECTION,,"Connected to Aurora"',
    '2024-05-01,14:08Z,DELETED,"A,B","Strip deleted from Bay, one two"',
    '2024-05-01,14:09Z,TAKEOFF,"\'=HYPERLINK(""x"")","\'+1"',
    '2024-05-01,14:10Z,GO-AROUND,\'@SUM,"\'-2"',
  ].join('\r\n'));
  assert.equal(p.Log.csvOf([]), 'Date,Time (Z),Type,Callsign,Detail');
});

test('the CSV: no cell a spreadsheet splits off at a tab, a line break or a semicolon runs as a formula', () => {
  const p = loadPage();
  // [callsign, note, the line's callsign and detail cells]
  const cases = [
    ['BAW1', 'Landed 27L', 'BAW1,"Landed 27L"'],
    ['BAW1\t=1+1', 'Airborne', 'BAW1 =1+1,"Airborne"'],
    ['EZY2', 'Strip deleted from X\t=HYPERLINK("http://x","y")', 'EZY2,"Strip deleted from X =HYPERLINK(""http://x"",""y"")"'],
    ['\t@SUM(A1)', 'x\r\n+1', "' @SUM(A1),\"x +1\""],
    ['A\r\n-2', 'one\r\n\r\ntwo', 'A -2,"one two"'],
    ['DLH\n\t=1', 'Go-around\r=cmd|x', 'DLH =1,"Go-around =cmd|x"'],
    ['A;=1+1', 'Bay; +cmd;@x;ok', "A;'=1+1,\"Bay;' +cmd;'@x;ok\""],
    ['=1', '-', "'=1,\"'-\""],
  ];
  const csv = p.Log.csvOf(cases.map(([cs, n], i) => ev(i, 'DEL', cs, n)));
  const lines = csv.split('\r\n').slice(1);
  assert.deepEqual(lines.map((l) => l.split(',DELETED,')[1]), cases.map((c) => c[2]));
  // Whatever a spreadsheet splits at, no piece starts a formula.
  for (const piece of csv.split(/[\t\r\n;]/)) {
    for (const cell of piece.split(',')) assert.doesNotMatch(cell, /^"?\s*[=+\-@]/, JSON.stringify(piece));
  }
});

// The page after END SESSION holds the goodbye alone; a wait that fails says what it holds.
const goodbye = (page) => waitFor('the goodbye', async () => {
  const body = (await page.evaluate(() => document.body.innerText)).trim();
  if (body !== 'Session ended. You can close this window.') throw new Error('the page shows: ' + body.slice(0, 200));
  return true;
});

// Reads the rows of the open dialog as "TYPE CS note".
const rows = (page) => page.evaluate(() => [...document.querySelectorAll('#lgList .lgRow')]
  .map((r) => [r.querySelector('.lgTag').textContent, r.querySelector('.lgCs').textContent, r.querySelector('.lgN').textContent].join(' ')));

test('the log dialog: connection events, filter, search, export, END SESSION', { skip }, async (t) => {
  const { page, errors, h, peer } = await openBoard(t, { peerSetup(peer) { peer.add('BAW123'); } });
  await page.goto(h.url + '/board');
  await waitFor('the connection event', () => page.evaluate(() => Log.events().length === 1));
  // Events the strip features write, and a callsign that must stay text.
  await page.evaluate(() => {
    Log.lg('TO', 'BAW123', 'Airborne from 27R');
    Log.lg('LD', 'XBAW1', 'Landed 27L');
    Log.lg('DEL', '<img src=x onerror=alert(1)>', 'Strip deleted from "Pending"');
  });
  await page.click('#profB');
  await page.click('#optMenu [data-act="log"]');
  assert.equal(await page.evaluate(() => document.getElementById('optMenu')), null, 'the menu closed');
  assert.equal(await page.textContent('#lgT'), 'Session log');
  assert.equal(await page.isVisible('#lgEnd'), false);
  assert.deepEqual(await rows(page), ['DELETED <img src=x onerror=alert(1)> Strip deleted from "Pending"',
    'LANDING XBAW1 Landed 27L', 'TAKEOFF BAW123 Airborne from 27R', 'CONNECTION  Connected to Aurora']);
  assert.match(await page.textContent('#lgSum'), /^Connected \d\d:\d\dZ {2}· {2}Disconnected - {2}· {2}Takeoffs 1 {2}· {2}Landings 1 {2}· {2}Deleted 1$/);

  await page.click('#lgChips [data-f="TO"]');
  assert.deepEqual(await rows(page), ['TAKEOFF BAW123 Airborne from 27R']);
  await page.click('#lgChips [data-f="ALL"]');
  await page.fill('#lgQ', 'baw');
  assert.deepEqual(await rows(page), ['LANDING XBAW1 Landed 27L', 'TAKEOFF BAW123 Airborne from 27R']);
  await page.fill('#lgQ', 'NOBODY');
  assert.equal(await page.textContent('#lgList'), 'Nothing matches');

  // A lost connection is logged while the dialog is open; it redraws.
  await page.fill('#lgQ', '');
  await page.click('#lgChips [data-f="CN"]');
  peer.dropAll();
  peer.server.close();
  await waitFor('the disconnection', async () => (await rows(page))[0] === 'CONNECTION  Disconnected from Aurora');

  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#lgCsv')]);
  assert.equal(download.suggestedFilename(), 'halyard-log.csv');
  const csv = fs.readFileSync(await download.path(), 'utf8').split('\r\n');
  assert.equal(csv[0], 'Date,Time (Z),Type,Callsign,Detail');
  assert.equal(csv.length, 6, 'every event, whatever the filter');
  assert.match(csv[1], /^\d{4}-\d\d-\d\d,\d\d:\d\dZ,CONNECTION,,"Connected to Aurora"$/);
  assert.match(csv[4], /,DELETED,<img src=x onerror=alert\(1\)>,"Strip deleted from ""Pending"""$/);

  // The filter and search stay for the next opening; the summary adds END SESSION.
  await page.click('#lgClose');
  await page.evaluate(() => Log.openLog(true));
  assert.equal(await page.textContent('#lgT'), 'Session summary');
  assert.equal(await page.evaluate(() => document.querySelector('#lgChips .on').getAttribute('data-f')), 'CN');
  await page.evaluate(() => {
    window.stored = [];
    const set = Util.lsSet;
    Util.lsSet = (k, v) => { if (k === 'hydLog') window.stored.push(v); return set(k, v); };
  });
  await page.click('#lgEnd');
  assert.equal(await h.exited, 0, 'END SESSION ends the program');
  await goodbye(page);
  assert.equal(await page.evaluate(() => localStorage.getItem('hydLog')), '{"t0":0,"ev":[]}');
  assert.deepEqual(await page.evaluate(() => window.stored), ['{"t0":0,"ev":[]}'], 'disconnected: no "Session ended"');
  assert.deepEqual(errors, []);
});

test('leaving: an empty log asks nothing; a log with events shows the summary', { skip }, async (t) => {
  const { page, errors } = await openSample(t);
  const asked = [];
  page.on('dialog', (d) => { asked.push(d.type()); d.dismiss(); });
  await page.click('#board'); // the browser asks before leaving only a page that was used
  await page.reload();
  assert.deepEqual(asked, []);
  await page.click('#board');
  // Connected (as the feed would say): each attempt to leave is a "Session ended".
  await page.evaluate(() => {
    Feed.connected = () => true;
    Log.lg('DEL', 'BAW1', 'Strip deleted from Pending');
  });
  await page.evaluate(() => location.reload());
  await waitFor('the question', () => asked.length === 1);
  assert.deepEqual(asked, ['beforeunload']);
  await waitFor('the summary', () => page.evaluate(() => document.getElementById('lgd').open));
  assert.equal(await page.textContent('#lgT'), 'Session summary');
  assert.equal(await page.isVisible('#lgEnd'), true);
  await page.evaluate(() => location.reload());
  await waitFor('the second question', () => asked.length === 2);
  assert.deepEqual(await rows(page), ['CONNECTION  Session ended', 'CONNECTION  Session ended', 'DELETED BAW1 Strip deleted from Pending']);

  // END SESSION writes no third one, empties the log, and leaving then asks nothing.
  await page.evaluate(() => {
    window.stored = [];
    const set = Util.lsSet;
    Util.lsSet = (k, v) => { if (k === 'hydLog') window.stored.push(JSON.parse(v).ev.length); return set(k, v); };
  });
  await page.click('#lgEnd');
  await goodbye(page);
  assert.deepEqual(await page.evaluate(() => window.stored), [0]);
  await page.evaluate(() => location.reload());
  await waitFor('the board again', () => page.evaluate(() => document.querySelectorAll('#board .strip').length > 0));
  assert.equal(asked.length, 2);
  assert.deepEqual(errors, []);
});

test('END SESSION while connected stores its "Session ended" before emptying the log', { skip }, async (t) => {
  const { page, errors } = await openSample(t);
  await page.evaluate(() => {
    Feed.connected = () => true;
    Log.lg('TO', 'BAW1', 'Airborne');
  });
  await page.evaluate(() => {
    window.stored = [];
    const set = Util.lsSet;
    Util.lsSet = (k, v) => { if (k === 'hydLog') window.stored.push(JSON.parse(v).ev.map((e) => e.n)); return set(k, v); };
    Log.openLog(true);
  });
  await page.click('#lgEnd');
  await goodbye(page);
  const stored = await page.evaluate(() => window.stored);
  assert.deepEqual(stored[0], ['Airborne', 'Session ended']);
  assert.deepEqual(stored.slice(1).flat(), [], 'then only the empty log');
  assert.deepEqual(errors, []);
});
