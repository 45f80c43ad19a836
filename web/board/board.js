// Board: lays out the bays and redraws them from the store. The board is never
// edited in place: a feature changes the store and calls Board.render().
//
// Drawing is windowed. Each bay draws only the strips in or near its visible
// area; two stand-ins (.gap), exactly as tall as the strips they replace, keep
// the bay's scroll height, so scrolling, the scroll bar and the bottom-up fill
// behave as if every strip were drawn, and scrolling draws what comes into view.
// Counts, flashes, timers and everything else read the store, never the drawn
// elements; code that needs a strip's place asks stripBelow()/stripEl().
var Board = (function () {
  'use strict';
  var esc = Util.esc;

  var STRIP_W = 478; // natural width of a strip; narrower bays shrink it
  var STRIP_H = 62; // natural height of a strip, borders included
  var ZMIN = 0.5; // strips shrink with their bay down to half size...
  // ...but where the board is worked by touch at arm's length, only as far as
  // keeps values at 11 px (12 px type): narrower bays scroll sideways instead.
  var ZMIN_LEGIBLE = 0.92;
  var LEGIBLE_MEDIA = '(pointer: coarse), (max-width: 1024px)';
  var GUTTER = 12; // the bays' scroll bar
  var OVERSCAN = 2; // strips drawn beyond each edge of a bay's visible area

  // The values that clip when they outgrow their cell (board.css names the same).
  var CUT = 'b.cs, b.tw, b.st, b.rw, b.sd, .sid2 > b, b.ic, b.hdg, b.alt, b.fr, b.cl, .cl > b.lng, .rmk b';

  var bays = Util.dict(); // bay key -> bay record (below)
  var keys = []; // the bay keys of the layout, in layout order
  var legible = false;

  // One bay on screen. `list` is the bay's strips in store order as of the last
  // render; strips [from, to) of it are drawn, the others stand in as gaps.
  function bayRecord(el) {
    var zone = el.querySelector('.zone');
    return {
      key: el.getAttribute('data-bay'), el: el, zone: zone,
      cnt: el.querySelector('[data-cnt]'), ord: el.querySelector('[data-ord]'), rcl: el.querySelector('[data-rcl]'),
      top: zone.firstElementChild, bot: zone.lastElementChild,
      // fresh: drawn from scratch, its finish (settleBays) due in the next frame;
      // short: drawn without the strips beyond its edges
      list: [], from: 0, to: 0, drawnKey: null, stale: true, fresh: false, short: false,
      // strip count of the last render, zoom, zone width and height, scroll top
      n: 0, z: 0, zs: '', W: -1, H: -1, T: 0
    };
  }

  // ---- layout ------------------------------------------------------------------
  function bayHTML(b) {
    var k = esc(b[0]);
    var btns = (b[0] === 'rwy' ? '<button data-chk title="Runway check">CHK</button>' : '') +
      '<button data-ord class="ordb" title="Reorder strips" hidden>ORDER</button>' +
      '<button data-rcl title="Recall hidden strip">RCL ▾</button>';
    return '<section class="bay" data-bay="' + k + '" style="flex-grow:' + b[3] + '">' +
      '<div class="bh"><span class="bl">' + esc(b[1]) + '</span> | <span data-cnt>0</span>' +
      '<span class="sp"></span>' + btns + '</div>' +
      '<div class="zone" data-zone="' + k + '"><div class="gap"></div><div class="gap"></div></div></section>';
  }

  function build() {
    var board = document.getElementById('board');
    setLegible();
    board.innerHTML = LAYOUT.COLS.map(function (col) {
      return '<div class="col">' + col.map(bayHTML).join('') + '</div>';
    }).join('');
    bays = Util.dict();
    keys = [];
    board.querySelectorAll('.bay').forEach(function (el) {
      var b = bayRecord(el);
      if (b.key in bays) return;
      bays[b.key] = b;
      keys.push(b.key);
    });
    watchZones();
  }

  // Legible mode: type and touch targets sized for a tablet, and the zoom
  // floor that keeps them so (html.legible in the style sheet).
  var legibleQuery = null;
  function setLegible() {
    if (typeof matchMedia !== 'function') return;
    if (!legibleQuery) {
      legibleQuery = matchMedia(LEGIBLE_MEDIA);
      var onChange = function () { setLegible(); fitStrips(); };
      if (legibleQuery.addEventListener) legibleQuery.addEventListener('change', onChange);
    }
    legible = legibleQuery.matches;
    var root = document.documentElement;
    root.classList.toggle('legible', legible);
    root.style.setProperty('--colmin', legible ? Math.ceil(STRIP_W * ZMIN_LEGIBLE + GUTTER + 1) + 'px' : '0px');
  }

  // ---- drawing one strip ----------------------------------------------------------
  function safeStripHTML(s) {
    try {
      return Strips.stripHTML(s);
    } catch (e) {
      // One broken record must not take the board down with it.
      console.error('strip ' + Util.txt(s && s.cs) + ' not drawn:', e);
      return '';
    }
  }

  // The markup of a strip without its running timers' text and state, which
  // change by themselves and which refreshTimers brings up to date in place: two
  // drawings with the same key look the same once their timers are refreshed.
  var TIMER_RE = /(<span class="t1 tm(?: xt)?)(?: done)?(" data-air="[^"]*" data-k="[a-z]*">)[^<]*/g;
  function stripKey(html) {
    return html.indexOf('class="t1 tm') >= 0 ? html.replace(TIMER_RE, '$1$2') : html;
  }

  // ---- the drawn window of a bay ------------------------------------------------------
  function stripH(b) { return STRIP_H * b.z; }

  // Strips [from, to) of the bay's list to draw when its scroll top is T: those
  // in view, and `margin` more on each side.
  function windowOf(b, n, T, margin) {
    var h = stripH(b);
    if (b.H < 0 || h <= 0 || n * h <= b.H) return [0, n];
    var first = Math.floor(T / h) - margin;
    var last = Math.ceil((T + b.H) / h) + margin;
    return [Math.max(0, Math.min(n, first)), Math.max(0, Math.min(n, last))];
  }

  // Draws the bay's strips in view and `margin` beyond each edge: elements
  // whose key is unchanged stay, the others are parsed from their markup, and
  // they are put in store order with as few moves as possible (a moved element
  // is drawn again by the browser).
  function drawBay(b, T, now, margin) {
    var n = b.list.length;
    var w = windowOf(b, n, T, margin);
    var whole = margin === OVERSCAN ? w : windowOf(b, n, T, OVERSCAN);
    b.short = w[0] !== whole[0] || w[1] !== whole[1];
    var items = [];
    for (var i = w[0]; i < w[1]; i++) {
      var html = safeStripHTML(b.list[i]);
      if (html) items.push({ id: b.list[i].id, html: html, key: stripKey(html) });
    }
    var winKey = w[0] + ',' + w[1] + ',' + n + '|' + items.map(function (it) { return it.key; }).join('');
    setGaps(b, w[0], n - w[1]);
    b.from = w[0];
    b.to = w[1];
    if (!b.stale && b.drawnKey === winKey) {
      refreshTimers(b.zone, now);
      return;
    }
    var old = new Map();
    if (b.stale) {
      clearBay(b);
      b.zone.classList.remove('run'); // see settleBays
    } else {
      for (var c = b.top.nextElementSibling; c && c !== b.bot; c = c.nextElementSibling) {
        if (typeof c.__key === 'string' && !old.has(c.__sid)) old.set(c.__sid, c);
      }
    }
    var els = [], fresh = [];
    items.forEach(function (it, k) {
      var e = old.get(it.id);
      if (e && e.__key === it.key) {
        els[k] = e;
        old.delete(it.id);
      } else {
        fresh.push(k);
      }
    });
    var made = makeStrips(fresh.map(function (k) { return items[k]; }));
    if (!made) {
      // Markup that is not one element per strip: draw the bay whole, untracked.
      placeStrips(b, []);
      var all = fragment(items.map(function (it) { return it.html; }).join(''));
      toFit(Array.prototype.slice.call(all.children));
      b.zone.insertBefore(all, b.bot);
      b.stale = true;
      return;
    }
    fresh.forEach(function (k, j) { els[k] = made[j]; });
    placeStrips(b, els);
    items.forEach(function (it, k) {
      els[k].__sid = it.id;
      els[k].__key = it.key;
    });
    refreshTimers(b.zone, now);
    toFit(made.filter(function (e) { return !knownFit(b, e); }));
    if (made.some(function (e) { return e.classList.contains('cflt'); })) unsynced = true;
    b.drawnKey = winKey;
    b.stale = false;
  }

  // Every drawn strip of the bay goes at once: the zone is emptied and its two
  // stand-ins put back.
  function clearBay(b) {
    if (b.top.nextElementSibling === b.bot) return;
    b.zone.textContent = '';
    b.zone.append(b.top, b.bot);
  }

  // Strip elements for the items, in order, or null when their markup is not
  // one element per strip. A strip drawn before (a new layout draws the same
  // strips again) is a copy of a pristine element kept from then: copying is
  // cheaper than parsing.
  var protos = new Map(); // strip key -> the element its markup parses to
  function makeStrips(list) {
    var out = new Array(list.length), miss = [];
    list.forEach(function (it, j) {
      var p = protos.get(it.key);
      if (p) out[j] = p.cloneNode(true);
      else miss.push(j);
    });
    var made = parse(miss.map(function (j) { return list[j].html; }).join(''));
    if (made.length !== miss.length) return null;
    if (protos.size + miss.length > 1000) protos.clear();
    miss.forEach(function (j, m) {
      out[j] = made[m];
      protos.set(list[j].key, made[m].cloneNode(true));
    });
    return out;
  }

  function fragment(html) {
    var t = document.createElement('template');
    t.innerHTML = html;
    return t.content;
  }
  function parse(html) {
    return html ? Array.prototype.slice.call(fragment(html).children) : [];
  }

  // The stand-ins above and below the drawn strips. They are zoomed like the
  // strips, so a count of strips times the natural height is their exact height.
  function setGaps(b, above, below) {
    var ha = above * STRIP_H + 'px', hb = below * STRIP_H + 'px';
    if (b.top.style.height !== ha) b.top.style.height = ha;
    if (b.bot.style.height !== hb) b.bot.style.height = hb;
  }

  // Makes els the strips between the bay's two stand-ins, in order. Elements
  // already there in the right order (the longest run in increasing old
  // position) stay where they are; the rest are inserted or moved, and strips
  // no longer wanted go.
  function placeStrips(b, els) {
    var keep = new Set(els);
    var pos = new Map();
    var i = 0;
    for (var c = b.top.nextElementSibling; c && c !== b.bot;) {
      var next = c.nextElementSibling;
      if (!keep.has(c)) b.zone.removeChild(c); else pos.set(c, i++);
      c = next;
    }
    var seq = [];
    els.forEach(function (e, k) { if (pos.has(e)) seq.push(k); });
    var stay = new Set(longestRising(seq.map(function (k) { return pos.get(els[k]); })).map(function (j) { return els[seq[j]]; }));
    var after = b.bot;
    for (var k = els.length - 1; k >= 0; k--) {
      if (!stay.has(els[k])) b.zone.insertBefore(els[k], after);
      after = els[k];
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

  // Every runway-conflict flash shows the same colour at the same time, however
  // late its strip was drawn (or scrolled into view): all of them count their
  // phase from the same moment. Asking for animations brings the page's style
  // up to date, and moving one's start time makes it stale again, so they are
  // all asked for in one call before any is moved, once a redraw is done.
  var unsynced = false;
  function syncFlashes() {
    if (!unsynced || typeof document.getAnimations !== 'function') return;
    unsynced = false;
    document.getAnimations().forEach(function (a) {
      if (a.animationName === 'flash' && a.startTime !== 0) a.startTime = 0;
    });
  }

  // Values are drawn unclipped, and the few that outgrow their cell are cut
  // (b.cut) before the frame that shows them is painted: from an animation
  // frame callback, where the layout read is the one the frame needs anyway,
  // so a redraw forces none. The sizes read here are whole pixels: a value as
  // wide as what holds it may overflow by less, so its text is measured.
  var unfit = [], fitAsked = false;
  // What the check found, by value and by what its cell's width depends on: the
  // same values come back on every redraw and as strips scroll by, and are then
  // cut (or not) before they are first laid out, with nothing to check.
  var fitSeen = new Map();
  var narrowQuery = null; // board.css's one-column layout, with its own cell widths
  // What a strip's cell widths depend on; a value's key adds its place and text.
  function fitPlace(b, strip) {
    if (!narrowQuery && typeof matchMedia === 'function') narrowQuery = matchMedia('(max-width: 1000px)');
    return b.key + '|' + b.W + '|' + b.zs + '|' + legible + '|' + (!!narrowQuery && narrowQuery.matches) + '|' +
      strip.classList.contains('arr') + '|';
  }
  function fitKey(place, v) {
    return place + v.parentNode.className + '|' + v.className + '|' + v.textContent;
  }
  // The same by strip: which of a strip's values are cut in its place, as their
  // indices among its values, by its markup. A strip drawn again, as after a
  // new layout, then takes one lookup, and nothing more when none is cut.
  var stripCuts = new Map();
  // Cuts the values of a strip not yet laid out as found before; false when
  // one of them has not been seen in its place.
  function knownFit(b, e) {
    var place = fitPlace(b, e);
    var known = typeof e.__key === 'string' ? stripCuts.get(place + e.__key) : undefined;
    if (known) {
      if (known.length) {
        var cv = e.querySelectorAll(CUT);
        known.forEach(function (k) { cv[k].classList.add('cut'); });
      }
      return true;
    }
    var vals = e.querySelectorAll(CUT), all = true;
    for (var i = 0; i < vals.length; i++) {
      var seen = fitSeen.get(fitKey(place, vals[i]));
      if (seen === undefined) all = false;
      else if (seen) vals[i].classList.add('cut');
    }
    return all;
  }
  function toFit(els) {
    if (!els.length) return;
    Array.prototype.push.apply(unfit, els);
    if (fitAsked || typeof requestAnimationFrame !== 'function') return;
    fitAsked = true;
    requestAnimationFrame(cutOverflowing);
  }
  // A value that may be cut is a box as wide as the room it has (board.css).
  function overflows(v) {
    // A line's height rounds up in scrollHeight and down in clientHeight; a
    // two-line value that does not fit overflows by a whole line.
    if (v.scrollWidth > v.clientWidth || v.scrollHeight > v.clientHeight + 1) return true;
    // Whole pixels hide an overflow of less: the text's own width tells, to a
    // fraction of a pixel. Box and text are measured on screen, zoomed alike.
    var r = document.createRange();
    r.selectNodeContents(v);
    var text = r.getBoundingClientRect().width, box = v.getBoundingClientRect().width;
    if (box - text >= 8) return false; // more than any padding
    var st = getComputedStyle(v);
    var pad = (parseFloat(st.paddingLeft) + parseFloat(st.paddingRight)) * (v.offsetWidth ? box / v.offsetWidth : 1);
    return text > box - pad + 0.01;
  }
  function cutOverflowing() {
    fitAsked = false;
    var list = unfit, cut = [];
    unfit = [];
    list.forEach(function (e) {
      var b = e.isConnected ? bayOfZone(e.parentNode) : null;
      if (!b) return;
      var vals = e.querySelectorAll(CUT), place = fitPlace(b, e), idx = [];
      for (var i = 0; i < vals.length; i++) {
        var key = fitKey(place, vals[i]);
        var over = fitSeen.get(key);
        if (over === undefined) {
          over = overflows(vals[i]);
          if (fitSeen.size >= 5000) fitSeen.clear();
          fitSeen.set(key, over);
        }
        if (over) idx.push(i);
        if (over && !vals[i].classList.contains('cut')) cut.push(vals[i]);
      }
      if (typeof e.__key === 'string') {
        if (stripCuts.size >= 2000) stripCuts.clear();
        stripCuts.set(place + e.__key, idx);
      }
    });
    cut.forEach(function (v) { v.classList.add('cut'); });
  }
  // Every strip drawn in a bay, for a new check after its cells changed size.
  function drawnStrips(b) {
    var out = [];
    for (var c = b.top.nextElementSibling; c && c !== b.bot; c = c.nextElementSibling) out.push(c);
    return out;
  }

  // ---- scroll positions -------------------------------------------------------------
  // Bays fill from the bottom, where the strip next to move sits: a bay stays
  // scrolled to the bottom, or as far from it as the controller had scrolled,
  // whatever a redraw adds or removes above. The target is worked out from the
  // strip count, so a redraw that changes no bay's height reads no layout.
  function contentH(b, n) { return Math.max(b.H, n * stripH(b)); }
  function fromBottom(b) { return Math.max(0, contentH(b, b.n) - b.T - b.H); }
  function topFor(b, n, d) { return Math.max(0, contentH(b, n) - b.H - d); }

  // ---- the whole board ---------------------------------------------------------------
  function render() {
    var board = Store.cur();
    var moved = [];
    try {
      if (board) {
        board.strips.forEach(function (s) { if (!Profiles.hasBay(s.bay)) s.bay = Profiles.fallbackBay(s); });
        if (PAGE.sel !== null && !Store.find(PAGE.sel)) PAGE.sel = null;
        var selected = PAGE.sel !== null ? Store.find(PAGE.sel) : null;
        Maps.mapsFor(board);
        keys.forEach(function (k) { bays[k].list = []; });
        board.strips.forEach(function (s) { if (s.bay in bays) bays[s.bay].list.push(s); });
        var rcl = 'Recall strip (' + board.hidden.length + ' hidden)';
        var now = Date.now();
        keys.forEach(function (k) {
          var b = bays[k], n = b.list.length;
          var tgt = !!selected && selected.bay !== k;
          if (b.zone.classList.contains('tgt') !== tgt) b.zone.classList.toggle('tgt', tgt);
          if (b.W < 0) measure(b);
          var d = fromBottom(b), T = b.T;
          if (zoomBay(b) || n !== b.n) {
            T = topFor(b, n, d);
            moved.push([b, T]);
          }
          // A bay drawn from scratch (a new layout, a first render) shows what is
          // in view first; settleBays finishes it a frame later.
          var fresh = b.stale;
          if (fresh) b.fresh = true;
          drawBay(b, T, now, fresh ? 0 : OVERSCAN);
          if (fresh) settleDue();
          b.n = n;
          Shell.setText(b.cnt, String(n));
          if (b.ord.hidden !== (n <= 3)) b.ord.hidden = n <= 3;
          if (b.rcl.title !== rcl) b.rcl.title = rcl;
        });
      }
      Shell.drawBars(board);
      Store.save();
    } finally {
      syncFlashes();
      moved.forEach(function (m) { scrollBayTo(m[0], m[1]); });
    }
  }

  // Bays drawn from scratch are finished in the frame after the one that shows
  // them: work that changes nothing on screen waits until the board is there.
  // - The strips beyond their edges are drawn, before a scroll could bring them
  //   into view.
  // - Their transfer frames start marching (.zone.run in the style sheet):
  //   each march is four animations the compositor takes on, costly to start,
  //   and one frame standing still is the first frame of its march anyway.
  var settleAsked = false;
  function settleDue() {
    if (settleAsked) return;
    if (typeof requestAnimationFrame !== 'function') { settleBays(); return; }
    settleAsked = true;
    requestAnimationFrame(function () { requestAnimationFrame(settleBays); });
  }
  function settleBays() {
    settleAsked = false;
    var now = Date.now();
    keys.forEach(function (k) {
      var b = bays[k];
      if (!b.fresh) return;
      b.fresh = false;
      if (b.short && !b.stale) drawBay(b, b.T, now, OVERSCAN);
      b.zone.classList.add('run');
    });
    syncFlashes();
    // Still before this frame's paint: the new strips are cut as they need.
    cutOverflowing();
  }

  function scrollBayTo(b, T) {
    if (Math.abs(b.zone.scrollTop - T) >= 1) b.zone.scrollTop = T;
    b.T = b.zone.scrollTop;
  }

  // Draws every strip anew. A strip element is kept across redraws while its
  // markup stays the same; after touching strip elements some other way, call
  // this instead of render().
  function redrawAll() {
    keys.forEach(function (k) { bays[k].stale = true; });
    render();
  }

  // ---- scaling ------------------------------------------------------------------------
  // k = (the zone's inner width - 1) / 478, held between the zoom floor and 1,
  // set as --z on the zone; strips and stand-ins are zoomed by it. Returns
  // whether the bay's zoom changed.
  function zoomBay(b) {
    var zmin = legible ? ZMIN_LEGIBLE : ZMIN;
    var f = Math.min(1, Math.max(zmin, (b.W - 1) / STRIP_W)).toFixed(3);
    if (b.zs === f) return false;
    b.zs = f;
    b.z = Number(f);
    b.zone.style.setProperty('--z', f);
    return true;
  }

  function measure(b) {
    b.W = b.zone.clientWidth;
    b.H = b.zone.clientHeight;
    b.T = b.zone.scrollTop;
  }

  // A bay whose size or zoom floor changed: new zoom, new window, the same
  // distance from the bottom.
  function refitBay(b, W, H) {
    var d = fromBottom(b);
    var grown = W !== b.W || H !== b.H;
    b.W = W;
    b.H = H;
    if (!zoomBay(b) && !grown) return;
    var T = topFor(b, b.n, d);
    toFit(drawnStrips(b));
    drawBay(b, T, Date.now(), OVERSCAN);
    syncFlashes();
    scrollBayTo(b, T);
  }

  // Scales every bay's strips to its width again (window resized, legible
  // mode switched); the bays' observer does the same for each bay it sees change.
  // Type sizes may have changed too, so every drawn value is checked again, at
  // once: this is not a redraw path, and the layout is read here anyway.
  function fitStrips() {
    keys.forEach(function (k) {
      var b = bays[k];
      toFit(drawnStrips(b));
      refitBay(b, b.zone.clientWidth, b.zone.clientHeight);
    });
    cutOverflowing();
  }

  var zoneWatch = typeof ResizeObserver === 'function' ? new ResizeObserver(function (entries) {
    entries.forEach(function (en) {
      var b = bayOfZone(en.target);
      if (b) refitBay(b, en.target.clientWidth, en.target.clientHeight);
    });
    // Observers run after the frame's layout and before its paint: a bay that
    // changed size shows its values cut as they now need in the same frame.
    cutOverflowing();
  }) : null;
  function watchZones() {
    if (!zoneWatch) return;
    zoneWatch.disconnect();
    keys.forEach(function (k) { zoneWatch.observe(bays[k].zone); });
  }

  // A bay was scrolled: draw what came into view once the drawn strips no
  // longer cover the visible area with a strip to spare.
  function scrolled(zone) {
    var b = bayOfZone(zone);
    if (!b) return;
    b.T = zone.scrollTop;
    var h = stripH(b);
    if (h <= 0) return;
    var need0 = Math.max(0, Math.floor(b.T / h) - 1), need1 = Math.min(b.list.length, Math.ceil((b.T + b.H) / h) + 1);
    if (need0 >= b.from && need1 <= b.to) return;
    drawBay(b, b.T, Date.now(), OVERSCAN);
    syncFlashes();
  }

  // ---- what features may ask ------------------------------------------------------------
  function bayOfZone(zone) {
    var k = zone && zone.getAttribute && zone.getAttribute('data-zone');
    return k !== null && k !== undefined && k in bays && bays[k].zone === zone ? bays[k] : null;
  }
  // The bay key of any element on the board, or null.
  function bayKeyOf(el) {
    var bay = el && el.closest ? el.closest('.bay') : null;
    return bay ? bay.getAttribute('data-bay') : null;
  }
  function bayKeys() { return keys.slice(); }
  function zoneOf(k) { return k in bays ? bays[k].zone : null; }
  // The drawn element of a strip, or null when it is not drawn (scrolled away).
  function stripEl(id) {
    var board = document.getElementById('board');
    return board ? board.querySelector('.strip[data-id="' + esc(id) + '"]') : null;
  }
  // The strip of a bay (from the store) whose vertical middle is the first
  // below the screen height y, leaving out the strip exceptId; null when none
  // is, that is, y is below the bay's last strip. Drag and drop asks this, so
  // a drop lands where it would if every strip were drawn.
  function stripBelow(k, y, exceptId) {
    if (!(k in bays)) return null;
    var b = bays[k], list = b.list, h = stripH(b);
    if (!list.length || h <= 0) return null;
    var r = b.zone.getBoundingClientRect();
    var top0 = Math.max(0, b.zone.clientHeight - list.length * h); // free space above the strips
    var at = y - r.top + b.zone.scrollTop - top0; // y in the bay's content
    for (var i = Math.max(0, Math.ceil(at / h - 0.5)); i < list.length; i++) {
      if (list[i].id !== exceptId && (i + 0.5) * h > at) return list[i];
    }
    return null;
  }

  // ---- one-second refreshes ------------------------------------------------------------
  // Only the timers' text and state change between renders; nothing is redrawn.
  function refreshTimer(el, now) {
    var age = now - Number(el.getAttribute('data-air'));
    var t = Strips.fmtT(age);
    if (el.textContent !== t) el.textContent = t;
    var done = age >= Strips.keepOf(el.getAttribute('data-k'));
    if (el.classList.contains('done') !== done) el.classList.toggle('done', done);
  }
  function refreshTimers(root, now) {
    var list = root.querySelectorAll('.tm');
    for (var i = 0; i < list.length; i++) refreshTimer(list[i], now);
  }
  function tickTimers() {
    var board = document.getElementById('board');
    if (board) refreshTimers(board, Date.now());
  }

  return {
    STRIP_W: STRIP_W, STRIP_H: STRIP_H, ZMIN_LEGIBLE: ZMIN_LEGIBLE,
    build: build, render: render, redrawAll: redrawAll, fitStrips: fitStrips, scrolled: scrolled,
    bayKeys: bayKeys, bayKeyOf: bayKeyOf, zoneOf: zoneOf, stripEl: stripEl, stripBelow: stripBelow,
    tickTimers: tickTimers
  };
})();
