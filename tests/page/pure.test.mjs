// Fast checks of the board page's pure functions and feed merge, run in Node
// without a browser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { loadPage, memoryStorage, pageScripts, state, feedStrip, root } from './load.mjs';

const plain = (x) => JSON.parse(JSON.stringify(x));

test('normAlt reads levels, altitudes and codes', () => {
  const p = loadPage();
  const cases = [
    ['', null], ['  ', null], ['APP', '-1'], ['lnd', '-2'], ['GA', '-3'],
    ['T/G', 'T/G'], ['lpass', 'LPASS'], ['S&G', 'S&G'], ['VIS', 'VIS'],
    ['6A', '6000'], ['999A', '999000'], ['FL070', '7000'], ['f70', '7000'], ['070', '7000'],
    ['A35', '3500'], ['6000', '6000'], ['12345', '12345'], ['35', null], ['FL5', null],
    ['F700', null], ['70000', null], [' fl070 ', '7000'], ['XYZ', null], ['5000FT', null], [null, null],
  ];
  for (const [input, want] of cases) assert.equal(p.Strips.normAlt(input), want, `normAlt(${JSON.stringify(input)})`);
});

test('fmtCfl, fmtT and sidHTML format strip cells', () => {
  const p = loadPage();
  for (const [input, want] of [['5000', '5A'], ['A050', '5A'], ['6000', '6A'], ['7000', '7000'], ['FL070', 'FL070'],
    ['2500', '2500'], ['LND', 'LND'], ['1A', '1A']]) {
    assert.equal(p.Strips.fmtCfl(input), want, `fmtCfl(${input})`);
  }
  for (const [ms, want] of [[7000, '0:07'], [65000, '1:05'], [299999, '4:59'], [300000, '5:00'], [9e6, '5:00'], [-5, '0:00']]) {
    assert.equal(p.Strips.fmtT(ms), want, `fmtT(${ms})`);
  }
  const two = '<div class="c sd sid2"><b>BPK</b><b>6G</b></div>';
  assert.equal(p.Strips.sidHTML('BPK 6G 27L'), two);
  assert.equal(p.Strips.sidHTML('bpk6g'), two);
  assert.equal(p.Strips.sidHTML('DCT'), '<b class="c sd v">DCT</b>');
  assert.equal(p.Strips.sidHTML(''), '<i class="c sd v">SID</i>');
  assert.equal(p.Strips.sidHTML('<X>'), '<b class="c sd v">&lt;X&gt;</b>');
});

test('NA turns every not-assumed refusal into one message', () => {
  const p = loadPage();
  assert.equal(p.Util.NA('Aurora: AIRCRAFT NOT ASSUMED'), 'Aircraft not assumed!');
  assert.equal(p.Util.NA('Not Assumed by you'), 'Aircraft not assumed!');
  assert.equal(p.Util.NA('bridge not reachable'), 'bridge not reachable');
});

test('CTOT and TOBT are read from the flight plan', () => {
  const p = loadPage();
  for (const [rem, want] of [['CTOT 0945', '0945'], ['RMK/CTOT:09:45 DLA', '0945'], ['ctot-2359', '2359'],
    ['CTOT 2460', ''], ['nothing', ''], ['CTOT/1200', '1200']]) {
    assert.equal(p.Feed.ctotOf(rem), want, `ctotOf(${rem})`);
  }
  for (const [eobt, want] of [['12:30', '1230'], ['930', ''], ['093000', '0930'], ['', '']]) {
    assert.equal(p.Feed.tobtOf(eobt), want, `tobtOf(${eobt})`);
  }
});

