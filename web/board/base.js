// Board page, shared ground: browser storage, text helpers, the toast, server
// calls and the hooks through which later features join the feed merge.
// Classic script: its top-level names are the page's globals.

// ---- browser storage -------------------------------------------------------
// Every key the page uses. Storage can be switched off or full; every access is
// guarded so the page then simply works without memory.
var KEY = {
  store: 'ivaoStripsUK2', // JSON of the store S
  profile: 'hydProfile', // id of the chosen board profile
  autoBay: 'hydAutoBay', // "1"/"0", Auto-move bays; absent means on
  tap2: 'hydTap2', // "1"/"0", Tap-2-move; absent means on
  log: 'hydLog', // JSON of the session log, removed at every page start
  mapPts: 'ivaoMapPts_' // + map key: JSON list of the boxes drawn on that map
};

function lsGet(k) {
  try { return localStorage.getItem(k); } catch (e) { return null; }
}
function lsSet(k, v) {
  try { localStorage.setItem(k, v); return true; } catch (e) { return false; }
}
function lsDel(k) {
  try { localStorage.removeItem(k); } catch (e) { /* storage off: nothing to remove */ }
}
function TAP2() { return lsGet(KEY.tap2) !== '0'; }
function autoBayStored() { return lsGet(KEY.autoBay) !== '0'; }
// The boxes of one map, or null when none are stored (or what is stored is no list).
function mapPtsGet(mapKey) {
  try {
    var v = JSON.parse(lsGet(KEY.mapPts + mapKey));
    return Array.isArray(v) ? v : null;
  } catch (e) { return null; }
}
function mapPtsSet(mapKey, list) { return lsSet(KEY.mapPts + mapKey, JSON.stringify(list)); }

// ---- text ------------------------------------------------------------------
function txt(v) { return v == null ? '' : typeof v === 'string' ? v : String(v); }
function esc(v) {
  return txt(v).replace(/[&<>"']/g, function (c) {
    return c === '&' ? '&amp;' : c === '<' ? '&lt;' : c === '>' ? '&gt;' : c === '"' ? '&quot;' : '&#39;';
  });
}
function own(o, k) { return o != null && Object.prototype.hasOwnProperty.call(o, k); }
function isObj(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
function pad2(n) { return (n < 10 ? '0' : '') + n; }

// Aurora refuses commands for aircraft the controller does not hold with several
// wordings; the controller sees one.
function NA(t) { return /not assumed/i.test(txt(t)) ? 'Aircraft not assumed!' : t; }

// ---- page-wide state shared by the features -------------------------------
var LIVE = { on: false, conn: false, ver: '' }; // __c appears once the connection state is known
var POS = ['AIR', 'GMC', 'GMP']; // controller positions this board covers
var localEdit = true; // LOCAL EDIT mode
var AUTOBAY = true; // Auto-move bays, read from storage at start-up
var LASTSEEN = new Set(); // callsigns of the latest event
var SIDS = {}; // the SID table, {} until loaded
var UPD = null; // the update record, when the program has one
var MAP = null; // the airport map in use

// ---- hooks -----------------------------------------------------------------
// Features built on this foundation (automatic moves, SID auto-fill and label
// writes, hand-made strips, transfers, the session log, airport maps) plug their
// steps in here. An empty slot does nothing: until a feature fills it, the
// board simply lacks that behaviour.
var HOOK = {
  linkManual: null, // (s, x, board): merge a feed strip into a hand-made strip
  xfApply: null, // (s, x): follow a pending transfer
  autoWrite: null, // (s, op, val, key): one throttled label write to Aurora
  sidFill: null, // (s, board, ap): SID auto-fill of a departure
  autoWrites: null, // (s, x, board, ap): automatic SID and level writes of a departure
  autoBay: null, // (s, x, board): automatic bay moves of a departure
  motion: null, // (s, x, board, isNew): take-off, landing, go-around, arrival moves
  leftFeed: null, // (board, seen): strips that left the feed
  logEv: null, // (type, cs, note): session log
  sidsLoaded: null, // (): the SID table has arrived
  mapsFor: null, // (board): fetch the maps the board needs
  manualLoop: null, // every 6 s: match hand-made strips
  ticks: null, // every 1 s: transfer, airborne and go-around ticks
  wire: null // (): handlers of the board's controls
};
function hook(name) {
  var f = HOOK[name];
  if (typeof f !== 'function') return undefined;
  return f.apply(null, Array.prototype.slice.call(arguments, 1));
}

// ---- toast -----------------------------------------------------------------
var toastTimer = 0;
function toast(m) {
  var el = document.getElementById('toast');
  if (!el) return;
  el.textContent = txt(NA(m));
  el.classList.add('on');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(function () { el.classList.remove('on'); }, 1800);
}

// ---- server calls ----------------------------------------------------------
var BRIDGE_DOWN = 'bridge not reachable';

// Never rejects: a program that cannot be reached, or a reply that is not a JSON
// object, reads as {ok: false, error: "bridge not reachable"}. Callers test `ok`;
// the server's refusals (400, 403) carry only `error` and so count as failures.
function api(op, cs, value) {
  var body = { op: op, cs: cs };
  if (value !== undefined) body.value = value;
  var down = function () { return { ok: false, error: BRIDGE_DOWN }; };
  try {
    return fetch('/api/cmd', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Strips': '1' },
      body: JSON.stringify(body)
    }).then(function (r) { return r.json(); })
      .then(function (j) { return isObj(j) ? j : down(); }, down);
  } catch (e) {
    return Promise.resolve(down());
  }
}

// The page talks to a program only when the program served it; opened from a
// file it has no server to ask.
function served() {
  return typeof location !== 'undefined' && /^https?:$/.test(location.protocol);
}

// GET of a JSON document; resolves to the parsed value or null on any failure.
function getJSON(path) {
  if (!served()) return Promise.resolve(null);
  try {
    return fetch(path).then(function (r) { return r.ok ? r.json() : null; })
      .catch(function () { return null; });
  } catch (e) {
    return Promise.resolve(null);
  }
}
