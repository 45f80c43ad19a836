// Benchmark of the board page in headless Chromium at 1600x900, on two boards
// of 200 strips: a harsh one (41 strips flashing for a runway conflict, 16
// pending transfers) and a calm one, as live (3 strips on the runway, 4
// transfers). Cases: a full redraw, one feed event, one strip changed, one
// strip moved, a redraw that changes nothing, and an idle frame.
//
// Goals: one feed event or one changed strip within one 60 Hz frame (16.7 ms
// of main-thread time, "main"); a full redraw within two; an idle frame with
// transfers and flashes running under 4 ms. "full, next frame too" is the full
// redraw with the frame after it, where the strips just out of view are drawn;
// "its own frame" is the full redraw's main-thread work up to the end of the
// frame that shows it alone, taken from a trace (see ownFrame).
//
// Usage: node bench/page_render.mjs [runs] [--before <git ref>]
// With --before, the page of that commit (e.g. main) is measured in the same
// run, run by run in turn with this tree's, so the two columns compare like
// with like on a machine whose speed drifts.
//
// Figures are medians of the runs, in ms, with the slowest in brackets:
// "sync" is the call itself (markup, DOM, saving the store); "main" is all the
// renderer's main-thread work from the call until the frame that shows it has
// been drawn (Chromium's own task time: script, style, layout, paint), so
// waiting for the frame does not count; "cpu" is the CPU time of the same
// thread over the same span. Task time is wall-clock time, so when other work
// on the machine takes the processor away from the renderer mid-task, "main"
// grows and "cpu" does not: on a loaded or shared machine, "cpu" is the figure
// that compares. An idle frame's figures are the main thread's work over two
// seconds of the board left alone, per 60 Hz frame.
// "a frame, no call" is the floor of "main": one frame drawn for nothing, with
// the board's animations running and the measuring itself. The last line of a
// board is how long a full redraw takes to reach the screen, by the clock: the
// wait for the display's next frame is in it, and any other load on the machine.
import path from 'node:path';
import fs from 'node:fs';
import os from 'node:os';
import { execFileSync } from 'node:child_process';
import { pathToFileURL, fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const args = process.argv.slice(2);
const beforeAt = args.indexOf('--before');
const beforeRef = beforeAt >= 0 ? args.splice(beforeAt, 2)[1] : '';
const runs = Number(args[0]) || 20;

// The page of another commit, unpacked into a temporary folder.
function pageAt(ref, dir) {
  const tar = execFileSync('git', ['-C', root, 'archive', '--format=tar', ref, 'web'], { maxBuffer: 1 << 28 });
  fs.mkdirSync(dir, { recursive: true });
  execFileSync('tar', ['-x', '-C', dir], { input: tar });
  return path.join(dir, 'web/index.html');
}

const IDLE_MS = 2000;
const WARM_UP = 20; // full redraws before anything is measured
const FRAME_MS = 1000 / 60;

const stats = (a) => {
  const s = [...a].sort((x, y) => x - y);
  return { median: s[Math.floor(s.length / 2)], max: s[s.length - 1] };
};

// The renderer main thread's task time and CPU time so far, in ms.
const taskMs = async (cdp) => {
  const m = await cdp.send('Performance.getMetrics');
  const get = (name) => m.metrics.find((x) => x.name === name).value * 1000;
  return { task: get('TaskDuration'), cpu: get('ThreadTime') };
};

// Sets up one board in every page (one per commit measured) and measures every
// case on them, run by run in turn, so that a machine whose speed drifts
// weighs on each page alike.
async function measureBoard(pages, board) {
  for (const { page } of pages) await page.evaluate(`(${benchSetup.toString()})(${runs}, ${JSON.stringify(board)})`);
  const names = await pages[0].page.evaluate(() => Object.keys(window.__bench.cases));
  const outs = pages.map(() => ({}));
  // A page's first few dozen redraws run slower (its script is still being
  // compiled, its heap still growing): without this, whichever case comes
  // first pays for it.
  for (let w = 0; w < WARM_UP; w++) {
    for (const { page } of pages) {
      await page.evaluate(async () => { window.__bench.cases['full redraw'].act(); await window.__bench.drawn(); });
    }
  }
  for (const name of names) {
    const sync = pages.map(() => []), main = pages.map(() => []), cpu = pages.map(() => []), shown = pages.map(() => []);
    for (let r = 0; r < runs + 3; r++) {
      for (const [i, { page, cdp }] of pages.entries()) {
        await page.evaluate(([name, r]) => { window.__bench.cases[name].prepare(r); return window.__bench.frame(); }, [name, r]);
        const t0 = await taskMs(cdp);
        const [s, w] = await page.evaluate(async ([name, r]) => {
          const a = performance.now();
          window.__bench.cases[name].act(r);
          const b = performance.now();
          await window.__bench.drawn();
          const c = performance.now();
          for (let f = window.__bench.cases[name].frames || 1; f > 1; f--) await window.__bench.drawn();
          return [b - a, c - a];
        }, [name, r]);
        const t1 = await taskMs(cdp);
        if (r >= 3) { sync[i].push(s); main[i].push(t1.task - t0.task); cpu[i].push(t1.cpu - t0.cpu); shown[i].push(w); }
      }
    }
    pages.forEach((_, i) => {
      outs[i][name] = { sync: stats(sync[i]), main: stats(main[i]), cpu: stats(cpu[i]), shown: stats(shown[i]) };
    });
  }
  const own = await ownFrame(pages);
  pages.forEach((_, i) => { outs[i].ownFrame = own[i]; });
  for (const [i, p] of pages.entries()) Object.assign(outs[i], await idleFrames(p));
  return outs;
}

// A full redraw's own frame, from a trace: the main-thread tasks from the call
// to the end of the first frame painted after it. "main" reads Chromium's task
// time once that frame is drawn, and so also counts whatever the page runs
// before the reading arrives: a late frame's successor starts at once, with
// the strips a full redraw leaves out of view for it.
async function ownFrame(pages) {
  for (const p of pages) {
    p.events = [];
    p.cdp.on('Tracing.dataCollected', (d) => p.events.push(...d.value));
    await p.cdp.send('Tracing.start', { categories: 'toplevel,devtools.timeline,blink.user_timing', transferMode: 'ReportEvents' });
  }
  for (let r = 0; r < runs + 3; r++) {
    for (const { page } of pages) {
      await page.evaluate(async (r) => {
        await window.__bench.frame();
        performance.mark('bench-call-' + r);
        window.__bench.cases['full redraw'].act(r);
        await window.__bench.drawn();
        await window.__bench.drawn();
      }, r);
    }
  }
  const out = [];
  for (const p of pages) {
    const done = new Promise((r) => p.cdp.once('Tracing.tracingComplete', r));
    await p.cdp.send('Tracing.end');
    await done;
    const work = frameWork(p.events);
    out.push({ main: stats(work.map((w) => w.main)), cpu: stats(work.map((w) => w.cpu)) });
  }
  return out;
}

function frameWork(events) {
  // The page's main thread: the one that lays out.
  const layouts = new Map();
  for (const e of events) if (e.name === 'Layout') layouts.set(e.pid + ':' + e.tid, (layouts.get(e.pid + ':' + e.tid) || 0) + 1);
  const thread = [...layouts].sort((a, b) => b[1] - a[1])[0][0];
  const main = events.filter((e) => e.pid + ':' + e.tid === thread && e.ph === 'X' && e.dur !== undefined)
    .sort((a, b) => a.ts - b.ts);
  const tasks = [];
  let end = -1;
  for (const e of main) if (e.ts >= end) { tasks.push(e); end = e.ts + e.dur; }
  const calls = events.filter((e) => /^bench-call-\d+$/.test(e.name) && Number(e.name.slice(11)) >= 3)
    .map((e) => e.ts).sort((a, b) => a - b);
  return calls.map((t) => {
    const paint = main.find((e) => e.ts > t && (e.name === 'Paint' || e.name === 'Layerize'));
    const task = paint && tasks.find((e) => e.ts <= paint.ts && e.ts + e.dur >= paint.ts + paint.dur);
    const until = task ? task.ts + task.dur : paint ? paint.ts + paint.dur : t;
    let wall = 0, cpu = 0;
    for (const e of tasks) {
      const part = Math.max(0, Math.min(e.ts + e.dur, until) - Math.max(e.ts, t));
      wall += part;
      // A task's CPU time (tdur) counted in the share of it inside the window.
      if (part > 0) cpu += e.dur > 0 ? (part / e.dur) * (e.tdur ?? e.dur) : 0;
    }
    return { main: wall / 1000, cpu: cpu / 1000 };
  });
}

async function idleFrames({ page, cdp }) {
  const out = {};
  // An idle frame: two seconds of the board left alone (its animations, its
  // one-second timers), per 60 Hz frame. Nothing may ask for frames meanwhile:
  // an animation frame callback would make every frame a main-thread frame.
  const idle = [], idleCpu = [];
  for (let r = 0; r < Math.max(3, Math.ceil(runs / 5)); r++) {
    const t0 = await taskMs(cdp);
    await page.waitForTimeout(IDLE_MS);
    const t1 = await taskMs(cdp);
    idle.push((t1.task - t0.task) / (IDLE_MS / FRAME_MS));
    idleCpu.push((t1.cpu - t0.cpu) / (IDLE_MS / FRAME_MS));
  }
  out['idle frame'] = { sync: null, main: stats(idle), cpu: stats(idleCpu) };
  out.animated = await page.evaluate(() => window.__bench.animated);
  return out;
}

// The page part of the setup, for one board (sent as source: it runs in the
// page). The page's functions are looked up in either shape the board page has
// had: namespaces (Store.cur) or, before them, globals (cur).
function benchSetup(runs, boardName) {
  const P = typeof Store === 'object'
    ? { cur: Store.cur, render: Board.render, redrawAll: Board.redrawAll, applyFeed: Feed.applyFeed }
    : { cur: window.cur, render: window.render, redrawAll: window.redrawAll, applyFeed: window.applyFeed };
  const bays = ['pending', 'cleared', 'push', 'taxi', 'rwy', 'airborne', 'hold'];
  const now = Date.now();
  function harsh(i) {
    const arr = i % 3 === 2;
    return {
      id: 10000 + i, cs: 'BAW' + (100 + i), kind: arr ? 'arr' : 'dep',
      bay: arr ? (i % 9 === 2 ? 'rwy' : 'seq') : bays[i % bays.length],
      type: 'A320', wake: 'M', fr: 'I', sq: i % 4 ? '4' + String(i % 512).padStart(3, '0') : '2000',
      assr: i % 5 ? '' : '6100', stand: '5' + (i % 40), clx: i % 2 ? 'BPK' : '', rem: i % 7 ? '' : 'VFR DEP',
      rwy: '27L', sid: 'BPK 6G 27L', t1: '0945', t2: '', hl: i % 11 ? '' : 'b', icao: 'EDDF', qnh: 1015,
      cfl: arr ? '5000' : '', hdg: arr ? 'H270' : '', airAt: i % 7 === 5 ? now - 30000 : undefined,
      asm: 'EGLL_TWR', xf: i % 13 === 0 ? { to: 'EGLL_APP', st: 'pend', at: now } : null,
    };
  }
  // As live: the bays spread evenly, a handful on the runway, a few transfers.
  function calm(i) {
    const s = harsh(i);
    const spread = ['pending', 'cleared', 'push', 'taxi', 'airborne', 'hold'];
    s.bay = i < 3 ? 'rwy' : s.kind === 'arr' ? 'seq' : spread[i % spread.length];
    s.xf = [10, 40, 70, 100].includes(i) ? { to: 'EGLL_APP', st: 'pend', at: now } : null;
    return s;
  }
  function feedOf(s, r) {
    return {
      cs: s.cs, kind: s.kind, type: s.type, wake: s.wake, fr: s.fr, icao: s.kind === 'arr' ? 'EGLL' : s.icao,
      sq: s.sq, stand: s.stand, airborne: false, alt: String(r), assr: s.assr, cfl: s.cfl, route: 'BPK Q295 BRAIN',
      fprem: 'CTOT 0945', eobt: '', spd: 0, hdg: 270, trk: 270, cruise: 'F350', asm: s.asm, nxt: '',
      wp: s.kind === 'dep' ? 'BPK6G' : '',
    };
  }
  function feedState(strips) {
    return {
      airport: 'EGLL', connected: true, auroraErr: '', auroraPort: 1130, time: Date.now(), strips, atis: 'B', qnh: 1015,
      metar: '', depRwys: ['27R'], arrRwys: ['27L'], station: 'EGLL_TWR', version: 'bench', lan: null, positions: ['AIR'],
    };
  }
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  // After the next frame has been drawn: a task queued from its animation frame
  // callback runs once that frame's style, layout and paint are done.
  const drawn = () => new Promise((r) => requestAnimationFrame(() => {
    const c = new MessageChannel();
    c.port1.onmessage = () => r();
    c.port2.postMessage(0);
  }));
  const list = Array.from({ length: 200 }, (_, i) => (boardName === 'calm' ? calm : harsh)(i));
  const feeds = Array.from({ length: runs + 3 }, (_, r) => list.map((s) => feedOf(s, r)));
  const board = P.cur();
  board.strips = list;
  board.hidden = [];
  P.applyFeed(feedState(feeds[0]));
  P.redrawAll();
  const cases = {
    // No call: what measuring one drawn frame costs by itself (the floor of "main").
    'a frame, no call': { prepare() {}, act() {} },
    'full redraw': { prepare() {}, act() { P.redrawAll(); } },
    // The same, until the frame after: a bay drawn from scratch shows what is in
    // view first and draws the strips just beyond its edges a frame later.
    'full, next frame too': { prepare() {}, act() { P.redrawAll(); }, frames: 2 },
    // One strip's SID label changes in Aurora; the other 199 come as before.
    'one feed event': { prepare(r) { feeds[r][(r * 7) % 200].wp = 'CPT3G'; }, act(r) { P.applyFeed(feedState(feeds[r])); } },
    'one strip changed': { prepare(r) { board.strips[(r * 7) % 200].rem = 'R' + r; }, act() { P.render(); } },
    // A controller's move: a strip leaves one bay for the bottom of another.
    'one strip moved': {
      prepare(r) {
        const s = board.strips.splice((r * 7) % 200, 1)[0];
        s.bay = s.kind === 'arr' ? (s.bay === 'seq' ? 'rwy' : 'seq') : bays[(bays.indexOf(s.bay) + 1) % bays.length];
        board.strips.push(s);
      },
      act() { P.render(); },
    },
    'nothing changed': { prepare() {}, act() { P.render(); } },
  };
  const animated = [board.strips.filter((s) => s.bay === 'rwy').length, board.strips.filter((s) => s.xf && s.xf.st === 'pend').length];
  window.__bench = { cases, frame, drawn, animated };
}

const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'halyard-bench-'));
const pages = [];
if (beforeRef) pages.push([`before (${beforeRef})`, pageAt(beforeRef, path.join(tmp, 'before'))]);
pages.push(['after (this tree)', path.join(root, 'web/index.html')]);