test('profOk accepts complete layouts only', () => {
  const p = loadPage();
  const file = JSON.parse(fs.readFileSync(path.join(root, 'web/profiles.json'), 'utf8'));
  assert.ok(p.Profiles.profOk(file.EGLL));
  assert.ok(p.Profiles.profOk(file.EGNX));
  assert.ok(!p.Profiles.profOk(file._help));
  const bays = (...keys) => ({ cols: [keys.map((k) => [k, k.toUpperCase(), 1])] });
  assert.ok(p.Profiles.profOk(bays('pending', 'rwy', 'airborne', 'seq')), 'seq without pendarr');
  assert.ok(p.Profiles.profOk(bays('pending', 'rwy', 'airborne', 'pendarr')), 'pendarr without seq');
  assert.ok(!p.Profiles.profOk(bays('pending', 'airborne', 'seq')), 'no rwy');
  assert.ok(!p.Profiles.profOk(bays('pending', 'rwy', 'airborne')), 'no arrival bay');
  for (const bad of [null, 5, 'x', [], {}, { cols: 'pending' }, { cols: [['pending']] },
    { cols: [[['pending'], ['rwy'], ['airborne'], ['seq'], 7]] }, { cols: [[[''], ['pending'], ['rwy'], ['airborne'], ['seq']]] }]) {
    assert.ok(!p.Profiles.profOk(bad), JSON.stringify(bad));
  }
});

test('file profiles are added, invalid ones skipped, EGLL replaceable', () => {
  const p = loadPage();
  const mine = { label: 'Mine', cols: [[['pending', 'P'], ['rwy', 'R'], ['airborne', 'A'], ['pendarr', 'ARR', 2]]] };
  p.Profiles.addProfiles({ _help: 'x', EGLL: mine, BAD: { cols: [] }, NOPE: 3 });
  assert.deepEqual(Object.keys(p.LAYOUT.PROFILES).sort(), ['EGLL']);
  assert.equal(p.LAYOUT.PROFILES.EGLL.label, 'Mine');
  p.Profiles.addProfiles(null);
  p.Profiles.addProfiles([1, 2]);
  p.Profiles.applyProfile('EGLL');
  assert.deepEqual(plain(p.LAYOUT.COLS), [[['pending', 'P', '', 1], ['rwy', 'R', '', 1], ['airborne', 'A', '', 1], ['pendarr', 'ARR', '', 2]]]);
  assert.equal(p.Profiles.ARR0(), 'pendarr');
  p.Profiles.applyProfile('MISSING');
  assert.equal(p.LAYOUT.PNOW, 'EGLL');
});

test('switching profiles moves strips whose bay the layout lacks', () => {
  const storage = memoryStorage();
  const p = loadPage({ storage });
  p.Profiles.addProfiles(JSON.parse(fs.readFileSync(path.join(root, 'web/profiles.json'), 'utf8')));
  const b = p.Store.cur();
  b.strips = [
    { id: 1, cs: 'A', kind: 'dep', bay: 'cleared' }, { id: 2, cs: 'B', kind: 'dep', bay: 'hold' },
    { id: 3, cs: 'C', kind: 'arr', bay: 'seq' }, { id: 4, cs: 'D', kind: 'dep', bay: 'taxi' },
  ];
  b.hidden = [{ id: 5, cs: 'E', kind: 'dep', bay: 'hold' }];
  p.Profiles.applyProfile('EGNX');
  assert.equal(storage.getItem('hydProfile'), 'EGNX');
  assert.deepEqual(plain(b.strips.map((s) => s.bay)), ['pending', 'pending', 'pendarr', 'taxi']);
  assert.equal(b.hidden[0].bay, 'hold', 'hidden strips keep their bay');
  b.strips.push({ id: 6, cs: 'F', kind: 'dep', bay: 'local' });
  p.Profiles.applyProfile('EGLL');
  assert.deepEqual(plain(b.strips.map((s) => s.bay)), ['pending', 'pending', 'seq', 'taxi', 'pending']);
});

test('fallbackBay follows the table, else the entry bays', () => {
  const p = loadPage();
  const fb = (kind, bay) => p.Profiles.fallbackBay({ kind, bay });
  assert.equal(fb('dep', 'cleared'), 'pending');
  assert.equal(fb('dep', 'apron'), 'pending'); // EGLL has no pendarr
  assert.equal(fb('arr', 'pendarr'), 'seq');
  assert.equal(fb('arr', 'nowhere'), 'seq');
  assert.equal(fb('dep', 'nowhere'), 'pending');
});

