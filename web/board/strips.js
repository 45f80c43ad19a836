// Drawing one strip: formatters, the predicates that decide buttons and
// warnings, and the markup of departure and arrival strips.

var XKEEP = 300000; // how long an arrival stays after its transfer
var SQ_DEFAULT = ['2000', '1234']; // codes that do not count as assigned
var TIMER_MAX = 300000; // a timer stops counting at 5:00

function SQ_OK(c) { return typeof c === 'string' && /^[0-7]{4}$/.test(c) && SQ_DEFAULT.indexOf(c) < 0; }
// How long a departure stays after take-off: longer while the controller works AIR.
function keepMs() { return POS.indexOf('AIR') >= 0 ? 300000 : 60000; }

// ---- formatters ------------------------------------------------------------
function fmtT(ms) {
  var t = Math.max(0, Math.min(TIMER_MAX, Number(ms) || 0));
  var sec = Math.floor(t / 1000);
  return Math.floor(sec / 60) + ':' + pad2(sec % 60);
}

var ALT_SELF = ['T/G', 'S/G', 'L/A', 'VFR', 'VIS', 'T&G', 'S&G', 'LAPP', 'LPASS'];
var ALT_CODE = { APP: '-1', LND: '-2', GA: '-3' };

// A level label as typed or as Aurora shows it, read as feet (as text), one of
// Aurora's codes -1/-2/-3, a text label, or null when it reads as nothing.
function normAlt(v) {
  var t = txt(v).trim().toUpperCase();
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
function fmtCfl(v) {
  var n = normAlt(v);
  if (n !== null && /^\d+$/.test(n)) {
    var k = Number(n);
    if (k > 0 && k <= 6000 && k % 1000 === 0) return k / 1000 + 'A';
  }
  return txt(v);
}

// A value in bold, or the placeholder in faint type when there is none.
function v(x, ph) {
  var t = txt(x);
  return t ? '<b>' + esc(t) + '</b>' : '<i>' + ph + '</i>';
}

function sidHTML(x) {
  var t = txt(x).trim().toUpperCase().replace(/\s+\d{2}[LRC]?$/, '');
  var m = /^([A-Z]+)\s*(\d[A-Z])$/.exec(t);
  if (m) return '<span class="sid2"><b>' + m[1] + '</b><b>' + m[2] + '</b></span>';
  return v(x, 'SID');
}

// ---- predicates ------------------------------------------------------------
function liveConn() { return LIVE.on && LIVE.conn; }

function curSq(s) {
  if (txt(s.assr)) return txt(s.assr);
  return SQ_OK(s.sq) ? s.sq : '';
}

function isNA(s) {
  if (!liveConn() || typeof s.asm !== 'string') return false;
  if (s.asmOv && Date.now() - s.asmOv < 20000) return false;
  if (!s.asm) return true;
  var b = cur(), st = b && typeof b.station === 'string' ? b.station : '';
  return !!(st && !s.xf && s.asm.toUpperCase() !== st.toUpperCase());
}

function sqBad(s) {
  if ((s.man && !s.lnk) || isNA(s) || !liveConn()) return false;
  var t = own(s, 'aSq') ? txt(s.aSq) : txt(s.sq);
  var a = txt(s.assr);
  if (a) return t !== '' && t !== a;
  return SQ_DEFAULT.indexOf(t) >= 0 || !/^[0-7]{4}$/.test(t);
}

function vfrKind(s) {
  if (s.kind !== 'dep') return '';
  var r = txt(s.rem).trim().toUpperCase();
  var ccts = /^CCTS\b/.test(r);
  if (ccts && s.fr === 'I') return 'ifrccts';
  if (ccts && hasBay('local')) return 'ccts';
  if (/^VFR\s+DEP\b/.test(r)) return 'vfrdep';
  return '';
}

function landed(s) { return !!s.gndAt || (!LIVE.on && s.bay === 'rwy'); }

function lastInBay(bay) {
  var b = cur();
  if (!b) return null;
  for (var i = b.strips.length - 1; i >= 0; i--) if (b.strips[i].bay === bay) return b.strips[i];
  return null;
}
function landBay(s) {
  var inSeq = s.bay === 'seq' || (s.bay === 'pendarr' && !hasBay('seq'));
  return inSeq && lastInBay(s.bay) === s;
}
function gaBay(s) {
  if (s.kind !== 'arr' || s.bay !== 'rwy') return false;
  return !landed(s) || (!!s.gndAt && Date.now() - s.gndAt < 15000);
}
function taxiBay(s) {
  return s.kind === 'arr' && s.bay === 'rwy' && hasBay('taxi') && landed(s) && !gaBay(s);
}

function rwyConflict(board, s) {
  if (!board || s.bay !== 'rwy') return false;
  var inRwy = board.strips.filter(function (x) { return x.bay === 'rwy'; });
  if (inRwy.length < 2) return false;
  var names = {};
  (board.depRwys || []).concat(board.arrRwys || []).forEach(function (r) { names[r] = true; });
  if (Object.keys(names).length < 2) return true;
  var same = inRwy.filter(function (x) { return x.kind === s.kind; }).length;
  return same > 1 || inRwy.length > 2;
}

// ---- markup ----------------------------------------------------------------
function timerHTML(base, kind, xt, now) {
  var el = now - base;
  var keep = kind === 'arr' ? XKEEP : keepMs();
  return '<span class="tm' + (xt ? ' xt' : '') + (el >= keep ? ' done' : '') +
    '" data-air="' + esc(base) + '" data-k="' + kind + '">' + fmtT(el) + '</span>';
}

function sqHTML(s) {
  var c = curSq(s);
  return c
    ? '<span class="sqv" title="Squawk - click to change">' + esc(c) + '</span>'
    : '<button class="sqb" title="Click: request a squawk. Double-click: type your own">REQ SSR</button>';
}

function stripClasses(s, now) {
  var c = ['strip', s.kind === 'arr' ? 'arr' : 'dep'];
  var style = '';
  if (s.sub === 'tr') c.push('tr');
  if (s.ga && s.ga.t && now - s.ga.t < 10000) {
    c.push('gaf');
    var d = '-' + Math.max(0, now - Number(s.ga.t)) + 'ms';
    style = ' style="animation-delay:' + d + ';--gd:' + d + '"';
  }
  if (rwyConflict(cur(), s)) c.push('cflt');
  if (s.hl === 'b' || s.hl === 'p') c.push(s.hl);
  if (sel !== null && sel === s.id) c.push('sel');
  if (s.xf && s.xf.st === 'done') c.push('xdone');
  else if (s.xf && s.xf.st === 'pend') c.push('xpend');
  if (isNA(s)) c.push('na');
  if (sqBad(s)) c.push('sqbad');
  return '<div class="' + c.join(' ') + '" data-id="' + esc(s.id) + '"' + style + '>';
}

var CC_ACTIONS = ['LAPP', 'T&G', 'LPASS', 'VIS', 'LAND'];

function depCells(s, now) {
  var t1;
  if (s.xf && s.airAt) t1 = timerHTML(s.airAt, 'dep', true, now);
  else if (s.bay === 'airborne' && s.airAt) t1 = timerHTML(s.airAt, 'dep', false, now);
  else t1 = v(s.t1, 'CTOT');
  var clx = txt(s.clx);
  var cl = clx ? '<b' + (clx.length > 5 ? ' class="lng"' : '') + '>' + esc(clx) + '</b>' : '<i>CLX<br>LIMIT</i>';
  var vk = vfrKind(s), sd;
  if (vk === 'vfrdep') sd = v(s.sid, 'VRP');
  else if (vk === 'ifrccts' && s.bay === 'airborne') {
    sd = '<button class="ccb">' + esc(CC_ACTIONS.indexOf(s.ccSel) >= 0 ? s.ccSel : 'LAND') + '</button>';
  } else sd = sidHTML(s.sid);
  return '<div class="c time"><div class="t1">' + t1 + '</div><div class="t2">' + v(s.t2, 'U/T<br>TOBT') + '</div></div>' +
    '<div class="c cs">' + v(s.cs, '') + '</div>' +
    '<div class="c ty"><div>' + v(tyText(s), '') + '</div><div class="sq">' + sqHTML(s) +
      (txt(s.fr) ? '<span class="fr">' + esc(s.fr) + '</span>' : '') + '</div></div>' +
    '<div class="c st">' + v(s.stand, 'STAND') + '</div>' +
    '<div class="c cl">' + cl + '</div>' +
    '<div class="c rm"><div class="ln rmk">' + v(s.rem, 'REMARKS') + '</div>' +
      '<div class="h2"><span class="qn">' + v(s.qnh || '', 'QNH') + '</span><span class="ic">' + v(s.icao, '') + '</span></div></div>' +
    '<div class="c rw">' + v(s.rwy, 'RWY') + '</div>' +
    '<div class="c sd">' + sd + '</div>';
}

function arrCells(s, now) {
  var t1;
  if (s.xf || (s.gaBtn && s.airAt)) {
    var base = s.airAt || (s.xf && s.xf.at);
    t1 = base ? timerHTML(base, 'arr', true, now) : v(s.t1, 'ATA');
  } else t1 = v(s.t1, 'ATA');
  var sd;
  if (landBay(s) && !landed(s)) sd = '<button class="landb">LAND</button>';
  else if (gaBay(s)) sd = '<button class="gab">G/A</button>';
  else if (taxiBay(s)) sd = '<button class="txb">TAXI</button>';
  else sd = v(txt(s.sid) || txt(s.aWp), 'WP');
  return '<div class="c time"><div class="t1">' + t1 + '</div></div>' +
    '<div class="c cs">' + v(s.cs, '') + '</div>' +
    '<div class="c ty"><div>' + v(tyText(s), '') + '</div><div class="sq">' + sqHTML(s) + '</div></div>' +
    '<div class="c st2"><div class="ln st">' + v(s.stand, 'STND') + '</div>' +
      '<div class="h2"><span class="fr">' + v(s.fr, 'F') + '</span><span></span></div></div>' +
    '<div class="c rm2"><div class="ln rmk">' + v(s.rem, 'ATC RMKS') + '</div>' +
      '<div class="h2"><span class="cl">' + v(s.clx, 'CLX LMT') + '</span>' +
      '<span class="qn" title="QNH - click to copy the current QNH">' + v(s.qnh || '', 'QNH') + '</span></div></div>' +
    '<div class="c hd2"><div class="ln hdg">' + v(s.hdg, 'HDG') + '</div><div class="ln alt">' +
      v(txt(s.cfl) ? fmtCfl(s.cfl) : '', 'ALT') + '</div></div>' +
    '<div class="c cc" title="Click when the aircraft has contacted you">' + (s.cc ? '<b>C</b>' : '') + '</div>' +
    '<div class="c rw">' + v(s.rwy, 'ARWY') + '</div>' +
    '<div class="c sd">' + sd + '</div>';
}

function tyText(s) {
  var t = txt(s.type), w = txt(s.wake);
  return t || w ? t + '/' + w : '';
}

function stripHTML(s) {
  var now = Date.now();
  return stripClasses(s, now) + (s.kind === 'arr' ? arrCells(s, now) : depCells(s, now)) + '</div>';
}
