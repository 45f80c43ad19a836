// Benchmark of the board page in headless Chromium: one render() with 10, 100,
// 200 and 300 strips on the board, redraws of a 200-strip board after small
// changes, and one applyFeed of a State with 200 strips.
// Goal: a 200-strip board is drawn within one 60 Hz frame (16 ms). The "render N"
// cases draw every strip anew (redrawAll); a plain render() keeps the elements
// of strips whose markup did not change.
//
// Usage: node bench/page_render.mjs [runs]
// Prints the median and the slowest of the runs, in milliseconds. "sync" is the
// call itself (markup, DOM, the forced layout of the scaling step, saving the
// store); "frame" runs until the next animation frame, so style, layout and
// paint of the new markup are included, and so is the work of the strips'
// running animations in that frame ("idle frame" shows that on its own). A
// frame figure cannot fall below one frame interval (16.7 ms at 60 Hz): one
// at that floor means the work fitted into the frame.
import path from 'node:path';
import fs from 'node:fs';
import os from 'node:os';
import { pathToFileURL, fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const runs = Number(process.argv[2]) || 30;
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'halyard-bench-'));
const ctx = await chromium.launchPersistentContext(dir, {
  executablePath: process.env.HALYARD_CHROMIUM || '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-background-networking', '--disable-gpu', '--disable-component-update',
    '--disable-sync', '--no-first-run'],
  viewport: { width: 1600, height: 900 },
});

try {
  const page = ctx.pages()[0] || (await ctx.newPage());
  await page.goto(pathToFileURL(path.join(root, 'web/index.html')).href);
  await page.waitForFunction(() => document.querySelectorAll('#board .strip').length > 0);

  const results = await page.evaluate(async (runs) => {
    const bays = ['pending', 'cleared', 'push', 'taxi', 'rwy', 'airborne', 'hold'];
    const now = Date.now();
    function strip(i) {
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
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    const stats = (a) => {
      const s = [...a].sort((x, y) => x - y);
      return { median: s[Math.floor(s.length / 2)], max: s[s.length - 1] };
    };
    async function measure(prepare, act) {
      const sync = [], full = [];
      for (let r = 0; r < runs + 3; r++) {
        prepare(r);
        await frame();
        const t0 = performance.now();
        act(r);
        const t1 = performance.now();
        await frame();
        const t2 = performance.now();
        if (r >= 3) { sync.push(t1 - t0); full.push(t2 - t0); }
      }
      return { sync: stats(sync), frame: stats(full) };
    }
    const out = {};
    for (const n of [10, 100, 200, 300]) {
      const list = Array.from({ length: n }, (_, i) => strip(i));
      out['render ' + n] = await measure(() => { cur().strips = list.slice(); }, () => redrawAll());
    }
    // The common case: a redraw after which one strip of a bay looks different.
    const list200 = Array.from({ length: 200 }, (_, i) => strip(i));
    cur().strips = list200;
    redrawAll();
    out.animated = ['cflt', 'gaf', 'xpend'].map((c) => document.querySelectorAll('#board .strip.' + c).length);
    out['render 200, one strip changed'] = await measure((r) => { list200[r % 200].rem = 'R' + r; }, () => render());
    out['render 200, nothing changed'] = await measure(() => {}, () => render());
    // A controller's move: a strip leaves one bay for the bottom of another.
    out['render 200, one strip moved'] = await measure((r) => {
      const s = list200.splice(r % 200, 1)[0];
      s.bay = s.kind === 'arr' ? (s.bay === 'seq' ? 'rwy' : 'seq') : bays[(bays.indexOf(s.bay) + 1) % bays.length];
      list200.push(s);
    }, () => render());
    // No redraw at all: what the board's running animations (flashing and
    // marching frames) cost per frame on their own.
    out['idle frame, 200 strips'] = await measure(() => {}, () => {});
    function feedStrip(i, r) {
      const arr = i % 3 === 2;
      return {
        cs: 'EZY' + (1000 + i), kind: arr ? 'arr' : 'dep', type: 'A320', wake: 'M', fr: 'I', icao: 'LFPG',
        sq: '2000', stand: 'A' + (i % 30), airborne: false, alt: String(r), assr: '', cfl: arr ? 'FL070' : '',
        route: 'BPK Q295 BRAIN', fprem: 'CTOT 0945', eobt: '0930', spd: 0, hdg: 270, trk: 270, cruise: 'F350',
        asm: i % 2 ? 'EGLL_TWR' : '', nxt: '', wp: '',
      };
    }
    const feed = (r) => ({
      airport: 'EGLL', connected: true, auroraErr: '', auroraPort: 1130, time: Date.now(),
      strips: Array.from({ length: 200 }, (_, i) => feedStrip(i, r)), atis: 'B', qnh: 1015, metar: '',
      depRwys: ['27R'], arrRwys: ['27L'], station: 'EGLL_TWR', version: 'bench', lan: null, positions: ['AIR'],
    });
    const feeds = Array.from({ length: runs + 3 }, (_, r) => feed(r));
    out['applyFeed 200 (new strips)'] = await measure(() => { cur().strips = []; cur().hidden = []; },
      (r) => applyFeed(feeds[r]));
    out['applyFeed 200 (update)'] = await measure(() => {}, (r) => applyFeed(feeds[r]));
    out.strips = document.querySelectorAll('#board .strip').length;
    // How fast this machine is right now: 1000 plain elements, inserted and laid out.
    out['calibration: 1000 plain divs'] = await measure(() => {}, () => {
      const d = document.createElement('div');
      d.innerHTML = '<div>x</div>'.repeat(1000);
      document.body.appendChild(d);
      void document.body.offsetHeight;
      d.remove();
    });
    return out;
  }, runs);

  console.log(`board page, headless Chromium, ${runs} runs each (ms)`);
  console.log('case'.padEnd(34) + 'sync median  sync max  frame median  frame max');
  for (const [k, v] of Object.entries(results)) {
    if (typeof v !== 'object' || Array.isArray(v)) continue;
    const f = (x) => x.toFixed(2).padStart(8);
    console.log(k.padEnd(34) + f(v.sync.median) + '    ' + f(v.sync.max) + '      ' + f(v.frame.median) + '   ' + f(v.frame.max));
  }
  console.log('strips on the board after the feed: ' + results.strips);
  console.log(`animated strips of the 200-strip board: ${results.animated[0]} flashing for a runway conflict, ` +
    `${results.animated[1]} for a go-around, ${results.animated[2]} with a marching transfer frame`);
} finally {
  await ctx.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