test('the store survives corrupt or foreign storage', () => {
  const seeded = (p) => {
    assert.equal(p.S.ap, 'EGLL');
    assert.equal(p.Store.cur().strips.length, 6);
    assert.equal(p.Store.cur().atis, 'D');
  };
  for (const raw of ['{not json', '[]', '"text"', '42', 'null', '{"ap":"EGLL"}', '{"ap":"EGLL","d":[1]}', '{"ap":"EGLL","d":"x"}']) {
    seeded(loadPage({ storage: memoryStorage({ ivaoStripsUK2: raw }) }));
  }
  const saved = {
    ap: 'EGLL',
    d: {
      EGLL: {
        strips: [
          { id: 4, cs: 'KEEP1', kind: 'dep', bay: 'taxi' },
          { cs: 'NOID', kind: 'dep', bay: 'taxi' },
          { id: 5, cs: 'TR', kind: 'tr', bay: 'local' },
          { id: 6, cs: 'NOBAY', kind: 'arr', bay: '' },
          { id: '7', cs: 'TEXTID', kind: 'arr', bay: 'seq' },
          null,
          { id: 8, cs: 'KEEP2', kind: 'arr', bay: 'seq' },
        ],
        hidden: [{ id: 20, cs: 'H1', kind: 'dep', bay: 'x' }, { cs: 'H2' }, 'junk'],
        atis: 7, rwy: '27L', qnh: 'high',
      },
      EGNX: { strips: 'broken', hidden: [{ id: 30, cs: 'NX', kind: 'dep', bay: 'pending' }] },
      __proto__x: { strips: [] },
    },
  };
  const p = loadPage({ storage: memoryStorage({ ivaoStripsUK2: JSON.stringify(saved) }) });
  assert.deepEqual(plain(p.Store.cur().strips.map((s) => s.cs)), ['KEEP1', 'KEEP2']);
  assert.deepEqual(plain(p.Store.cur().hidden.map((s) => s.cs)), ['H1']);
  assert.equal(p.Store.cur().atis, '-');
  assert.equal(p.Store.cur().qnh, 0);
  assert.deepEqual(p.S.d.EGNX.strips.length, 0);
  assert.equal(p.S.d.EGNX.hidden[0].cs, 'NX');
  assert.equal(p.PAGE.uid, 31);
});

test('the store is written when it differs from what was last written, and again after a failed write', () => {
  const storage = memoryStorage();
  let writes = 0, full = false;
  const setItem = storage.setItem;
  storage.setItem = (k, v) => {
    if (full) throw new Error('QuotaExceededError');
    writes++;
    setItem(k, v);
  };
  const p = loadPage({ storage });
  const stored = () => JSON.parse(storage.getItem('ivaoStripsUK2')).d.EGLL.strips[0].cs;
  p.Store.save();
  p.Store.save();
  assert.equal(writes, 1, 'an unchanged store is not written again');
  p.Store.cur().strips[0].cs = 'NEW1';
  p.Store.save();
  assert.deepEqual([writes, stored()], [2, 'NEW1']);
  full = true;
  p.Store.cur().strips[0].cs = 'NEW2';
  p.Store.save();
  full = false;
  p.Store.save();
  assert.deepEqual([writes, stored()], [3, 'NEW2'], 'a store that failed to be written is written at the next save');
});

test('a store saved on another airport keeps its boards and opens on EGLL', () => {
  const saved = { ap: 'EGNX', d: { EGNX: { strips: [{ id: 3, cs: 'EZY1', kind: 'dep', bay: 'pending' }], hidden: [] } } };
  const p = loadPage({ storage: memoryStorage({ ivaoStripsUK2: JSON.stringify(saved) }) });
  assert.equal(p.S.ap, 'EGLL');
  assert.equal(p.Store.cur().strips.length, 6, 'a sample board for EGLL');
  assert.equal(p.S.d.EGNX.strips[0].cs, 'EZY1');
  p.Feed.applyFeed(state({ airport: 'EGNX', strips: [feedStrip({ cs: 'EZY1' })] }));
  assert.equal(p.Store.cur().strips.length, 1);
  assert.equal(p.Store.cur().strips[0].id, 3);
});

