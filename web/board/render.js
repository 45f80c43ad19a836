// Laying out the bays and redrawing the board from the store. The board is never
// edited in place: every change to the store ends with render().

var STRIP_W = 478; // natural width of a strip; narrower bays shrink it, down to half
var zoneEls = {}; // bay key -> zone element of the current layout
var bayEls = {}; // bay key -> bay section
// A browser that animates typed custom properties flashes a strip with one
// animation instead of one per cell (html.flash1 in the style sheet); others,
// older tablets among them, flash cell by cell.
(function () {
  try {
    if (typeof CSS === 'undefined' || typeof CSS.registerProperty !== 'function') return;
    CSS.registerProperty({ name: '--flash', syntax: '<color>', inherits: true, initialValue: 'transparent' });
    document.documentElement.classList.add('flash1');
  } catch (e) { /* cell by cell, then */ }
})();
var zoneWatch = typeof ResizeObserver === 'function' ? new ResizeObserver(function () { fitStrips(); }) : null;
var watched = typeof WeakSet === 'function' ? new WeakSet() : null;

function build() {
  var board = document.getElementById('board');
  board.innerHTML = COLS.map(function (col) {
    return '<div class="col">' + col.map(function (b) {
      var k = esc(b[0]);
      var btns = (b[0] === 'rwy' ? '<button data-chk title="Runway check">CHK</button>' : '') +
        '<button data-ord class="ordb" title="Reorder strips" hidden>ORDER</button>' +
        '<button data-rcl title="Recall hidden strip">RCL ▾</button>';
      return '<section class="bay" data-bay="' + k + '" style="flex-grow:' + b[3] + '">' +
        '<div class="bh"><span class="bl">' + esc(b[1]) + '</span> | <span data-cnt>0</span>' +
        '<span class="sp"></span>' + btns + '</div>' +
        '<div class="zone" data-zone="' + k + '"></div></section>';
    }).join('') + '</div>';
  }).join('');
  zoneEls = {};
  bayEls = {};
  board.querySelectorAll('.bay').forEach(function (el) {
    bayEls[el.getAttribute('data-bay')] = el;
    zoneEls[el.getAttribute('data-bay')] = el.querySelector('.zone');
  });
}

function safeStripHTML(s) {
  try {
    return stripHTML(s);
  } catch (e) {
    // One broken record must not take the board down with it.
    console.error('strip ' + txt(s && s.cs) + ' not drawn:', e);
    return '';
  }
}

// A strip's element is kept across redraws while its markup stays the same, so
// a redraw costs only what changed: the browser keeps the style and layout of
// every other strip, and their flashing and marching frames run on undisturbed.
// Strip elements are never changed in place otherwise: a feature changes the
// store and calls render(). After touching strip elements some other way, call
// redrawAll().
function redrawAll() {
  Object.keys(zoneEls).forEach(function (k) { zoneEls[k].__stale = true; });
  render();
}

// The markup of a strip without its running timers' text and state, which
// change by themselves and which refreshTimers brings up to date in place: two
// drawings with the same key look the same once their timers are refreshed.
var TIMER_RE = /(<span class="tm(?: xt)?)(?: done)?(" data-air="[^"]*" data-k="[a-z]*">)[^<]*/g;
function stripKey(html) {
  return html.indexOf('class="tm') >= 0 ? html.replace(TIMER_RE, '$1$2') : html;
}

// Draws one zone's strips: elements whose key is unchanged stay, the others are
// parsed from their markup, and the zone's children are put in store order
// with as few moves as possible (a moved element is drawn again by the browser).
function drawZone(zone, list, now) {
  var items = [];
  list.forEach(function (s) {
    var html = safeStripHTML(s);
    if (html) items.push({ id: s.id, html: html, key: stripKey(html) });
  });
  var zoneKey = items.map(function (it) { return it.key; }).join('');
  if (!zone.__stale && zone.__key === zoneKey) {
    refreshTimers(zone, now);
    return;
  }
  var old = new Map();
  if (!zone.__stale) {
    for (var c = zone.firstElementChild; c; c = c.nextElementSibling) {
      if (typeof c.__key === 'string' && !old.has(c.__sid)) old.set(c.__sid, c);
    }
  }
  var els = [], fresh = [];
  items.forEach(function (it, i) {
    var e = old.get(it.id);
    if (e && e.__key === it.key) {
      els[i] = e;
      old.delete(it.id);
    } else {
      fresh.push(i);
    }
  });
  if (fresh.length === items.length) {
    zone.innerHTML = items.map(function (it) { return it.html; }).join('');
    zone.__key = tagChildren(zone, items) ? zoneKey : null;
    zone.__stale = false;
    return;
  }
  var box = document.createElement('div');
  box.innerHTML = fresh.map(function (i) { return items[i].html; }).join('');
  var made = Array.prototype.slice.call(box.children);
  if (made.length !== fresh.length) {
    // Markup that is not one element per strip: draw the zone whole.
    zone.__stale = true;
    drawZone(zone, list, now);
    return;
  }
  fresh.forEach(function (i, j) { els[i] = made[j]; });
  placeChildren(zone, els);
  items.forEach(function (it, i) { els[i].__sid = it.id; els[i].__key = it.key; });
  refreshTimers(zone, now);
  syncFlashes(zone, made);
  zone.__key = zoneKey;
}

