// Loads the board page's scripts into a fresh Node context, without a document,
// so the pure parts (formatters, profile checks, the feed merge, a feature's
// rules) can be tested quickly. The scripts are those index.html loads, in its
// order, but for start-up (main.js). Drawing is replaced by a counter; tests
// read and set the page's records and namespaces on the returned context, and
// may stand in for any namespace's function (`p.Log.lg = ...`), since the page
// always calls other files' functions through their namespace.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// The page's scripts, in the order index.html loads them.
export function pageScripts() {
  const html = fs.readFileSync(path.join(root, 'web/index.html'), 'utf8');
  return [...html.matchAll(/<script src="board\/([^"]+)"><\/script>/g)].map((m) => m[1]);
}
const SKIP = new Set(['errors.js', 'main.js']); // the head's error list and start-up need a window

export function memoryStorage(initial = {}) {
  const m = new Map(Object.entries(initial));
  return {
    getItem: (k) => (m.has(k) ? m.get(k) : null),
    setItem: (k, v) => { m.set(k, String(v)); },
    removeItem: (k) => { m.delete(k); },
    map: m,
  };
}

export function loadPage({ storage = memoryStorage(), fetch } = {}) {
  const ctx = vm.createContext({ console, localStorage: storage, fetch, setTimeout, clearTimeout });
  for (const f of pageScripts().filter((f) => !SKIP.has(f))) {
    const code = fs.readFileSync(path.join(root, 'web/board', f), 'utf8');
    vm.runInContext(code, ctx, { filename: f });
  }
  ctx.renders = 0;
  ctx.Board.render = () => { ctx.renders++; };
  ctx.Shell.connWarn = () => {};
  ctx.Store.init();
  return ctx;
}

// A State as the server sends it, with overrides.
export function state(over = {}) {
  return {
    airport: 'EGLL', connected: true, auroraErr: '', auroraPort: 1130, time: 1,
    strips: [], atis: 'A', qnh: 1015, metar: 'EGLL 011250Z', depRwys: ['27R'], arrRwys: ['27L'],
    station: 'EGLL_TWR', version: '1.0.0', lan: null, positions: ['GMC', 'AIR'], replay: false, replayTime: '',
    ...over,
  };
}

// A feed strip with every key present, with overrides.
export function feedStrip(over = {}) {
  return {
    cs: 'BAW1', kind: 'dep', type: 'A320', wake: 'M', fr: 'I', icao: 'EDDF', sq: '2000', stand: '',
    airborne: false, alt: '0', assr: '', cfl: '', route: 'BPK Q295', fprem: '', eobt: '', spd: 0, hdg: 0,
    trk: 0, cruise: 'F350', asm: '', nxt: '', wp: '', ...over,
  };
}