test('applyFeed creates strips in their entry bays and takes the airport data', () => {
  const p = loadPage();
  const egll = plain(p.S.d.EGLL);
  p.Feed.applyFeed(state({
    airport: 'EGKK', depRwys: ['26L'], arrRwys: ['26R'],
    strips: [feedStrip({ cs: 'EZY1', eobt: '1230', fprem: 'CTOT 1305' }), feedStrip({ cs: 'BAW2', kind: 'arr', stand: '12', wp: 'H270' })],
  }));
  assert.equal(p.S.ap, 'EGKK');
  assert.deepEqual(plain(p.S.d.EGLL), egll, 'the previous airport board is untouched');
  const [d, a] = p.Store.cur().strips;
  assert.equal(d.bay, 'pending');
  assert.equal(d.rwy, '26L');
  assert.equal(d.t2, '1230');
  assert.equal(d.t1, '1305');
  assert.equal(a.bay, 'seq');
  assert.equal(a.rwy, '26R');
  assert.equal(a.icao, 'EGKK');
  assert.equal(a.stand, '12');
  assert.equal(a.hdg, 'H270');
  assert.ok(d.id !== a.id);
  const b = p.Store.cur();
  assert.equal(b.station, 'EGLL_TWR');
  assert.equal(b.atis, 'A');
  assert.equal(b.qnh, 1015);
  assert.equal(b.rwy, '26L');
  assert.ok(p.LIVE.on);
  assert.equal(p.LIVE.ver, '1.0.0');
  assert.deepEqual(plain(p.PAGE.POS), ['GMC', 'AIR']);
  assert.deepEqual([...p.PAGE.LASTSEEN], ['EZY1', 'BAW2']);
  assert.equal(p.renders, 1);

  // Empty runway lists keep the board's; a missing ATIS and QNH read as unknown.
  p.Feed.applyFeed(state({ airport: 'EGKK', depRwys: [], arrRwys: null, atis: '', qnh: null, positions: [], strips: [] }));
  assert.deepEqual(plain(b.depRwys), ['26L']);
  assert.deepEqual(plain(b.arrRwys), ['26R']);
  assert.equal(b.rwy, '26L');
  assert.equal(b.atis, '-');
  assert.equal(b.qnh, 0);
  assert.deepEqual(plain(p.PAGE.POS), ['GMC', 'AIR']);
});

test('a deleted strip back in the feed is updated among the hidden ones', () => {
  const p = loadPage();
  p.Feed.applyFeed(state({ strips: [feedStrip({ cs: 'RYR1' })] }));
  const b = p.Store.cur();
  const s = b.strips.find((x) => x.cs === 'RYR1');
  b.strips.splice(b.strips.indexOf(s), 1);
  b.hidden.push(s);
  p.Feed.applyFeed(state({ strips: [feedStrip({ cs: 'RYR1', type: 'B38M' })] }));
  assert.equal(b.strips.filter((x) => x.cs === 'RYR1').length, 0);
  assert.equal(b.hidden.find((x) => x.cs === 'RYR1').type, 'B38M');
});

test('malformed events neither throw nor lose strips', () => {
  const p = loadPage();
  p.Feed.applyFeed(state({ strips: [feedStrip({ cs: 'EZY9' })] }));
  // Lists without EZY9 send it to the hidden strips, where the feed still finds it.
  const all = () => [...p.Store.cur().strips, ...p.Store.cur().hidden];
  const before = all().length;
  const odd = [
    {}, { airport: 5 }, { airport: '__proto__', strips: [] }, { strips: null, atis: 'Q' },
    { strips: 'x' }, { strips: [null, 3, 'x', [], {}, { cs: '' }, { cs: 7 }] },
    { strips: [{ cs: 'NEWKIND', kind: 'heli' }] }, { strips: [{ cs: 'EZY9', kind: 'dep', type: 5, spd: 'fast', sq: null }] },
    { depRwys: [1, null, '09L'], arrRwys: 'x', positions: [null], connected: 'yes', station: {} },
  ];
  for (const f of odd) p.Feed.applyFeed(f);
  assert.equal(p.S.ap, 'EGLL');
  assert.equal(Object.getPrototypeOf(p.S.d), Object.getPrototypeOf(p.S));
  const b = p.Store.cur();
  assert.equal(all().length, before, 'unknown kinds and broken entries add nothing, and nothing is lost');
  assert.equal(all().find((s) => s.cs === 'EZY9').type, '5');
  assert.deepEqual(plain(b.depRwys), ['09L']);
  assert.equal(b.station, '');
  assert.ok(!p.LIVE.conn);
  // A strip list that is still null keeps the strips but takes the other members.
  p.Feed.applyFeed(state({ strips: [feedStrip({ cs: 'EZY10' })] }));
  const onBoard = b.strips.length;
  assert.ok(onBoard > 0);
  p.Feed.applyFeed(state({ strips: null, atis: 'Z' }));
  assert.equal(b.strips.length, onBoard);
  assert.equal(b.atis, 'Z');
});

