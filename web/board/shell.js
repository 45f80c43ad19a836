// Shell: what frames the board: the top bar and footer, the UTC clock, the
// toast, the connection banner, the one drop-down menu open at a time, and the
// overlay of a board that could not be drawn.
var Shell = (function () {
  'use strict';
  var txt = Util.txt;

  // ---- toast -------------------------------------------------------------------
  var TOAST_MS = 1800;
  var TOAST_GAP = 22; // px above the footer: 78 px above the bottom edge with a one-row footer
  var toastTimer = 0;
  function toast(m) {
    var el = document.getElementById('toast');
    if (!el) return;
    el.textContent = txt(Util.NA(m));
    standAboveBar(el, TOAST_GAP);
    el.classList.add('on');
    clearTimeout(toastTimer);
    toastTimer = setTimeout(function () { el.classList.remove('on'); }, TOAST_MS);
  }

  // ---- top bar and footer ----------------------------------------------------------
  // Sets an element's text (given or by id) only when it differs, so an unchanged
  // line costs the browser nothing.
  function setText(target, t) {
    var el = typeof target === 'string' ? document.getElementById(target) : target;
    if (el && el.textContent !== t) el.textContent = t;
  }
  function rwyLine(list, b) {
    return list && list.length ? list.join(' / ') : (b.rwy || '-');
  }

  // Called by every render with the board on screen (or null).
  function drawBars(b) {
    b = b || Store.newBoard();
    var note = document.querySelector('#tabs .note');
    setText(note, (LIVE.on && LIVE.ver ? 'v' + LIVE.ver + ' · ' : '') + 'Independent tool, not affiliated with IVAO');
    setText('stnName', LIVE.on ? (b.station || S.ap) : S.ap + '_TWR');
    setText('stnSub', !LIVE.on ? 'SAMPLE DATA' : LIVE.replay ? 'REPLAY ' + LIVE.replay : LIVE.conn ? 'AURORA LIVE' : 'NO AURORA');
    setText('atisL', b.atis || '-');
    setText('rwyD', rwyLine(b.depRwys, b));
    setText('rwyA', rwyLine(b.arrRwys, b));
    var q = document.getElementById('qnh');
    if (q) {
      var qv = b.qnh ? 'Q' + b.qnh : 'Q----';
      if (q.value !== qv) q.value = qv;
    }
    var edit = document.getElementById('edit');
    if (edit && edit.classList.contains('on') !== !!PAGE.localEdit) edit.classList.toggle('on', !!PAGE.localEdit);
    ['addDep', 'addArr', 'reset'].forEach(function (id) {
      var el = document.getElementById(id);
      if (el && el.hidden !== LIVE.on) el.hidden = LIVE.on;
    });
  }

  function utcClock(d) {
    return Util.pad2(d.getUTCHours()) + ':' + Util.pad2(d.getUTCMinutes()) + ':' + Util.pad2(d.getUTCSeconds()) + 'Z';
  }
  function tickClock() { setText('clk', utcClock(new Date())); }

  // ---- connection banner -------------------------------------------------------------
  var CONN_HELP = '. In Aurora check 3rd party software mode is on (an arrow, not a cross) and its port number. ' +
    'You can change the port in the start window under Advanced.';
  var BANNER_GAP = 10; // px between the banner and whatever it stands on

  function connWarn(f) {
    var err = typeof f.auroraErr === 'string' ? f.auroraErr : '';
    var show = f.connected !== true && err !== '';
    var el = document.getElementById('connWarn');
    if (!el) {
      if (!show) return;
      el = document.createElement('div');
      el.id = 'connWarn';
      el.setAttribute('role', 'alert');
      document.body.appendChild(el);
    }
    if (el.hidden !== !show) el.hidden = !show;
    if (show) {
      setText(el, err + CONN_HELP);
      placeBanner();
    }
  }
  // The banner stands just above the footer, so the footer's controls stay
  // in reach while Aurora is away, whatever height the footer has.
  function placeBanner() {
    var el = document.getElementById('connWarn');
    if (el && !el.hidden) standAboveBar(el, BANNER_GAP);
  }
  // Places a fixed element gap px above the footer (a narrow window wraps the
  // footer onto two rows).
  function standAboveBar(el, gap) {
    var bar = document.getElementById('bar');
    if (!bar) return;
    var bottom = Math.max(gap, Math.round(window.innerHeight - bar.getBoundingClientRect().top + gap)) + 'px';
    if (el.style.bottom !== bottom) el.style.bottom = bottom;
  }

  // ---- the open menu -------------------------------------------------------------------
  // One drop-down menu at a time (the options menu, the SID and route menu):
  // opening one closes the other, and a tap elsewhere closes it (wire.js).
  var menu = null;
  function openMenu(el) {
    closeMenu();
    menu = el;
  }
  function closeMenu() {
    if (!menu) return;
    var m = menu;
    menu = null;
    if (m.parentNode) m.parentNode.removeChild(m);
  }
  function openMenuEl() { return menu; }

  // ---- taps in dialogs -------------------------------------------------------------------
  // A press may change a dialog's layout: a field's keyboard opening widens the
  // clearance dialog, which moves it. A touch screen sends the mouse press (which
  // moves the focus) and the click of a tap only when the finger lifts, to
  // whatever is under it by then; they belong to what the finger pressed.
  var press = null; // { el, at }: what a press in an open dialog landed on, and where that was

  function placeOf(el) {
    var r = el.getBoundingClientRect();
    return r.left + ',' + r.top + ',' + r.width + ',' + r.height;
  }
  function pressDown(e) {
    var t = e.target;
    press = e.isPrimary && t instanceof Element && t.closest('dialog[open]') ? { el: t, at: placeOf(t) } : null;
  }
  function pressEnd() { press = null; }
  // Event e of the press lands off the pressed element, which has moved since.
  function strayed(e) {
    var p = press;
    return !!p && p.el.isConnected && !(e.target instanceof Node && p.el.contains(e.target)) && placeOf(p.el) !== p.at;
  }
  function pressMouseDown(e) { if (strayed(e)) e.preventDefault(); }
  function pressClick(e) {
    // A click of the keyboard's Enter or space (detail 0) comes from no press.
    var stray = e.detail > 0 && strayed(e), el = press && press.el;
    press = null;
    if (!stray) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    // A press on the dialog's own margin meant nothing.
    if (el.tagName === 'DIALOG') return;
    var f = el.closest('input, select, textarea');
    if (f) f.focus();
    el.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, view: window, clientX: e.clientX, clientY: e.clientY }));
  }

  // ---- start-up failure ------------------------------------------------------------------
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

  return {
    toast: toast, setText: setText, drawBars: drawBars, utcClock: utcClock, tickClock: tickClock,
    connWarn: connWarn, placeBanner: placeBanner,
    openMenu: openMenu, closeMenu: closeMenu, openMenuEl: openMenuEl,
    pressDown: pressDown, pressEnd: pressEnd, pressMouseDown: pressMouseDown, pressClick: pressClick,
    failOverlay: failOverlay
  };
})();
