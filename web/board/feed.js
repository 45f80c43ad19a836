// Feed: the live feed. Each State from /events is merged into the store, then
// drawn. What the controller does on the board lives only in the store; what
// Aurora knows comes from the feed. The merge calls the features' steps
// directly, in the order they must run (see mergeStrip).
var Feed = (function () {
  'use strict';

  var HDG_HOLD_MS = 8000; // a heading typed on the page outlives the feed this long
  var LND_HOLD_MS = 15000; // the page shows LND this long after a strip is put on the runway
  var LND_WATCH_MS = 30000; // and keeps writing the landing label this long
  var GA_HOLD_MS = 15000; // the level shown after the G/A button holds this long
  var CTOT_RE = /CTOT\s*[:\/-]?\s*([01]\d|2[0-3]):?([0-5]\d)/i;

  // ---- reading an event defensively ------------------------------------------
  // The server's contract is strict, but a page must survive a newer or broken
  // server: every member is read with its type checked and falls back to empty.
  function fText(v) { return typeof v === 'string' ? v : typeof v === 'number' && isFinite(v) ? String(v) : ''; }
  function fNum(v) { return typeof v === 'number' && isFinite(v) ? v : 0; }
  function fList(v) {
    return Array.isArray(v) ? v.filter(function (x) { return typeof x === 'string' && x !== ''; }) : [];
  }
  var FEED_TEXTS = ['type', 'wake', 'fr', 'icao', 'sq', 'stand', 'alt', 'assr', 'cfl', 'route', 'fprem', 'eobt',
    'cruise', 'asm', 'nxt', 'wp'];
  function feedStrip(x) {
    if (!Util.isObj(x)) return null;
    var o = { cs: fText(x.cs).trim(), kind: x.kind, airborne: x.airborne === true,
      spd: fNum(x.spd), hdg: fNum(x.hdg), trk: fNum(x.trk) };
    FEED_TEXTS.forEach(function (k) { o[k] = fText(x[k]); });
    return o.cs ? o : null;
  }

  // TOBT from the flight plan's EOBT: its first four digits, or nothing.
  function tobtOf(eobt) {
    var d = Util.txt(eobt).replace(/\D/g, '');
    return d.length >= 4 ? d.slice(0, 4) : '';
  }
  // CTOT from the flight-plan remarks, as four digits, or nothing.
  function ctotOf(fprem) {
    var m = CTOT_RE.exec(Util.txt(fprem));
    return m ? m[1] + m[2] : '';
  }
  // Levels compare by what they mean ("FL070" is "7000"); labels that read as no
  // level compare as typed.
  function sameAlt(a, b) {
    var na = Strips.normAlt(a), nb = Strips.normAlt(b);
    return (na !== null ? na : Util.txt(a).trim().toUpperCase()) === (nb !== null ? nb : Util.txt(b).trim().toUpperCase());
  }
  function isHdgLabel(w) { return /^H\d{3}$/.test(w) || w === 'SAH' || w === 'RWH'; }

  // ---- the merge -------------------------------------------------------------
  function applyFeed(f) {
    if (!Util.isObj(f)) return;
    var now = Date.now();
    // Live mode, connection, version, positions.
    LIVE.on = true;
    setConn(f.connected === true);
    try { Shell.connWarn(f); } catch (e) { /* the banner is a courtesy; the merge goes on */ }
    LIVE.ver = fText(f.version);
    LIVE.replay = f.replay === true ? fText(f.replayTime) || '--:--:--' : '';
    var pos = fList(f.positions);
    if (pos.length) PAGE.POS = pos;

    // The feed's airport is the one on screen. An event without a usable
    // airport (the core has not started) leaves the board that is shown.
    var ap = typeof f.airport === 'string' ? f.airport.trim() : '';
    if (!Store.apOk(ap)) ap = S.ap;
    if (!Util.own(S.d, ap)) S.d[ap] = Store.newBoard();
    S.ap = ap;
    var board = S.d[ap];

    // Runways in use; empty lists keep what the board had.
    var dr = fList(f.depRwys), ar = fList(f.arrRwys);
    if (dr.length) { board.depRwys = dr; board.rwy = dr[0]; }
    if (ar.length) board.arrRwys = ar;

    // The station first: the automatic moves of the strips below tell the
    // controller's own aircraft from others' by it, on the page's first event too.
    board.station = fText(f.station);

    // Strips. Before the server's first traffic list "strips" is null: the
    // strips of the board then stay as they are.
    if (Array.isArray(f.strips)) {
      var seen = new Set();
      var byCs = new Map();
      board.hidden.forEach(function (s) { if (!byCs.has(s.cs)) byCs.set(s.cs, s); });
      for (var i = board.strips.length - 1; i >= 0; i--) byCs.set(board.strips[i].cs, board.strips[i]);
      f.strips.forEach(function (raw) {
        var x = feedStrip(raw);
        if (!x) return;
        seen.add(x.cs);
        // A kind this page does not know is left alone, but still counts as present.
        if (x.kind !== 'dep' && x.kind !== 'arr') return;
        var s = byCs.get(x.cs), isNew = false;
        if (!s) {
          s = newFeedStrip(x, board);
          board.strips.push(s);
          byCs.set(x.cs, s);
          isNew = true;
        }
        mergeStrip(s, x, board, ap, now, isNew);
      });
      PAGE.LASTSEEN = seen;
      AutoMove.leftFeed(board, seen);
    }

    // Airport data.
    board.atis = fText(f.atis) || '-';
    board.qnh = fNum(f.qnh);
    board.metar = fText(f.metar);

    // The selection goes with its strip.
    if (PAGE.sel !== null && !Store.find(PAGE.sel)) PAGE.sel = null;
    Board.render();
  }

  function newFeedStrip(x, board) {
    return {
      id: Store.nextId(), cs: x.cs, kind: x.kind, bay: Profiles.entryBay(x),
      stand: '', clx: '', rem: '', sid: '', t1: '', t2: '', hl: '',
      rwy: board.rwy === '—' ? '' : board.rwy
    };
  }

  // Merges one feed strip x into its record s.
  function mergeStrip(s, x, board, ap, now, isNew) {
    if (s.man) {
      Create.feedManual(s, x, board);
      return;
    }
    // Aurora's view of the aircraft
    s.kind = x.kind;
    s.type = x.type; s.wake = x.wake; s.fr = x.fr; s.sq = x.sq; s.icao = x.icao;
    s.route = x.route; s.fprem = x.fprem; s.cruise = x.cruise;
    s.asm = x.asm; s.nxt = x.nxt;
    Transfer.xfApply(s, x);

    // SID from Aurora's waypoint label, when that label changes
    if (x.wp && x.wp !== s.aWp && Strips.vfrKind(s) !== 'vfrdep') s.sid = x.wp;
    s.aWp = x.wp;

    // Heading of an arrival: Aurora's heading label, unless one was just typed here
    if (s.kind === 'arr') {
      var typedLately = s.hdgT && now - s.hdgT < HDG_HOLD_MS;
      var xfDone = s.xf && s.xf.st === 'done';
      if (!xfDone && isHdgLabel(x.wp) && !typedLately) s.hdg = x.wp;
      else if (s.hdg && !typedLately) s.hdg = '';
    }

    mergeSquawk(s, x);

    // Stand: an arrival follows Aurora's stand when that changes; a departure only
    // takes one while the strip has none.
    if (s.kind === 'arr') {
      if (x.stand && x.stand !== s.aStand) { s.stand = x.stand; s.aStand = x.stand; }
    } else if (!s.stand && x.stand) s.stand = x.stand;

    mergeLevel(s, x, now);

    if (!s.rwyManual) {
      var rl = s.kind === 'dep' ? board.depRwys : board.arrRwys;
      if (rl && rl.length) s.rwy = rl[0];
    }
    if (s.kind === 'arr') s.icao = ap;
    if (s.kind === 'dep') {
      SidFill.autoFill(s, ap);
      if (!s.t2Man) s.t2 = tobtOf(x.eobt);
      if (!s.t1Man) s.t1 = ctotOf(x.fprem);
    }
    if (x.asm && !s.asmSeen) {
      // First sight of the aircraft assumed: the label writes get a fresh series.
      s.asmSeen = true;
      ['wpSent', 'cflSent', 'pWpS', 'pAltS'].forEach(function (k) { delete s[k + 'N']; });
    }
    if (s.kind === 'dep') {
      SidFill.autoWrites(s, x, board, ap);
      AutoMove.autoBay(s, x, board);
    }
    AutoMove.followFlight(s, x, board, isNew);
  }

  function mergeSquawk(s, x) {
    s.aAssr = x.assr;
    s.aSq = x.sq;
    if (s.sqP) {
      var eff = x.assr || (Squawk.SQ_OK(x.sq) ? x.sq : '');
      var pair = x.assr + '|' + x.sq;
      var stale = Array.isArray(s.sqP.ok) ? s.sqP.ok : [];
      if (eff === s.sqP.v || stale.indexOf(pair) < 0) delete s.sqP;
    }
    s.assr = s.sqP ? Util.txt(s.sqP.v) : x.assr;
  }

  function mergeLevel(s, x, now) {
    var xc = x.cfl;
    if (s.kind === 'arr' && s.bay === 'rwy' && s.lndP && now - s.lndP < LND_WATCH_MS && Strips.normAlt(xc) !== '-2') {
      // Put on the runway by hand: the page keeps telling Aurora it is landing.
      if (s.lndSent !== '-2') SidFill.autoWrite(s, 'alt', '-2', 'lndSent');
      if (now - s.lndP < LND_HOLD_MS) s.cfl = 'LND';
      else if (!sameAlt(s.cfl, xc)) s.cfl = xc;
      return;
    }
    var gaHold = s.gaBtn && s.airAt && now - s.airAt < GA_HOLD_MS;
    var xfDoneArr = s.kind === 'arr' && s.xf && s.xf.st === 'done';
    if (!gaHold && !xfDoneArr && !sameAlt(s.cfl, xc)) s.cfl = xc;
  }

  // ---- connection status -----------------------------------------------------
  function setConn(v) {
    v = !!v;
    if (LIVE.__c === undefined) {
      // The first report of no connection only records it: the page just opened.
      if (!v) { LIVE.conn = false; LIVE.__c = false; return; }
    } else if (LIVE.conn === v) {
      return;
    }
    LIVE.conn = v;
    LIVE.__c = true;
    Log.lg('CN', '', v ? 'Connected to Aurora' : 'Disconnected from Aurora');
  }

  // Live mode with Aurora connected: the condition of every command to Aurora.
  function connected() { return LIVE.on && LIVE.conn; }

  // ---- the event stream --------------------------------------------------------
  var source = null;
  var FEED_REOPEN_MS = 3000;

  // One stream message: a State is merged; anything else is ignored.
  function onMessage(data) {
    var f;
    try { f = JSON.parse(data); } catch (e) { return; }
    if (Util.isObj(f)) applyFeed(f);
  }

  function openFeed() {
    var es = new EventSource('/events');
    source = es;
    es.onmessage = function (ev) { onMessage(ev.data); };
    es.onerror = function () {
      setConn(false);
      Board.render();
      // The browser retries a dropped stream by itself, but gives up for good on
      // an error reply (a program still starting, a proxy): then try again here.
      if (es.readyState === 2 && source === es) {
        setTimeout(function () { if (source === es) openFeed(); }, FEED_REOPEN_MS);
      }
    };
  }

  // A page that has been replaced (the session ended, the program restarts)
  // takes no more events: nothing is left to merge them into.
  function closeFeed() {
    var es = source;
    source = null;
    if (es) es.close();
  }

  function canStream() { return Net.served() && typeof EventSource === 'function'; }
  function streaming() { return source !== null; }

  return {
    applyFeed: applyFeed, setConn: setConn, connected: connected,
    onMessage: onMessage, openFeed: openFeed, closeFeed: closeFeed, canStream: canStream, streaming: streaming,
    feedStrip: feedStrip, tobtOf: tobtOf, ctotOf: ctotOf, sameAlt: sameAlt
  };
})();