test('squawk set on the page holds against stale feed data', () => {
  const p = loadPage();
  p.Feed.applyFeed(state({ strips: [feedStrip({ cs: 'SQ1', sq: '2000', assr: '' })] }));
  const s = p.Store.cur().strips.find((x) => x.cs === 'SQ1');
  s.sqP = { v: '4521', ok: ['|2000'] };
  s.assr = '4521';
  p.Feed.applyFeed(state({ strips: [feedStrip({ cs: 'SQ1', sq: '2000', assr: '' })] }));
  assert.equal(s.assr, '4521', 'stale pair: the pending code stays');
  assert.ok(s.sqP);
  p.Feed.applyFeed(state({ strips: [feedStrip({ cs: 'SQ1', sq: '2000', assr: '4521' })] }));
  assert.equal(s.sqP, undefined, 'Aurora shows the code: pending dropped');
  assert.equal(s.assr, '4521');
  s.sqP = { v: '4522', ok: ['4521|2000'] };
  p.Feed.applyFeed(state({ strips: [feedStrip({ cs: 'SQ1', sq: '7000', assr: '6100' })] }));
  assert.equal(s.sqP, undefined, 'a pair never seen: Aurora wins');
  assert.equal(s.assr, '6100');
  assert.equal(s.aSq, '7000');
});

test('stands: arrivals follow changes in Aurora, departures fill an empty stand only', () => {
  const p = loadPage();
  p.Feed.applyFeed(state({ strips: [feedStrip({ cs: 'A1', kind: 'arr', stand: '501' }), feedStrip({ cs: 'D1', stand: 'D12' })] }));
  const [a, d] = ['A1', 'D1'].map((cs) => p.Store.cur().strips.find((x) => x.cs === cs));
  a.stand = 'TYPED';
  d.stand = 'MINE';
  p.Feed.applyFeed(state({ strips: [feedStrip({ cs: 'A1', kind: 'arr', stand: '501' }), feedStrip({ cs: 'D1', stand: 'D13' })] }));
  assert.equal(a.stand, 'TYPED');
  assert.equal(d.stand, 'MINE');
  p.Feed.applyFeed(state({ strips: [feedStrip({ cs: 'A1', kind: 'arr', stand: '502' }), feedStrip({ cs: 'D1', stand: 'D13' })] }));
  assert.equal(a.stand, '502');
});

test('levels: Aurora wins unless the page holds LND, a go-around or a done transfer', () => {
  const p = loadPage();
  const written = [];
  p.SidFill.autoWrite = (s, op, val, key) => written.push([s.cs, op, val, key]);
  const feed = (cfl) => p.Feed.applyFeed(state({ strips: [feedStrip({ cs: 'L1', kind: 'arr', cfl })] }));
  feed('FL070');
  const s = p.Store.cur().strips[p.Store.cur().strips.length - 1];
  assert.equal(s.cfl, 'FL070');
  feed('7000');
  assert.equal(s.cfl, 'FL070', 'same level in another form keeps the text');
  feed('5000');
  assert.equal(s.cfl, '5000');
  s.bay = 'rwy';
  s.lndP = Date.now();
  s.cfl = 'LND';
  feed('3000');
  assert.equal(s.cfl, 'LND');
  assert.deepEqual(written, [['L1', 'alt', '-2', 'lndSent']]);
  s.lndP = Date.now() - 20000;
  feed('3000');
  assert.equal(s.cfl, '3000', 'after 15 s the feed shows through');
  s.lndP = 0;
  s.xf = { st: 'done' };
  feed('APP');
  assert.equal(s.cfl, '3000');
});