const results = [];
let profiles = 0;
async function openPage(file) {
  const ctx = await chromium.launchPersistentContext(path.join(tmp, 'profile-' + profiles++), {
    executablePath: process.env.HALYARD_CHROMIUM || '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-background-networking', '--disable-gpu', '--disable-component-update',
      '--disable-sync', '--no-first-run'],
    viewport: { width: 1600, height: 900 },
  });
  const page = ctx.pages()[0] || (await ctx.newPage());
  const cdp = await ctx.newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(pathToFileURL(file).href);
  await page.waitForFunction(() => document.querySelectorAll('#board .strip').length > 0);
  return { ctx, page, cdp };
}
try {
  for (const board of ['harsh', 'calm']) {
    const open = [];
    try {
      for (const [, file] of pages) open.push(await openPage(file));
      const outs = await measureBoard(open, board);
      pages.forEach(([label], i) => results.push({ label, board, r: outs[i] }));
    } finally {
      for (const p of open) await p.ctx.close();
    }
  }
} finally {
  fs.rmSync(tmp, { recursive: true, force: true });
}

const f = (x) => (x === null ? '' : `${x.median.toFixed(1)} (${x.max.toFixed(1)})`).padStart(14);
console.log(`board page, headless Chromium 1600x900, 200 strips, ${runs} runs per case; ms, median (slowest)`);
for (const board of ['harsh', 'calm']) {
  const mine = results.filter((x) => x.board === board);
  const [rwy, xf] = mine[0].r.animated;
  console.log(`\n${board} board: ${rwy} strips on the runway (flashing), ${xf} pending transfers`);
  console.log('case'.padEnd(20) + mine.map((x) => `${x.label}: sync, main, cpu`.padStart(44)).join(''));
  const row = (name, cells) => console.log(name.padEnd(20) + cells.map((c) => c.map(f).join('') + '  ').join(''));
  for (const name of Object.keys(mine[0].r).filter((k) => k !== 'animated' && k !== 'ownFrame')) {
    row(name, mine.map((x) => [x.r[name].sync, x.r[name].main, x.r[name].cpu]));
  }
  console.log('full redraw, its own frame (traced):');
  row('', mine.map((x) => [null, x.r.ownFrame.main, x.r.ownFrame.cpu]));
  console.log('full redraw, from the call to its frame drawn (wall clock):');
  row('', mine.map((x) => [x.r['full redraw'].shown, null, null]));
}
