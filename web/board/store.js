// Store: the strip store S (state.js), one board record per airport, loaded at
// start-up and saved whole by save(), which only Board.render() calls: every
// change to the store ends with a render, and every render saves. Plus the
// sample data of sample mode.
var Store = (function () {
  'use strict';
  var own = Util.own, isObj = Util.isObj;

  // Sample tables (sample mode only).
  var PROF = {
    EGLL: {
      rwys: ['27L', '27R', '09L', '09R'],
      sids: ['BPK 6G', 'CPT 3G', 'DET 2G', 'MID 3G'],
      stands: ['501', '57R', 'D12', 'A23']
    }
  };
  var CS = ['BAW', 'EZY', 'VIR', 'RYR', 'SHT', 'DLH', 'EXS', 'TOM'];
  var TY = [['A320', 'M'], ['B738', 'M'], ['A21N', 'M'], ['B789', 'H'], ['A388', 'J'], ['E190', 'M']];
  var DEST = ['EDDF', 'LEBL', 'LFPG', 'EHAM', 'KJFK', 'EIDW', 'LEMD', 'LIRF'];

  // Airport codes key the store; anything else (a stray "__proto__" included) is refused.
  function apOk(ap) { return typeof ap === 'string' && /^[A-Za-z0-9][A-Za-z0-9_-]{0,11}$/.test(ap); }

  function newBoard() { return { strips: [], hidden: [], atis: '-', rwy: '—', qnh: 1013 }; }
  function cur() { return own(S.d, S.ap) ? S.d[S.ap] : null; }
  function find(id) {
    var b = cur();
    if (!b) return null;
    for (var i = 0; i < b.strips.length; i++) if (b.strips[i].id === id) return b.strips[i];
    return null;
  }
  function nextId() { return PAGE.uid++; }
  // The store as last written. Most renders change nothing in it (a redraw, a
  // feed event that brings the same values), and writing it costs more than
  // comparing it: only a store that differs is written.
  var saved = null;
  function save() {
    var json = JSON.stringify(S);
    if (json === saved) return;
    saved = Util.lsSet(Util.KEY.store, json) ? json : null;
  }

  function idOk(s) { return isObj(s) && typeof s.id === 'number' && isFinite(s.id); }
  function stripOk(s) {
    return idOk(s) && (s.kind === 'dep' || s.kind === 'arr') && typeof s.bay === 'string' && s.bay !== '';
  }
  function strList(v) { return Array.isArray(v) ? v.filter(function (x) { return typeof x === 'string'; }) : null; }

  // One saved board, kept as far as it is usable: records without a kind, bay or
  // id are dropped; members of the wrong type fall back to their defaults.
  function loadBoard(b) {
    if (!isObj(b)) return null;
    var out = newBoard();
    out.strips = Array.isArray(b.strips) ? b.strips.filter(stripOk) : [];
    out.hidden = Array.isArray(b.hidden) ? b.hidden.filter(idOk) : [];
    out.atis = typeof b.atis === 'string' ? b.atis : '-';
    out.rwy = typeof b.rwy === 'string' ? b.rwy : '—';
    out.qnh = typeof b.qnh === 'number' && isFinite(b.qnh) ? b.qnh : 0;
    var dr = strList(b.depRwys), ar = strList(b.arrRwys);
    if (dr) out.depRwys = dr;
    if (ar) out.arrRwys = ar;
    if (typeof b.station === 'string') out.station = b.station;
    if (typeof b.metar === 'string') out.metar = b.metar;
    return out;
  }

  // Builds the store at start-up from browser storage. Sample mode shows the sample
  // airport, so the page always starts on EGLL; the boards of other airports that
  // were saved are kept, not thrown away, and come back when the feed names them.
  function init() {
    S = { ap: 'EGLL', d: {} };
    try {
      var raw = Util.lsGet(Util.KEY.store);
      var j = raw ? JSON.parse(raw) : null;
      if (isObj(j) && isObj(j.d)) {
        Object.keys(j.d).forEach(function (ap) {
          if (!apOk(ap)) return;
          var b = loadBoard(j.d[ap]);
          if (b) S.d[ap] = b;
        });
      }
    } catch (e) {
      S = { ap: 'EGLL', d: {} };
    }
    var top = 0;
    Object.keys(S.d).forEach(function (ap) {
      S.d[ap].strips.concat(S.d[ap].hidden).forEach(function (s) { if (s.id > top) top = s.id; });
    });
    PAGE.uid = Math.floor(top) + 1;
    Object.keys(PROF).forEach(function (ap) { if (!own(S.d, ap)) S.d[ap] = seed(ap); });
  }

  function pick(a) { return a[Math.floor(Math.random() * a.length)]; }
  function rint(lo, hi) { return lo + Math.floor(Math.random() * (hi - lo + 1)); }
  function sample(ap) { return own(PROF, ap) ? PROF[ap] : PROF.EGLL; }

  function mk(ap, kind, bay) {
    var P = sample(ap);
    var t = pick(TY);
    return {
      id: nextId(), cs: pick(CS) + rint(10, 998) + pick(['', 'A', 'K', 'Y']), kind: kind, bay: bay,
      type: t[0], wake: t[1], sq: String(rint(1000, 6999)), fr: 'I',
      stand: kind === 'arr' ? pick(P.stands) : '', icao: pick(DEST),
      clx: '', rem: '', rwy: '', sid: '', t1: '', t2: '', hl: ''
    };
  }

  function seed(ap) {
    var P = sample(ap);
    var r = P.rwys[0];
    var strips = [mk(ap, 'dep', 'pending'), mk(ap, 'dep', 'cleared'), mk(ap, 'dep', 'taxi'),
      mk(ap, 'arr', 'seq'), mk(ap, 'arr', 'seq'), mk(ap, 'arr', 'seq')];
    strips.forEach(function (s) {
      s.rwy = r;
      if (s.kind === 'dep') s.sid = pick(P.sids);
    });
    return { strips: strips, hidden: [], atis: 'D', rwy: r, qnh: 1012 };
  }

  return {
    PROF: PROF, apOk: apOk, newBoard: newBoard, cur: cur, find: find, nextId: nextId, save: save,
    init: init, mk: mk, seed: seed, pick: pick, rint: rint, sample: sample
  };
})();