test('headings of arrivals follow Aurora unless typed lately', () => {
  const p = loadPage();
  const feed = (wp) => p.Feed.applyFeed(state({ strips: [feedStrip({ cs: 'H1', kind: 'arr', wp })] }));
  feed('H270');
  const s = p.Store.cur().strips.find((x) => x.cs === 'H1');
  assert.equal(s.hdg, 'H270');
  assert.equal(s.sid, 'H270', 'a new waypoint label becomes the SID cell');
  s.hdg = 'H090';
  s.hdgT = Date.now();
  feed('');
  assert.equal(s.hdg, 'H090');
  s.hdgT = Date.now() - 9000;
  feed('');
  assert.equal(s.hdg, '');
  feed('RWH');
  assert.equal(s.hdg, 'RWH');
});

test('times typed by hand win over the flight plan', () => {
  const p = loadPage();
  const feed = () => p.Feed.applyFeed(state({ strips: [feedStrip({ cs: 'T1', fprem: 'CTOT 0945', eobt: '0900' })] }));
  feed();
  const s = p.Store.cur().strips.find((x) => x.cs === 'T1');
  assert.equal(s.t1, '0945');
  s.t1 = '1000';
  s.t1Man = true;
  feed();
  assert.equal(s.t1, '1000');
  delete s.t1Man;
  feed();
  assert.equal(s.t1, '0945');
});

test('the merge calls the features in order, and hand-made strips only through theirs', () => {
  const p = loadPage();
  const calls = [];
  const steps = [['Create', 'feedManual'], ['Transfer', 'xfApply'], ['SidFill', 'autoFill'], ['SidFill', 'autoWrites'],
    ['AutoMove', 'autoBay'], ['AutoMove', 'followFlight'], ['AutoMove', 'leftFeed']];
  for (const [ns, fn] of steps) {
    p[ns][fn] = (s) => calls.push(fn + ':' + (s && s.cs !== undefined ? s.cs : 'board'));
  }
  p.Store.cur().strips.push({ id: 900, cs: 'MAN1', kind: 'dep', bay: 'pending', man: true, type: 'C172' });
  p.Feed.applyFeed(state({ strips: [feedStrip({ cs: 'D1' }), feedStrip({ cs: 'A1', kind: 'arr' }), feedStrip({ cs: 'MAN1', type: 'B738' })] }));
  assert.deepEqual(calls, [
    'xfApply:D1', 'autoFill:D1', 'autoWrites:D1', 'autoBay:D1', 'followFlight:D1',
    'xfApply:A1', 'followFlight:A1',
    'feedManual:MAN1',
    'leftFeed:board',
  ]);
  assert.equal(p.Store.cur().strips.find((x) => x.cs === 'MAN1').type, 'C172', 'nothing else touches it');
});

test('setConn logs only changes, and not a first report of no connection', () => {
  const run = (reports) => {
    const p = loadPage();
    const log = [];
    p.Log.lg = (y, cs, n) => log.push(n);
    for (const r of reports) p.Feed.setConn(r);
    return log;
  };
  assert.deepEqual(run([false, false]), []);
  assert.deepEqual(run([true, true]), ['Connected to Aurora']);
  assert.deepEqual(run([false, true, false]), ['Connected to Aurora', 'Disconnected from Aurora']);
});

