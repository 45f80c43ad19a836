// Log: the session log of this page load, its dialog, the CSV export and the
// session summary when the board is closed.
//
// Every feature writes through Log.lg(type, callsign, note), types:
//   TO   take-off       "Airborne" [+ " from " runway]
//   LD   landing        "Landed" [+ " " runway]
//   GA   go-around      "Go-around (button)" or "Go-around"
//   DEL  deleted strip  "Strip deleted from " + bay name
//   CN   connection     "Connected to Aurora", "Disconnected from Aurora", "Session ended" (callsign "")
//   AUTO automatic bay move, the note naming the move ("Pushing back", ...)
var Log = (function () {
  'use strict';
  var txt = Util.txt, esc = Util.esc, pad2 = Util.pad2;

  var MAX_EVENTS = 2000;
  var END_CLOSE_MS = 500; // after END SESSION, the window gets this long to close itself
  var SESSION_ENDED = 'Session ended';
  var CSV_NAME = 'halyard-log.csv';
  var CSV_HEAD = 'Date,Time (Z),Type,Callsign,Detail';

  // Type code -> [label, tag colour, filter chip]; AUTO is shown under ALL only.
  var TYPES = {
    TO: ['TAKEOFF', '#1550B0', 'TAKEOFFS'],
    LD: ['LANDING', '#E06A00', 'LANDINGS'],
    GA: ['GO-AROUND', '#E00000', 'GO-AROUNDS'],
    DEL: ['DELETED', '#C0392B', 'DELETED'],
    CN: ['CONNECTION', '#5A6572', 'CONNECTION'],
    AUTO: ['AUTO MOVE', '#1F6F5E', '']
  };
  var CHIPS = ['ALL', 'TO', 'LD', 'GA', 'DEL', 'CN'];
  function label(y) { return Util.own(TYPES, y) ? TYPES[y][0] : txt(y); }

  var LOG = { t0: 0, ev: [] };
  var view = { filter: 'ALL', q: '', ending: false }; // kept between openings
  var ended = false; // END SESSION was pressed: leaving asks nothing

  // The log belongs to one page load: the copy a previous load stored goes.
  function clear() { Util.lsDel(Util.KEY.log); }
  function store() { Util.lsSet(Util.KEY.log, JSON.stringify(LOG)); }
  // The stored copy and the open dialog follow once the code that wrote events
  // has run: a feed merge that logs twenty moves stores and draws 2000 events
  // once, not twenty times.
  var pending = false;
  function flushSoon() {
    if (pending) return;
    pending = true;
    Promise.resolve().then(function () {
      pending = false;
      store();
      lgDraw();
    });
  }

  function lg(type, cs, note) {
    if (ended) return; // the session is over: the goodbye's disconnection is no event
    var now = Date.now();
    if (!LOG.t0) LOG.t0 = now;
    LOG.ev.push({ t: now, y: txt(type), cs: txt(cs), n: txt(note) });
    if (LOG.ev.length > MAX_EVENTS) LOG.ev.shift();
    flushSoon();
  }
  function events() { return LOG.ev; }
  function firstTime() { return LOG.t0; }

  // ---- what the dialog and the file say --------------------------------------------------
  function hm(t) { var d = new Date(t); return pad2(d.getUTCHours()) + ':' + pad2(d.getUTCMinutes()) + 'Z'; }
  function ymd(t) { var d = new Date(t); return d.getUTCFullYear() + '-' + pad2(d.getUTCMonth() + 1) + '-' + pad2(d.getUTCDate()); }

  var SEP = '  ·  ';
  function summary(ev) {
    var conn = null, disc = null, n = { TO: 0, LD: 0, DEL: 0 };
    ev.forEach(function (e) {
      if (e.y === 'CN' && !conn && e.n.indexOf('Connected') === 0) conn = e;
      if (e.y === 'CN' && e.n.indexOf('Disconn') === 0) disc = e;
      if (Util.own(n, e.y)) n[e.y]++;
    });
    var discShown = disc && (!conn || disc.t >= conn.t);
    return 'Connected ' + (conn ? hm(conn.t) : '-') + SEP + 'Disconnected ' + (discShown ? hm(disc.t) : '-') +
      SEP + 'Takeoffs ' + n.TO + SEP + 'Landings ' + n.LD + SEP + 'Deleted ' + n.DEL;
  }

  // The events a filter and search text let through, newest first.
  function shown(ev, filter, q) {
    q = txt(q).trim().toUpperCase();
    var out = [];
    for (var i = ev.length - 1; i >= 0; i--) {
      var e = ev[i];
      if ((filter === 'ALL' || e.y === filter) && (!q || e.cs.toUpperCase().indexOf(q) >= 0)) out.push(e);
    }
    return out;
  }

  // A spreadsheet runs a cell that starts with = + - @ as a formula; a leading
  // apostrophe keeps it text. Tabs and line breaks inside a value become blanks:
  // a spreadsheet that splits at them would start a cell in the middle of the
  // value, and an event stays one line in any viewer. Many spreadsheets split at
  // semicolons too (their locale's list separator), so what follows one is kept
  // text as the start of the value is.
  function guard(v) {
    return v.replace(/[\t\r\n]+/g, ' ').replace(/(^|;)(\s*[=+\-@])/g, "$1'$2");
  }
  function quoted(v) { return '"' + v.replace(/"/g, '""') + '"'; }
  // A callsign goes out as it is unless it would break the line or the columns.
  function csvCell(v) { v = guard(txt(v)); return /[",\r\n]/.test(v) ? quoted(v) : v; }
  function csvOf(ev) {
    var lines = [CSV_HEAD];
    ev.forEach(function (e) {
      lines.push([ymd(e.t), hm(e.t), csvCell(label(e.y)), csvCell(e.cs), quoted(guard(e.n))].join(','));
    });
    return lines.join('\r\n');
  }

  function exportCsv() {
    var text = csvOf(LOG.ev);
    // Excel reads a file without a byte-order mark as the local code page:
    // bay names from a profile may need the mark; plain ASCII never does.
    if (/[^\x00-\x7F]/.test(text)) text = '\uFEFF' + text;
    var url = URL.createObjectURL(new Blob([text], { type: 'text/csv' }));
    var a = document.createElement('a');
    a.href = url;
    a.download = CSV_NAME;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
  }

  // ---- the dialog ---------------------------------------------------------------------------
  var SKELETON =
    '<h2 id="lgT">Session log</h2>' +
    '<div id="lgSum"></div>' +
    '<div id="lgChips">' + CHIPS.map(function (c) {
      return '<button type="button" data-f="' + c + '">' + (c === 'ALL' ? 'ALL' : TYPES[c][2]) + '</button>';
    }).join('') + '</div>' +
    '<input id="lgQ" type="search" placeholder="Search callsign" autocapitalize="characters" autocomplete="off" spellcheck="false">' +
    '<div id="lgList"></div>' +
    '<div class="lgBtns"><button id="lgCsv" type="button">EXPORT CSV</button>' +
    '<button id="lgClose" type="button">CLOSE</button>' +
    '<button id="lgEnd" type="button" hidden>END SESSION</button></div>';

  function dialogEl() {
    var dlg = document.getElementById('lgd');
    if (!dlg || dlg.querySelector('#lgT')) return dlg;
    dlg.innerHTML = SKELETON;
    dlg.addEventListener('click', function (e) {
      var chip = e.target.closest('[data-f]');
      if (chip) { view.filter = chip.getAttribute('data-f'); lgDraw(); return; }
      var id = e.target.id;
      if (id === 'lgCsv') exportCsv();
      else if (id === 'lgClose') dlg.close();
      else if (id === 'lgEnd') endSession();
    });
    dlg.querySelector('#lgQ').addEventListener('input', function (e) { view.q = e.target.value; lgDraw(); });
    return dlg;
  }

  function openLog(ending) {
    Shell.closeMenu();
    var dlg = dialogEl();
    if (!dlg) return;
    view.ending = !!ending;
    Shell.setText('lgT', view.ending ? 'Session summary' : 'Session log');
    document.getElementById('lgEnd').hidden = !view.ending;
    document.getElementById('lgQ').value = view.q;
    if (!dlg.open) dlg.showModal();
    lgDraw();
  }

  function rowHTML(e) {
    var tag = Util.own(TYPES, e.y) ? TYPES[e.y][1] : '#5A6572';
    return '<div class="lgRow"><span class="lgTm">' + hm(e.t) + '</span>' +
      '<span class="lgTag" style="background:' + tag + '">' + esc(label(e.y)) + '</span>' +
      '<b class="lgCs">' + esc(e.cs) + '</b><span class="lgN">' + esc(e.n) + '</span></div>';
  }

  function lgDraw() {
    if (typeof document === 'undefined') return;
    var dlg = document.getElementById('lgd');
    if (!dlg || !dlg.open || !dlg.querySelector('#lgT')) return;
    Shell.setText('lgSum', summary(LOG.ev));
    dlg.querySelectorAll('[data-f]').forEach(function (c) {
      c.classList.toggle('on', c.getAttribute('data-f') === view.filter);
    });
    var rows = shown(LOG.ev, view.filter, view.q);
    var list = document.getElementById('lgList');
    list.innerHTML = rows.length ? rows.map(rowHTML).join('') :
      '<p class="lgNone">' + (LOG.ev.length ? 'Nothing matches' : 'Nothing logged yet') + '</p>';
  }

  // ---- the end of the session ----------------------------------------------------------------
  function hasSessionEnded() {
    return LOG.ev.some(function (e) { return e.y === 'CN' && e.n === SESSION_ENDED; });
  }

  function endSession() {
    if (Feed.connected() && !hasSessionEnded()) {
      lg('CN', '', SESSION_ENDED);
      store(); // the last word is stored before the log is emptied
    }
    ended = true;
    LOG = { t0: 0, ev: [] };
    store();
    var closed = false;
    var closeWindow = function () {
      if (closed) return;
      closed = true;
      try { window.close(); } catch (e) { /* a window the page did not open stays */ }
      setTimeout(showEnded, END_CLOSE_MS);
    };
    // The window closes once the program has the request (or after a moment),
    // so closing it does not cancel the request on its way.
    Net.post('/launcher/stop', {}).then(closeWindow, closeWindow);
    setTimeout(closeWindow, END_CLOSE_MS);
  }
  function showEnded() {
    Feed.closeFeed();
    document.body.innerHTML = '';
    var p = document.createElement('p');
    p.id = 'sessionEnded';
    p.textContent = 'Session ended. You can close this window.';
    document.body.appendChild(p);
  }

  function beforeUnload(e) {
    // A page already replaced (an update restarts the program) has no board to return to.
    if (ended || !LOG.ev.length || !document.getElementById('lgd')) return;
    if (Feed.connected()) lg('CN', '', SESSION_ENDED);
    openLog(true);
    e.preventDefault();
    e.returnValue = ''; // older browsers show their question only with this set
  }

  return {
    TYPES: TYPES, clear: clear, lg: lg, openLog: openLog, lgDraw: lgDraw, beforeUnload: beforeUnload,
    events: events, firstTime: firstTime, summary: summary, shown: shown, csvOf: csvOf
  };
})();
