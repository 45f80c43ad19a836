// Strips: drawing one strip. Formatters, the predicates that decide its buttons
// and warnings, and the markup of departure and arrival strips. stripHTML is
// pure: the same record at the same time gives the same markup.
var Strips = (function () {
  'use strict';
  var txt = Util.txt, esc = Util.esc, own = Util.own;

  var TIMER_MAX = 300000; // a timer stops counting at 5:00
  var GA_FLASH_MS = 10000; // a go-around flashes this long
  var GA_BUTTON_MS = 15000; // the G/A button stays this long after landing
  var CC_ACTIONS = ['LAPP', 'T&G', 'LPASS', 'VIS', 'LAND'];

  // ---- formatters ------------------------------------------------------------
  function fmtT(ms) {
    var t = Math.max(0, Math.min(TIMER_MAX, Number(ms) || 0));
    var sec = Math.floor(t / 1000);
    return Math.floor(sec / 60) + ':' + Util.pad2(sec % 60);
  }

  var ALT_SELF = ['T/G', 'S/G', 'L/A', 'VFR', 'VIS', 'T&G', 'S&G', 'LAPP', 'LPASS'];
  var ALT_CODE = { APP: '-1', LND: '-2', GA: '-3' };

  // A level label as typed or as Aurora shows it, read as feet (as text), one of
  // Aurora's codes -1/-2/-3, a text label, or null when it reads as nothing.
  function normAlt(x) {
    var t = txt(x).trim().toUpperCase();
    if (!t) return null;
    if (own(ALT_CODE, t)) return ALT_CODE[t];
    if (ALT_SELF.indexOf(t) >= 0) return t;
    var m = /^(\d{1,3})A$/.exec(t);
    if (m) return String(Number(m[1]) * 1000);
    m = /^(FL|F|A)?(\d{2,5})$/.exec(t);
    if (!m) return null;
    var n = Number(m[2]), val;
    if (m[1] || m[2].length === 3) val = n * 100;
    else if (m[2].length >= 4) val = n;
    else return null;
    return val >= 0 && val <= 60000 ? String(val) : null;
  }

  // Whole thousands up to 6000 ft show as "5A"; everything else as given.
  function fmtCfl(x) {
    var n = normAlt(x);
    if (n !== null && /^\d+$/.test(n)) {
      var k = Number(n);
      if (k > 0 && k <= 6000 && k % 1000 === 0) return k / 1000 + 'A';
    }
    return txt(x);
  }

  // A value in bold, or the placeholder in faint type when there is none.
  function v(x, ph) {
    var t = txt(x);
    return t ? '<b>' + esc(t) + '</b>' : '<i>' + ph + '</i>';
  }

  // The same as a box of its own (.v) with the classes cls: a cell, or a part
  // of one, that holds this one value and nothing else. The browser's work for
  // a strip grows with its elements and text nodes, so a value is not wrapped
  // in a cell of its own, and a placeholder breaks its lines with a newline
  // (shown as such), not a <br>; `attrs` are extra attributes of the box.
  function vBox(cls, x, ph, attrs) {
    var t = txt(x), a = attrs || '';
    return t ? '<b class="' + cls + ' v"' + a + '>' + esc(t) + '</b>' : '<i class="' + cls + ' v"' + a + '>' + ph + '</i>';
  }

  // The SID cell of a departure: a SID such as "BPK 6G" on two lines.
  function sidHTML(x) {
    var t = txt(x).trim().toUpperCase().replace(/\s+\d{2}[LRC]?$/, '');
    var m = /^([A-Z]+)\s*(\d[A-Z])$/.exec(t);
    if (m) return '<div class="c sd sid2"><b>' + m[1] + '</b><b>' + m[2] + '</b></div>';
    return vBox('c sd', x, 'SID');
  }

  function tyText(s) {
    var t = txt(s.type), w = txt(s.wake);
    return t || w ? t + '/' + w : '';
  }

  // ---- predicates ------------------------------------------------------------
  function vfrKind(s) {
    if (s.kind !== 'dep') return '';
    var r = txt(s.rem).trim().toUpperCase();
    var ccts = /^CCTS\b/.test(r);
    if (ccts && s.fr === 'I') return 'ifrccts';
    if (ccts && Profiles.hasBay('local')) return 'ccts';
    if (/^VFR\s+DEP\b/.test(r)) return 'vfrdep';
    return '';
  }

  function landed(s) { return !!s.gndAt || (!LIVE.on && s.bay === 'rwy'); }

  function lastInBay(bay) {
    var b = Store.cur();
    if (!b) return null;
    for (var i = b.strips.length - 1; i >= 0; i--) if (b.strips[i].bay === bay) return b.strips[i];
    return null;
  }
  function landBay(s) {
    var inSeq = s.bay === 'seq' || (s.bay === 'pendarr' && !Profiles.hasBay('seq'));
    return inSeq && lastInBay(s.bay) === s;
  }
  function gaBay(s) {
    if (s.kind !== 'arr' || s.bay !== 'rwy') return false;
    return !landed(s) || (!!s.gndAt && Date.now() - s.gndAt < GA_BUTTON_MS);
  }
  function taxiBay(s) {
    return s.kind === 'arr' && s.bay === 'rwy' && Profiles.hasBay('taxi') && landed(s) && !gaBay(s);
  }

  function rwyConflict(board, s) {
    if (!board || s.bay !== 'rwy') return false;
    var inRwy = board.strips.filter(function (x) { return x.bay === 'rwy'; });
    if (inRwy.length < 2) return false;
    var names = Util.dict();
    (board.depRwys || []).concat(board.arrRwys || []).forEach(function (r) { names[r] = true; });
    if (Object.keys(names).length < 2) return true;
    var same = inRwy.filter(function (x) { return x.kind === s.kind; }).length;
    return same > 1 || inRwy.length > 2;
  }

  // ---- markup ----------------------------------------------------------------
  // The keep time of a strip's timer: how long until it turns salmon.
  function keepOf(kind) { return kind === 'arr' ? AutoMove.XKEEP : AutoMove.keepMs(); }

  // A timer is always the strip's first time box (t1).
  function timerHTML(base, kind, xt, now) {
    var el = now - base;
    return '<span class="t1 tm' + (xt ? ' xt' : '') + (el >= keepOf(kind) ? ' done' : '') +
      '" data-air="' + esc(base) + '" data-k="' + kind + '">' + fmtT(el) + '</span>';
  }

  function sqHTML(s) {
    var c = Squawk.curSq(s);
    return c
      ? '<span class="sqv" title="Squawk - click to change">' + esc(c) + '</span>'
      : '<button class="sqb" title="Click: request a squawk. Double-click: type your own">REQ SSR</button>';
  }

  function stripClasses(s, now) {
    var c = ['strip', s.kind === 'arr' ? 'arr' : 'dep'];
    var style = '';
    if (s.sub === 'tr') c.push('tr');
    if (s.ga && s.ga.t && now - s.ga.t < GA_FLASH_MS) {
      c.push('gaf');
      // The flashing keeps the phase the go-around started with across redraws.
      style = ' style="--gd:-' + Math.max(0, now - Number(s.ga.t)) + 'ms"';
    }
    if (rwyConflict(Store.cur(), s)) c.push('cflt');
    if (s.hl === 'b' || s.hl === 'p') c.push(s.hl);
    if (PAGE.sel !== null && PAGE.sel === s.id) c.push('sel');
    if (Moves.dragId() === s.id) c.push('dim');
    if (s.xf && s.xf.st === 'done') c.push('xdone');
    else if (s.xf && s.xf.st === 'pend') c.push('xpend');
    if (Assume.isNA(s)) c.push('na');
    if (Squawk.sqBad(s)) c.push('sqbad');
    return '<div class="' + c.join(' ') + '" data-id="' + esc(s.id) + '"' + style + '>';
  }

  // The marching frame of a pending transfer: four edges, each a dashed band
  // sliding inside its own clip, so the compositor moves them without
  // repainting the strip.
  var MARCH = '<span class="xm" aria-hidden="true"><span></span><span></span><span></span><span></span></span>';

  function depCells(s, now) {
    var t1;
    if (s.xf && s.airAt) t1 = timerHTML(s.airAt, 'dep', true, now);
    else if (s.bay === 'airborne' && s.airAt) t1 = timerHTML(s.airAt, 'dep', false, now);
    else t1 = vBox('t1', s.t1, 'CTOT');
    var clx = txt(s.clx);
    // A long limit takes two lines, clamped inside a cell of its own.
    var cl = clx.length > 5 ? '<div class="c cl"><b class="lng">' + esc(clx) + '</b></div>' : vBox('c cl', clx, 'CLX\nLIMIT');
    var vk = vfrKind(s), sd;
    if (vk === 'vfrdep') sd = vBox('c sd', s.sid, 'VRP');
    else if (vk === 'ifrccts' && s.bay === 'airborne') {
      sd = '<div class="c sd"><button class="ccb">' + esc(CC_ACTIONS.indexOf(s.ccSel) >= 0 ? s.ccSel : 'LAND') + '</button></div>';
    } else sd = sidHTML(s.sid);
    return '<div class="c time">' + t1 + vBox('t2', s.t2, 'U/T\nTOBT') + '</div>' +
      vBox('c cs', s.cs, '') +
      '<div class="c ty">' + vBox('tw', tyText(s), '') + '<div class="sq">' + sqHTML(s) +
        (txt(s.fr) ? '<span class="fr">' + esc(s.fr) + '</span>' : '') + '</div></div>' +
      vBox('c st', s.stand, 'STAND') + cl +
      '<div class="c rm"><div class="ln rmk">' + v(s.rem, 'REMARKS') + '</div>' +
        '<div class="h2">' + vBox('qn', s.qnh || '', 'QNH') + vBox('ic', s.icao, '') + '</div></div>' +
      vBox('c rw', s.rwy, 'RWY') + sd;
  }

  function arrCells(s, now) {
    var t1;
    if (s.xf || (s.gaBtn && s.airAt)) {
      var base = s.airAt || (s.xf && s.xf.at);
      t1 = base ? timerHTML(base, 'arr', true, now) : vBox('t1', s.t1, 'ATA');
    } else t1 = vBox('t1', s.t1, 'ATA');
    var sd;
    if (landBay(s) && !landed(s)) sd = '<div class="c sd"><button class="landb">LAND</button></div>';
    else if (gaBay(s)) sd = '<div class="c sd"><button class="gab">G/A</button></div>';
    else if (taxiBay(s)) sd = '<div class="c sd"><button class="txb">TAXI</button></div>';
    else sd = vBox('c sd', txt(s.sid) || txt(s.aWp), 'WP');
    return '<div class="c time">' + t1 + '</div>' +
      vBox('c cs', s.cs, '') +
      '<div class="c ty">' + vBox('tw', tyText(s), '') + '<div class="sq">' + sqHTML(s) + '</div></div>' +
      '<div class="c st2">' + vBox('ln st', s.stand, 'STND') +
        '<div class="h2">' + vBox('fr', s.fr, 'F') + '<span></span></div></div>' +
      '<div class="c rm2"><div class="ln rmk">' + v(s.rem, 'ATC RMKS') + '</div>' +
        '<div class="h2">' + vBox('cl', s.clx, 'CLX LMT') +
        vBox('qn', s.qnh || '', 'QNH', ' title="QNH - click to copy the current QNH"') + '</div></div>' +
      '<div class="c hd2">' + vBox('ln hdg', s.hdg, 'HDG') + vBox('ln alt', txt(s.cfl) ? fmtCfl(s.cfl) : '', 'ALT') + '</div>' +
      '<div class="c cc" title="Click when the aircraft has contacted you">' + (s.cc ? '<b>C</b>' : '') + '</div>' +
      vBox('c rw', s.rwy, 'ARWY') + sd;
  }

  function stripHTML(s) {
    var now = Date.now();
    var cells = s.kind === 'arr' ? arrCells(s, now) : depCells(s, now);
    return stripClasses(s, now) + cells + (s.xf && s.xf.st === 'pend' ? MARCH : '') + '</div>';
  }

  return {
    CC_ACTIONS: CC_ACTIONS,
    fmtT: fmtT, normAlt: normAlt, fmtCfl: fmtCfl, v: v, sidHTML: sidHTML,
    vfrKind: vfrKind, landed: landed, landBay: landBay, gaBay: gaBay, taxiBay: taxiBay, rwyConflict: rwyConflict,
    keepOf: keepOf, stripHTML: stripHTML
  };
})();