test('api never fails and sends the write header', async () => {
  const sent = [];
  const reply = (body) => ({ json: async () => (typeof body === 'string' ? JSON.parse(body) : body) });
  const replies = [
    () => Promise.reject(new TypeError('Failed to fetch')),
    () => Promise.resolve(reply('<html>')),
    () => Promise.resolve(reply({ error: 'forbidden' })),
    () => Promise.resolve(reply({ ok: true, now: { sq: '4521' } })),
    () => Promise.resolve(reply(null)),
  ];
  const p = loadPage({ fetch: (url, opts) => { sent.push([url, opts]); return replies[sent.length - 1](); } });
  assert.deepEqual(plain(await p.Net.api('assume', 'BAW1')), { ok: false, error: 'bridge not reachable' });
  assert.deepEqual(plain(await p.Net.api('sqk', 'BAW1', '4521')), { ok: false, error: 'bridge not reachable' });
  const refused = await p.Net.api('wp', 'BAW1', '');
  assert.ok(!refused.ok);
  assert.equal(refused.error, 'forbidden');
  assert.ok((await p.Net.api('sqk', 'BAW1', '4521')).ok);
  assert.ok(!(await p.Net.api('x', 'y')).ok);
  assert.equal(sent[0][0], '/api/cmd');
  assert.equal(sent[0][1].method, 'POST');
  assert.equal(sent[0][1].headers['X-Strips'], '1');
  assert.equal(sent[0][1].headers['Content-Type'], 'application/json');
  assert.equal(sent[0][1].body, '{"op":"assume","cs":"BAW1"}');
  assert.equal(sent[2][1].body, '{"op":"wp","cs":"BAW1","value":""}');
});

test('strip predicates: runway conflict, land/G-A/taxi buttons, squawk warning', () => {
  const p = loadPage();
  const b = p.Store.cur();
  b.strips = [];
  const add = (o) => { const s = { id: p.PAGE.uid++, cs: 'X' + p.PAGE.uid, kind: 'arr', bay: 'rwy', ...o }; b.strips.push(s); return s; };
  const d1 = add({ kind: 'dep' }), a1 = add({});
  b.depRwys = ['27R']; b.arrRwys = ['27L'];
  assert.ok(!p.Strips.rwyConflict(b, d1), 'one departure and one arrival on two runways');
  const d2 = add({ kind: 'dep' });
  assert.ok(p.Strips.rwyConflict(b, d1) && p.Strips.rwyConflict(b, d2) && p.Strips.rwyConflict(b, a1));
  b.strips = [d1, a1];
  b.arrRwys = ['27R'];
  assert.ok(p.Strips.rwyConflict(b, d1), 'one runway in use');

  b.strips = [];
  const q1 = add({ bay: 'seq' }), q2 = add({ bay: 'seq' });
  assert.ok(!p.Strips.landBay(q1) && p.Strips.landBay(q2));
  const r = add({ bay: 'rwy' });
  assert.ok(p.Strips.landed(r) && !p.Strips.gaBay(r) && p.Strips.taxiBay(r), 'sample mode: on the runway counts as landed');
  p.LIVE.on = true;
  p.LIVE.conn = true;
  assert.ok(p.Strips.gaBay(r) && !p.Strips.taxiBay(r));
  r.gndAt = Date.now() - 5000;
  assert.ok(p.Strips.gaBay(r));
  r.gndAt = Date.now() - 16000;
  assert.ok(!p.Strips.gaBay(r) && p.Strips.taxiBay(r));

  const sq = (o) => p.Squawk.sqBad({ kind: 'dep', bay: 'pending', asm: 'EGLL_TWR', ...o });
  b.station = 'EGLL_TWR';
  assert.ok(sq({ assr: '4521', aSq: '2000' }));
  assert.ok(!sq({ assr: '4521', aSq: '4521' }));
  assert.ok(!sq({ assr: '4521', aSq: '' }), 'no transponder reply, no warning');
  assert.ok(sq({ assr: '', aSq: '2000' }));
  assert.ok(!sq({ assr: '', aSq: '4521' }));
  assert.ok(!sq({ assr: '4521', aSq: '2000', asm: '' }), 'not assumed: grey, no warning');
  assert.ok(p.Assume.isNA({ asm: '' }) && p.Assume.isNA({ asm: 'EGLL_GND' }) && !p.Assume.isNA({ asm: 'egll_twr' }));
  assert.ok(!p.Assume.isNA({ asm: '', asmOv: Date.now() }));
  assert.ok(!p.Assume.isNA({}), 'sample strips have no asm');
  assert.equal(p.Squawk.curSq({ assr: '', sq: '2000' }), '');
  assert.equal(p.Squawk.curSq({ assr: '', sq: '4521' }), '4521');
  assert.equal(p.Squawk.curSq({ assr: '6100', sq: '4521' }), '6100');
});