// Marks the elements of a zone drawn whole with their strips' ids and keys.
function tagChildren(zone, items) {
  var kids = zone.children;
  if (kids.length !== items.length) return false;
  for (var i = 0; i < kids.length; i++) {
    kids[i].__sid = items[i].id;
    kids[i].__key = items[i].key;
  }
  return true;
}

// Makes els the zone's children, in order. Elements already in the zone whose
// order is right (the longest run in increasing old position) stay where they
// are; the rest are inserted or moved, and children no longer wanted go.
function placeChildren(zone, els) {
  var keep = new Set(els);
  Array.prototype.slice.call(zone.children).forEach(function (c) { if (!keep.has(c)) zone.removeChild(c); });
  var pos = new Map();
  Array.prototype.forEach.call(zone.children, function (c, i) { pos.set(c, i); });
  var seq = [];
  els.forEach(function (e, i) { if (pos.has(e)) seq.push(i); });
  var stay = new Set(longestRising(seq.map(function (i) { return pos.get(els[i]); })).map(function (j) { return els[seq[j]]; }));
  var next = null;
  for (var i = els.length - 1; i >= 0; i--) {
    if (!stay.has(els[i])) zone.insertBefore(els[i], next);
    next = els[i];
  }
}

// Indices into a of one longest strictly increasing subsequence.
function longestRising(a) {
  var tails = [], prev = new Array(a.length);
  for (var i = 0; i < a.length; i++) {
    var lo = 0, hi = tails.length;
    while (lo < hi) {
      var mid = (lo + hi) >> 1;
      if (a[tails[mid]] < a[i]) lo = mid + 1; else hi = mid;
    }
    prev[i] = lo > 0 ? tails[lo - 1] : -1;
    tails[lo] = i;
  }
  var out = [];
  for (var k = tails.length ? tails[tails.length - 1] : -1; k >= 0; k = prev[k]) out.push(k);
  return out.reverse();
}

function isFlash(a) { return a.animationName === 'flash' || a.animationName === 'flash1'; }

// Every runway-conflict flash in a zone shows the same colour at the same time:
// a strip drawn anew joins the phase of those already flashing.
function syncFlashes(zone, made) {
  if (typeof zone.getAnimations !== 'function') return;
  var fresh = made.filter(function (e) { return e.classList.contains('cflt'); });
  if (!fresh.length) return;
  var start = null;
  Array.prototype.forEach.call(zone.querySelectorAll('.strip.cflt'), function (e) {
    if (start !== null || fresh.indexOf(e) >= 0) return;
    e.getAnimations({ subtree: true }).forEach(function (a) {
      if (start === null && isFlash(a) && typeof a.startTime === 'number') start = a.startTime;
    });
  });
  if (start === null) return;
  fresh.forEach(function (e) {
    e.getAnimations({ subtree: true }).forEach(function (a) { if (isFlash(a)) a.startTime = start; });
  });
}

function render() {
  try {
    var b = cur();
    if (b) {
      b.strips.forEach(function (s) { if (!hasBay(s.bay)) s.bay = fallbackBay(s); });
      if (sel !== null && !find(sel)) sel = null;
      var selected = sel !== null ? find(sel) : null;
      hook('mapsFor', b);
      var byBay = {};
      Object.keys(zoneEls).forEach(function (k) { byBay[k] = []; });
      b.strips.forEach(function (s) { if (own(byBay, s.bay)) byBay[s.bay].push(s); });
      var rcl = 'Recall strip (' + b.hidden.length + ' hidden)';
      var now = Date.now();
      fromBottom = {};
      Object.keys(zoneEls).forEach(function (k) {
        var z = zoneEls[k];
        fromBottom[k] = z.scrollHeight - z.scrollTop - z.clientHeight;
      });
      Object.keys(zoneEls).forEach(function (k) {
        var list = byBay[k], zone = zoneEls[k], bay = bayEls[k];
        zone.classList.toggle('tgt', !!selected && selected.bay !== k);
        drawZone(zone, list, now);
        setText(bay.querySelector('[data-cnt]'), String(list.length));
        var ord = bay.querySelector('[data-ord]');
        if (ord.hidden !== (list.length <= 3)) ord.hidden = list.length <= 3;
        var rb = bay.querySelector('[data-rcl]');
        if (rb.title !== rcl) rb.title = rcl;
      });
    }
    drawBars(b);
    save();
  } finally {
    fitStrips();
    keepBottoms();
    watchZones();
  }
}

