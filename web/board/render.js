// Laying out the bays and redrawing the board from the store. The board is never
// edited in place: every change to the store ends with render().

var STRIP_W = 478; // natural width of a strip; narrower bays shrink it, down to half
var zoneEls = {}; // bay key -> zone element of the current layout
var bayEls = {}; // bay key -> bay section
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

// Strip elements are never changed in place: a feature changes the store and
// calls render(), which is also what keeps unchanged bays from being rebuilt.
// After touching strip elements some other way, call redrawAll().
function redrawAll() {
  Object.keys(zoneEls).forEach(function (k) { zoneEls[k].__html = null; });
  render();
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
      fromBottom = {};
      Object.keys(zoneEls).forEach(function (k) {
        var z = zoneEls[k];
        fromBottom[k] = z.scrollHeight - z.scrollTop - z.clientHeight;
      });
      Object.keys(zoneEls).forEach(function (k) {
        var list = byBay[k], zone = zoneEls[k], bay = bayEls[k];
        zone.classList.toggle('tgt', !!selected && selected.bay !== k);
        var html = list.map(safeStripHTML).join('');
        // A feed event usually changes few strips: bays whose markup is the same
        // keep their elements (and the browser its layout of them).
        if (zone.__html !== html) {
          zone.innerHTML = html;
          zone.__html = html;
        }
        bay.querySelector('[data-cnt]').textContent = String(list.length);
        bay.querySelector('[data-ord]').hidden = list.length <= 3;
        bay.querySelector('[data-rcl]').title = rcl;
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
function setText(id, t) {
  var el = document.getElementById(id);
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
function tickTimers() {
  var now = Date.now();
  document.querySelectorAll('#board .tm').forEach(function (el) {
    var el0 = now - Number(el.getAttribute('data-air'));
    var keep = el.getAttribute('data-k') === 'arr' ? XKEEP : keepMs();
    var t = fmtT(el0);
    if (el.textContent !== t) el.textContent = t;
    el.classList.toggle('done', el0 >= keep);
  });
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