test('stripHTML escapes every text taken from a record', () => {
  const p = loadPage();
  const html = p.Strips.stripHTML({ id: 1, cs: '<img src=x onerror=alert(1)>', kind: 'dep', bay: 'pending', rem: '"\'&', type: '<b>', sid: '<i>' });
  assert.ok(!html.includes('<img'));
  assert.ok(html.includes('&lt;img src=x onerror=alert(1)&gt;'));
  assert.ok(html.includes('&quot;&#39;&amp;'));
  const arr = p.Strips.stripHTML({ id: 2, cs: 'A', kind: 'arr', bay: 'seq', cfl: '6000', hdg: '<x>' });
  assert.ok(arr.includes('<b class="ln alt v">6A</b>'));
  assert.ok(arr.includes('&lt;x&gt;'));
});

// The page's files call each other through their namespaces (Board.render(),
// Moves.moveBay()): a name misspelt there, even on a path no other test walks,
// fails here. Comments that name a function are held to the same standard.
test('every namespace member and record member the page names exists', () => {
  const p = loadPage();
  const files = pageScripts();
  const namespaces = new Set();
  const sources = files.map((f) => [f, fs.readFileSync(path.join(root, 'web/board', f), 'utf8')]);
  for (const [, src] of sources) for (const m of src.matchAll(/^var ([A-Z]\w*) = \(function/gm)) namespaces.add(m[1]);
  assert.ok(['Util', 'Board', 'Feed', 'Moves', 'Wire'].every((n) => namespaces.has(n)), [...namespaces].join());
  const records = ['PAGE', 'LIVE', 'LAYOUT'];
  const missing = [];
  for (const [f, src] of sources) {
    for (const m of src.matchAll(/\b([A-Z][A-Za-z]*)\.([A-Za-z_$][\w$]*)/g)) {
      const [, owner, member] = m;
      const known = namespaces.has(owner) || records.includes(owner);
      if (known && !(member in p[owner])) missing.push(`${f}: ${owner}.${member}`);
    }
  }
  assert.deepEqual([...new Set(missing)], []);
  // The records refuse members they do not declare.
  assert.throws(() => { p.PAGE.seel = 1; }, TypeError);
  assert.throws(() => { p.LIVE.connected = true; }, TypeError);
});

test('a bay key such as "__proto__" is a bay like any other', () => {
  const p = loadPage();
  const odd = { cols: [[['pending', 'P'], ['__proto__', 'PROTO', 2], ['constructor', 'CTOR']], [['rwy', 'R'], ['airborne', 'A'], ['seq', 'S']]] };
  assert.ok(p.Profiles.profOk(odd));
  p.Profiles.addProfiles(JSON.parse(JSON.stringify({ ODD: odd })));
  const b = p.Store.cur();
  b.strips = [{ id: 1, cs: 'P1', kind: 'dep', bay: '__proto__' }, { id: 2, cs: 'C1', kind: 'dep', bay: 'constructor' },
    { id: 3, cs: 'T1', kind: 'dep', bay: 'toString' }];
  p.Profiles.applyProfile('ODD');
  assert.equal(p.LAYOUT.PNOW, 'ODD');
  assert.deepEqual(plain(p.LAYOUT.COLS[0].map((x) => x[0])), ['pending', '__proto__', 'constructor']);
  assert.ok(p.Profiles.hasBay('__proto__') && p.Profiles.hasBay('constructor') && !p.Profiles.hasBay('toString'));
  assert.equal(p.Profiles.bayLabel('__proto__'), 'PROTO');
  assert.deepEqual(plain(b.strips.map((s) => s.bay)), ['__proto__', 'constructor', 'pending']);
  assert.equal(p.Profiles.fallbackBay({ kind: 'dep', bay: '__proto__' }), 'pending', 'no fallback table entry');
});

test('the feed of a replay carries its recorded time for the footer, a live feed none', () => {
  const p = loadPage();
  p.Feed.applyFeed(state({ replay: true, replayTime: '09:40:12' }));
  assert.equal(p.LIVE.replay, '09:40:12');
  p.Feed.applyFeed(state({ replay: true, replayTime: '' }));
  assert.equal(p.LIVE.replay, '--:--:--');
  p.Feed.applyFeed(state());
  assert.equal(p.LIVE.replay, '');
});
