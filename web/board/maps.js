// Maps: clearance limits (compass, typed, or a holding point picked on an
// airport map), the stand map, the map files and their loading, and the box
// editor.
var Maps = (function () {
  'use strict';
  var txt = Util.txt, esc = Util.esc, own = Util.own;

  var DOUBLE_TAP_MS = 320; // a second tap on the clearance-limit box within this: type the limit
  var PIC_EXT = ['svg', 'png', 'jpg', 'jpeg', 'webp']; // a map's picture, in the order tried
  var TX_MAX = 12; // characters of a typed limit
  var NAME_MAX = 10; // characters of a box's name
  var MIN_BOX = 0.4; // % of the picture: a smaller rectangle is a slip, not a box
  var ZOOM_STEP = 50, ZOOM_MIN = 50, ZOOM_MAX = 400;
  var PIC_VH = 78; // the picture's height at zoom 100, in % of the viewport height
  var TX_ROWS = ['1234567890', 'QWERTYUIOP', 'ASDFGHJKL', 'ZXCVBNM-/'];
  var COMPASS = ['N', 'W', 'E', 'S'];

  // ---- the map files ----------------------------------------------------------------
  // The boxes drawn by the controller on one map, or null when none are stored
  // (or what is stored is no list).
  function mapPtsGet(mapKey) {
    try {
      var v = JSON.parse(Util.lsGet(Util.KEY.mapPts + mapKey));
      return Array.isArray(v) ? v : null;
    } catch (e) { return null; }
  }
  function mapPtsSet(mapKey, list) { return Util.lsSet(Util.KEY.mapPts + mapKey, JSON.stringify(list)); }

  function mapUrl(name) { return '/maps/' + encodeURIComponent(name); }

  function loadPic(src) {
    return new Promise(function (resolve) {
      var img = new Image();
      img.onload = function () { resolve(true); };
      img.onerror = function () { resolve(false); };
      img.src = src;
    });
  }

  // Starts loading one map: its file's boxes, then the first of its pictures
  // that loads. Asked once per page life, whatever the outcome.
  function loadMap(key) {
    key = txt(key);
    if (!key || own(PAGE.MAP, key)) return;
    PAGE.MAP[key] = null;
    fetch(mapUrl(key + '.json')).then(function (r) {
      return r.ok ? r.json() : null;
    }).catch(function () { return null; }).then(function (j) {
      var pts = Util.isObj(j) && Array.isArray(j.points) ? j.points : [];
      var tryPic = function (i) {
        if (i >= PIC_EXT.length) return null;
        var src = mapUrl(key + '.' + PIC_EXT[i]);
        return loadPic(src).then(function (ok) {
          if (!ok) return tryPic(i + 1);
          PAGE.MAP[key] = { src: src, pts: pts };
          return null;
        });
      };
      return tryPic(0);
    });
  }

  // The maps a board may need: its runways', its stands' and the whole airport's.
  function mapsFor(board) {
    if (!board) return;
    var rwys = [];
    (Array.isArray(board.depRwys) ? board.depRwys : []).concat(board.strips.map(function (s) { return s.rwy; }))
      .forEach(function (r) {
        var t = txt(r).trim();
        if (t && rwys.indexOf(t) < 0) rwys.push(t);
      });
    rwys.forEach(function (r) { loadMap(S.ap + '_' + r); });
    loadMap(S.ap + '_STANDS');
    loadMap(S.ap + '_ALL');
  }

  function mapKey(s) {
    var all = S.ap + '_ALL';
    return PAGE.MAP[all] ? all : S.ap + '_' + txt(s.rwy).trim();
  }

  // A fresh list each time: editing appends to it and stores it, and the
  // file's boxes in the cache stay as they came.
  function ptsFor(key) {
    var mine = mapPtsGet(key);
    if (mine) return mine;
    var m = own(PAGE.MAP, key) ? PAGE.MAP[key] : null;
    return m && Array.isArray(m.pts) ? m.pts.slice() : [];
  }

  // A box that can be drawn; anything else in a list is passed over.
  function boxOk(p) {
    return Util.isObj(p) && ['x', 'y', 'w', 'h'].every(function (k) { return typeof p[k] === 'number' && isFinite(p[k]); });
  }
  // The boxes of a map that are drawn: a list of nothing else has none to tap.
  function boxCount(key) { return ptsFor(key).filter(boxOk).length; }

  // ---- moving the strip on ------------------------------------------------------------
  function clearedBay() { return Profiles.hasBay('cleared') ? 'cleared' : 'pending'; }

  // To the bottom of bay `to`: the end of the board's list, then the bay.
  function moveToEnd(s, to) {
    Moves.toEnd(s);
    Moves.moveBay(s, to);
  }

  // A point the strip is cleared to (not a compass direction) moves a pushing
  // strip on to taxi.
  function setPoint(s, name) {
    if (name && s.bay === 'push') moveToEnd(s, 'taxi');
    s.clx = name;
  }

  function closeDlg(id) {
    var d = document.getElementById(id);
    if (d && d.open) d.close();
  }

  // ---- the compass ----------------------------------------------------------------------
  var cx = { id: null };

  function cxDialog() {
    var d = document.getElementById('cxd');
    if (d.querySelector('.cxRose')) return d;
    d.innerHTML = '<div class="dh"><b class="dt"></b><button type="button" class="x" aria-label="Close">✕</button></div>' +
      '<div class="cxRose"><i class="cxH"></i><i class="cxV"></i>' +
      COMPASS.map(function (k) { return '<button type="button" class="cxB cx' + k + '" data-v="' + k + '">' + k + '</button>'; }).join('') +
      '<button type="button" class="cxB cxClr" data-v="">CLR</button></div>';
    d.addEventListener('click', function (e) {
      var b = e.target.closest('.cxB');
      if (b) cxPick(b.getAttribute('data-v'));
      else if (e.target.closest('.x')) d.close();
    });
    d.addEventListener('close', function () { if (!d.open) cx.id = null; });
    return d;
  }

  function openCx(id) {
    var s = Store.find(id);
    if (!s) return;
    var d = cxDialog();
    cx.id = s.id;
    d.querySelector('.dt').textContent = 'Clearance limit - ' + txt(s.cs);
    d.querySelectorAll('.cxB').forEach(function (b) {
      var v = b.getAttribute('data-v');
      b.classList.toggle('on', v !== '' && v === txt(s.clx));
    });
    if (!d.open) d.showModal();
    if (document.activeElement && d.contains(document.activeElement)) document.activeElement.blur();
  }

  function cxPick(v) {
    var s = Store.find(cx.id);
    closeDlg('cxd');
    if (!s) return;
    if (v && s.bay === clearedBay()) moveToEnd(s, 'push');
    s.clx = v;
    Board.render();
  }

  // ---- the typed limit ------------------------------------------------------------------
  var tx = { id: null, fresh: true }; // fresh: no key pressed since opening

  function txDialog() {
    var d = document.getElementById('txd');
    if (d.querySelector('.txIn')) return d;
    var key = function (k, cls, label) {
      return '<button type="button" class="' + (cls || '') + '" data-k="' + esc(k) + '"' +
        (label ? ' aria-label="' + label + '"' : '') + '>' + esc(k) + '</button>';
    };
    d.innerHTML = '<div class="dh"><b class="dt"></b><button type="button" class="x" aria-label="Cancel">✕</button></div>' +
      '<input class="txIn" maxlength="' + TX_MAX + '" autocomplete="off" spellcheck="false" aria-label="Clearance limit">' +
      '<div class="txKb">' + TX_ROWS.map(function (r, i) {
        return '<div class="kbR">' + r.split('').map(function (k) { return key(k); }).join('') +
          (i === TX_ROWS.length - 1 ? key('⌫', 'bs', 'Backspace') + key('SPACE', 'wide') : '') + '</div>';
      }).join('') + '</div>' +
      '<div class="dbtns"><button type="button" class="txClr">CLEAR</button>' +
      '<button type="button" class="ok" aria-label="Set the clearance limit">✓</button></div>';
    var input = d.querySelector('.txIn');
    // Keys never take the focus from the field.
    d.addEventListener('pointerdown', function (e) { if (e.target.closest('.txKb button, .dbtns button')) e.preventDefault(); });
    d.addEventListener('click', function (e) {
      var k = e.target.closest('.txKb button');
      if (k) txKey(k.getAttribute('data-k'));
      else if (e.target.closest('.ok')) txOk();
      else if (e.target.closest('.txClr')) { input.value = ''; tx.fresh = false; input.focus(); }
      else if (e.target.closest('.x')) d.close();
    });
    input.addEventListener('input', function () { tx.fresh = false; });
    input.addEventListener('keydown', function (e) { if (e.key === 'Enter') { e.preventDefault(); txOk(); } });
    d.addEventListener('close', function () { if (!d.open) tx.id = null; });
    return d;
  }

  function openTx(id) {
    var s = Store.find(id);
    if (!s) return;
    var d = txDialog(), input = d.querySelector('.txIn');
    tx.id = s.id;
    tx.fresh = true;
    d.querySelector('.dt').textContent = 'Clearance limit - ' + txt(s.cs);
    input.value = txt(s.clx).slice(0, TX_MAX);
    // A touch screen types with the dialog's own keys, not the system's.
    var touch = typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches;
    input.inputMode = touch ? 'none' : 'text';
    if (!d.open) d.showModal();
    input.focus();
    input.select();
  }

  function txKey(k) {
    var input = document.querySelector('#txd .txIn');
    var v = input.value, c = k === 'SPACE' ? ' ' : k;
    if (k === '⌫') v = v.slice(0, -1);
    else if (tx.fresh) v = c;
    else if (v.length < TX_MAX) v += c;
    tx.fresh = false;
    input.value = v;
  }

  function txOk() {
    var s = Store.find(tx.id);
    var v = document.querySelector('#txd .txIn').value.trim().toUpperCase();
    closeDlg('txd');
    if (!s) return;
    if (COMPASS.indexOf(v) >= 0) s.clx = v;
    else setPoint(s, v);
    Board.render();
  }

  // ---- the tap on a departure's clearance-limit box ---------------------------------------
  var tap = null; // the single tap waiting for a second: { id, timer }

  function tapClx(s) {
    var mode = s.bay === clearedBay() ? 'compass' : s.bay === 'push' || s.bay === 'taxi' ? 'map' : '';
    if (!mode || s.kind === 'arr') return;
    if (tap) {
      clearTimeout(tap.timer);
      var again = tap.id === s.id;
      tap = null;
      if (again) { openTx(s.id); return; }
    }
    var id = s.id;
    tap = {
      id: id,
      timer: setTimeout(function () {
        tap = null;
        if (mode === 'compass') openCx(id);
        else if (!openHp(id)) openTx(id);
      }, DOUBLE_TAP_MS)
    };
  }

  // ---- the map window -------------------------------------------------------------------
  // mode "clx" or "stand"; draw: the rectangle being drawn or waiting for its
  // name, {x0, y0, x, y, w, h, pid} in % of the picture.
  var hp = { mode: 'clx', key: '', id: null, edit: false, zoom: 100, draw: null };

  function hpEl(sel) { return document.getElementById('hpd').querySelector(sel); }

  function hpDialog() {
    var d = document.getElementById('hpd');
    if (d.querySelector('.hpScroll')) return d;
    d.innerHTML = '<div class="dh"><b class="dt"></b>' +
      '<span class="hpZoom"><button type="button" class="hpOut" aria-label="Zoom out">−</button>' +
      '<span class="hpPct"></span><button type="button" class="hpIn" aria-label="Zoom in">+</button></span>' +
      '<button type="button" class="hpEdit"></button><button type="button" class="hpExp">EXPORT</button>' +
      '<button type="button" class="hpKb">KEYBOARD</button><button type="button" class="hpClr">CLEAR</button>' +
      '<button type="button" class="x" aria-label="Close">✕</button></div>' +
      '<div class="hpHelp"></div>' +
      '<div class="hpName" hidden><input class="hpNameIn" maxlength="' + NAME_MAX + '" placeholder="Holding point name" ' +
      'autocomplete="off" spellcheck="false"><button type="button" class="ok" aria-label="Add the box">✓</button></div>' +
      '<div class="hpScroll"><div class="hpPic"><img class="hpImg" alt="" draggable="false"><div class="hpBoxes"></div>' +
      '<div class="hpRect" hidden></div></div></div>';
    d.querySelector('.hpImg').addEventListener('load', hpDraw);
    d.addEventListener('click', function (e) {
      var t = e.target;
      if (t.closest('.hpOut')) setZoom(hp.zoom - ZOOM_STEP);
      else if (t.closest('.hpIn')) setZoom(hp.zoom + ZOOM_STEP);
      else if (t.closest('.hpEdit')) toggleEdit();
      else if (t.closest('.hpExp')) exportPts();
      else if (t.closest('.hpKb')) { var id = hp.id; d.close(); Edit.openField(id, 'stand'); }
      else if (t.closest('.hpClr')) pickBox('');
      else if (t.closest('.hpName .ok')) nameBox();
      else if (t.closest('.x')) d.close();
      else if (t.closest('.hpBox')) tapBox(Number(t.closest('.hpBox').getAttribute('data-i')));
    });
    d.querySelector('.hpNameIn').addEventListener('keydown', function (e) {
      if (e.key === 'Enter') { e.preventDefault(); nameBox(); }
    });
    var pic = d.querySelector('.hpPic');
    pic.addEventListener('pointerdown', drawStart);
    pic.addEventListener('pointermove', drawMove);
    pic.addEventListener('pointerup', drawEnd);
    pic.addEventListener('pointercancel', function () { if (hp.draw && hp.draw.pid !== null) { hp.draw = null; showRect(); } });
    d.addEventListener('close', function () {
      if (d.open) return;
      hp.id = null;
      hp.draw = null;
    });
    return d;
  }

  function openWindow(mode, key, s, title) {
    var d = hpDialog();
    hp.mode = mode;
    hp.key = key;
    hp.id = s.id;
    hp.edit = false;
    hp.zoom = 100;
    hp.draw = null;
    hpEl('.dt').textContent = title;
    hpEl('.hpKb').hidden = mode !== 'stand';
    hpEl('.hpName').hidden = true;
    var img = hpEl('.hpImg');
    if (img.getAttribute('src') !== PAGE.MAP[key].src) img.src = PAGE.MAP[key].src;
    hpDraw();
    if (!d.open) d.showModal();
    // No control lit up as focused: the picture is what the controller looks at.
    if (document.activeElement && d.contains(document.activeElement)) document.activeElement.blur();
    hpEl('.hpScroll').scrollTo(0, 0);
    return true;
  }

  function openHp(id) {
    var s = Store.find(id);
    if (!s) return false;
    var key = mapKey(s);
    if (!PAGE.MAP[key]) return false;
    var where = key.replace(/_ALL$/, '').replace('_', ' ');
    return openWindow('clx', key, s, 'Clearance limit - ' + txt(s.cs) + ' (' + where + ')');
  }

  function openStandMap(id) {
    var s = Store.find(id);
    var key = S.ap + '_STANDS';
    if (!s || !PAGE.MAP[key]) return false;
    return openWindow('stand', key, s, 'Stand - ' + txt(s.cs) + ' (' + S.ap + ')');
  }

  function hpDraw() {
    var d = document.getElementById('hpd');
    if (!d.querySelector('.hpScroll') || !hp.key) return;
    var s = Store.find(hp.id);
    var lit = s ? txt(hp.mode === 'stand' ? s.stand : s.clx) : '';
    var pts = ptsFor(hp.key);
    hpEl('.hpBoxes').innerHTML = pts.map(function (p, i) {
      if (!boxOk(p)) return '';
      var n = txt(p.n);
      return '<div class="hpBox' + (lit && n === lit ? ' lit' : '') + '" data-i="' + i + '" style="left:' + p.x + '%;top:' + p.y +
        '%;width:' + p.w + '%;height:' + p.h + '%"><span class="hpLbl">' + esc(n) + '</span></div>';
    }).join('');

    var img = hpEl('.hpImg');
    var aspect = img.naturalWidth > 0 && img.naturalHeight > 0 ? img.naturalWidth / img.naturalHeight : 1;
    var vw = Math.round(PIC_VH * aspect * 10) / 10;
    hpEl('.hpPic').style.width = 'calc(min(100%, ' + vw + 'vh) * ' + hp.zoom / 100 + ')';
    hpEl('.hpPct').textContent = hp.zoom + '%';
    hpEl('.hpScroll').classList.toggle('editing', hp.edit);

    hpEl('.hpEdit').textContent = hp.edit ? 'DONE EDITING' : 'EDIT BOXES';
    var what = hp.mode === 'stand' ? 'stand' : 'holding point';
    hpEl('.hpHelp').textContent = hp.edit ? 'Drag on the map to draw a box, then name it. Tap a box to delete it.'
      : pts.some(boxOk) ? (hp.mode === 'stand' ? 'Tap the stand to put it on the strip.' : 'Tap the holding point to put it in the CLX LIMIT box.')
        : 'No boxes yet - tap EDIT BOXES and draw one around each ' + what + '.';
    showRect();
  }

  function setZoom(z) {
    hp.zoom = Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, z));
    hpDraw();
  }

  function toggleEdit() {
    hp.edit = !hp.edit;
    hp.draw = null;
    hpEl('.hpName').hidden = true;
    hpDraw();
  }

  // A tap on a box: in edit mode it asks to delete it, else it is the pick.
  function tapBox(i) {
    var pts = ptsFor(hp.key);
    var p = pts[i];
    if (!boxOk(p)) return;
    if (!hp.edit) { pickBox(txt(p.n)); return; }
    if (!window.confirm('Delete box ' + txt(p.n) + '?')) return;
    pts.splice(i, 1);
    mapPtsSet(hp.key, pts);
    hpDraw();
  }

  function pickBox(name) {
    var s = Store.find(hp.id);
    var mode = hp.mode;
    closeDlg('hpd');
    if (!s) return;
    if (mode === 'stand') s.stand = name;
    else setPoint(s, name);
    Board.render();
  }

  // ---- drawing a box ------------------------------------------------------------------------
  function pctAt(e) {
    var r = hpEl('.hpPic').getBoundingClientRect();
    var c = function (v) { return Math.min(100, Math.max(0, v)); };
    return { x: c((e.clientX - r.left) / r.width * 100), y: c((e.clientY - r.top) / r.height * 100) };
  }
  function r2(v) { return Math.round(v * 100) / 100; }

  function drawStart(e) {
    if (!hp.edit || e.button > 0 || e.target.closest('.hpBox')) return;
    e.preventDefault();
    var p = pctAt(e);
    hp.draw = { x0: p.x, y0: p.y, x: p.x, y: p.y, w: 0, h: 0, pid: e.pointerId };
    hpEl('.hpName').hidden = true;
    try { e.currentTarget.setPointerCapture(e.pointerId); } catch (err) { /* the pointer is gone already */ }
    showRect();
  }

  function drawMove(e) {
    var r = hp.draw;
    if (!r || r.pid !== e.pointerId) return;
    var p = pctAt(e);
    r.x = Math.min(r.x0, p.x); r.y = Math.min(r.y0, p.y);
    r.w = Math.abs(p.x - r.x0); r.h = Math.abs(p.y - r.y0);
    showRect();
  }

  function drawEnd(e) {
    var r = hp.draw;
    if (!r || r.pid !== e.pointerId) return;
    drawMove(e);
    r.pid = null;
    if (r.w < MIN_BOX || r.h < MIN_BOX) {
      hp.draw = null;
      showRect();
      return;
    }
    hpEl('.hpName').hidden = false;
    var input = hpEl('.hpNameIn');
    input.value = '';
    input.focus();
  }

  function showRect() {
    var el = hpEl('.hpRect'), r = hp.draw;
    el.hidden = !r;
    if (r) el.style.cssText = 'left:' + r.x + '%;top:' + r.y + '%;width:' + r.w + '%;height:' + r.h + '%';
  }

  function nameBox() {
    var r = hp.draw;
    var n = hpEl('.hpNameIn').value.trim().toUpperCase();
    if (!n || !r || r.pid !== null) return;
    var pts = ptsFor(hp.key);
    pts.push({ n: n, x: r2(r.x), y: r2(r.y), w: r2(r.w), h: r2(r.h) });
    mapPtsSet(hp.key, pts);
    hp.draw = null;
    hpEl('.hpName').hidden = true;
    hpDraw();
  }

  // The boxes as a map file, ready to be placed among the program's maps.
  function exportPts() {
    var blob = new Blob([JSON.stringify({ points: ptsFor(hp.key) }, null, 1)], { type: 'application/json' });
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = hp.key + '.json';
    document.body.appendChild(a);
    a.click();
    a.remove();
    // The download has its own copy long before this.
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
  }

  return {
    mapPtsGet: mapPtsGet, mapPtsSet: mapPtsSet,
    loadMap: loadMap, mapsFor: mapsFor, mapKey: mapKey, ptsFor: ptsFor, boxCount: boxCount,
    openCx: openCx, openTx: openTx, openHp: openHp, openStandMap: openStandMap, hpDraw: hpDraw, tapClx: tapClx
  };
})();