// Bays fill from the bottom, where the strip next to move sits: a bay that
// overflows stays scrolled to the bottom, or as far from it as the controller
// had scrolled, whatever the redraw added or removed above.
var fromBottom = null;
function keepBottoms() {
  if (!fromBottom) return;
  Object.keys(zoneEls).forEach(function (k) {
    var z = zoneEls[k], d = own(fromBottom, k) ? Math.max(0, fromBottom[k]) : 0;
    var top = Math.max(0, z.scrollHeight - z.clientHeight - d);
    if (Math.abs(z.scrollTop - top) >= 1) z.scrollTop = top;
  });
  fromBottom = null;
}

function watchZones() {
  if (!zoneWatch) return;
  Object.keys(zoneEls).forEach(function (k) {
    var z = zoneEls[k];
    if (watched ? watched.has(z) : z.__watched) return;
    zoneWatch.observe(z);
    if (watched) watched.add(z); else z.__watched = true;
  });
}

function fitStrips() {
  Object.keys(zoneEls).forEach(function (k) {
    var z = zoneEls[k];
    var f = Math.min(1, Math.max(0.5, (z.clientWidth - 1) / STRIP_W)).toFixed(3);
    if (z.__z !== f) {
      z.style.setProperty('--z', f);
      z.__z = f;
    }
  });
}

// ---- top bar and footer ----------------------------------------------------
// Sets an element's text (given or by id) only when it differs, so an unchanged
// line costs the browser nothing.
function setText(target, t) {
  var el = typeof target === 'string' ? document.getElementById(target) : target;
  if (el && el.textContent !== t) el.textContent = t;
}
function rwyLine(list, b) {
  return list && list.length ? list.join(' / ') : (b.rwy || '-');
}

function drawBars(b) {
  b = b || newBoard();
  var note = document.querySelector('#tabs .note');
  if (note) {
    var t = (LIVE.on && LIVE.ver ? 'v' + LIVE.ver + ' · ' : '') + 'Independent tool, not affiliated with IVAO';
    if (note.textContent !== t) note.textContent = t;
  }
  setText('stnName', LIVE.on ? (b.station || S.ap) : S.ap + '_TWR');
  setText('stnSub', LIVE.on ? (LIVE.conn ? 'AURORA LIVE' : 'NO AURORA') : 'SAMPLE DATA');
  setText('atisL', b.atis || '-');
  setText('rwyD', rwyLine(b.depRwys, b));
  setText('rwyA', rwyLine(b.arrRwys, b));
  var q = document.getElementById('qnh');
  if (q) {
    var qv = b.qnh ? 'Q' + b.qnh : 'Q----';
    if (q.value !== qv) q.value = qv;
  }
  var edit = document.getElementById('edit');
  if (edit) edit.classList.toggle('on', !!localEdit);
  ['addDep', 'addArr', 'reset'].forEach(function (id) {
    var el = document.getElementById(id);
    if (el) el.hidden = LIVE.on;
  });
}

// ---- one-second refreshes ----------------------------------------------------
// Only the timers' text and state change between renders; nothing is redrawn.
function refreshTimer(el, now) {
  var el0 = now - Number(el.getAttribute('data-air'));
  var keep = el.getAttribute('data-k') === 'arr' ? XKEEP : keepMs();
  var t = fmtT(el0);
  if (el.textContent !== t) el.textContent = t;
  if (el.classList.contains('done') !== (el0 >= keep)) el.classList.toggle('done', el0 >= keep);
}
function refreshTimers(root, now) {
  Array.prototype.forEach.call(root.querySelectorAll('.tm'), function (el) { refreshTimer(el, now); });
}
function tickTimers() {
  var board = document.getElementById('board');
  if (board) refreshTimers(board, Date.now());
}

function utcClock(d) {
  return pad2(d.getUTCHours()) + ':' + pad2(d.getUTCMinutes()) + ':' + pad2(d.getUTCSeconds()) + 'Z';
}
function tickClock() { setText('clk', utcClock(new Date())); }

// ---- start-up failure ---------------------------------------------------------
function failOverlay() {
  if (document.querySelector('#board .bay')) return;
  var o = document.createElement('div');
  o.id = 'failOverlay';
  var h = document.createElement('h2');
  h.textContent = 'Halyard could not draw the board';
  var p = document.createElement('p');
  p.textContent = 'Please send a screenshot of this to the developer.';
  var pre = document.createElement('pre');
  pre.textContent = (__e.length ? __e.join('\n') : '(no error recorded)') + '\n\n' + navigator.userAgent;
  o.appendChild(h);
  o.appendChild(p);
  o.appendChild(pre);
  document.body.appendChild(o);
}
