// Wire: every event listener of the page, attached once by wire() at start-up,
// and the dispatch of taps to the features. A feature never attaches its own
// listeners to the board; it gets a row here that calls one of its functions.
var Wire = (function () {
  'use strict';

  // ---- taps on a strip --------------------------------------------------------------
  // The first row whose cell holds the tapped element and whose condition holds
  // takes the tap; `cell` is a selector inside the strip ("" is the whole strip).
  function isArr(s) { return s.kind === 'arr'; }
  function isDep(s) { return s.kind !== 'arr'; }
  function nothing() {}

  // The fields LOCAL EDIT opens, by the class of their cell, and the member each edits.
  var FIELDS = [['.t1', 't1'], ['.t2', 't2'], ['.st', 'stand'], ['.rmk', 'rem'], ['.ic', 'icao'], ['.fr', 'fr']];
  var FIELD_CELLS = FIELDS.map(function (f) { return f[0]; }).join(',');
  function fieldKey(el) {
    for (var i = 0; i < FIELDS.length; i++) if (el.matches(FIELDS[i][0])) return FIELDS[i][1];
    return '';
  }
  // A departure's clearance-limit box takes a tap while it is on the ground,
  // cleared or moving: compass while cleared, holding points after.
  function clxTappable(s) {
    var clearedBay = Profiles.hasBay('cleared') ? 'cleared' : 'pending';
    return isDep(s) && (s.bay === clearedBay || s.bay === 'push' || s.bay === 'taxi');
  }

  // Rows marked `once` move a strip away from under the finger: a bay fills from
  // the bottom, so the next strip takes its place, and the second tap of a
  // double tap would move that one too. They take the first tap only.
  var STRIP_TAPS = [
    { cell: '.hd2', when: isArr, tap: function (s) { Edit.openHa(s.id); } },
    { cell: '.cl', when: isArr, tap: function (s) { Maps.openTx(s.id); } },
    { cell: '.cc', when: isArr, tap: function (s) { Edit.toggleContact(s); } },
    { cell: '.txb', once: true, when: function (s) { return Strips.taxiBay(s); }, tap: function (s) { Moves.taxi(s); } },
    { cell: '.gab', once: true, when: function (s) { return Strips.gaBay(s); }, tap: function (s) { Moves.goAround(s); } },
    { cell: '.landb', once: true, when: function (s) { return Strips.landBay(s); }, tap: function (s) { Moves.land(s); } },
    { cell: '.st2 .st', when: isArr, tap: function (s) { Edit.tapStand(s); } },
    { cell: '.rw', tap: function (s) { Clearance.openClr(s.id); } },
    {
      cell: FIELD_CELLS,
      when: function (s, el) { return PAGE.localEdit && !el.classList.contains('tm'); },
      tap: function (s, el) { Edit.fieldTap(s.id, fieldKey(el)); }
    },
    { cell: '.sqb', tap: function (s) { Squawk.tapReqSsr(s); } },
    { cell: '.sqv', tap: function (s) { Squawk.openSqk(s.id); } },
    { cell: '.qn', tap: function (s) { Edit.copyQnh(s); } },
    { cell: '.sd', once: true, when: isDep, tap: function (s) { Moves.tapSid(s); } },
    { cell: '.sd', when: isArr, tap: nothing },
    { cell: '.cl', when: clxTappable, tap: function (s) { Maps.tapClx(s); } },
    { cell: '.cs', tap: function (s, el) { Moves.tapCallsign(s, el); } },
    { cell: '', when: function () { return !PAGE.localEdit; }, tap: function (s) { Moves.select(s); } }
  ];

  function tapStrip(e, stripEl) {
    // The click that ends a drag is no tap.
    if (Moves.justDragged()) return;
    var s = Store.find(Number(stripEl.getAttribute('data-id')));
    if (!s) return;
    for (var i = 0; i < STRIP_TAPS.length; i++) {
      var row = STRIP_TAPS[i];
      var el = row.cell ? e.target.closest(row.cell) : stripEl;
      if (!el || !stripEl.contains(el)) continue;
      if (row.when && !row.when(s, el)) continue;
      if (row.once && e.detail > 1) return;
      row.tap(s, el, e);
      return;
    }
  }

  // ---- taps on the board ------------------------------------------------------------
  function onBoardTap(e) {
    var t = e.target;
    var head = t.closest('.bh button');
    if (head) {
      var bay = Board.bayKeyOf(head);
      if (head.hasAttribute('data-ord')) Moves.openOrder(bay);
      else if (head.hasAttribute('data-rcl')) Recall.openRecall(bay);
      else if (head.hasAttribute('data-chk')) Shell.toast('Runway check logged (demo)');
      return;
    }
    var stripEl = t.closest('.strip');
    if (stripEl) {
      tapStrip(e, stripEl);
      return;
    }
    // Tap-2-move: a tap in a bay, off its strips and buttons, while a strip is selected.
    var key = Board.bayKeyOf(t);
    // The click a drop leaves behind is no tap either.
    if (key !== null && PAGE.sel !== null && Moves.TAP2() && !t.closest('button') && !Moves.justDragged()) Moves.tapBay(key);
  }

  // ---- the footer and the top bar -------------------------------------------------------
  var BAR_BUTTONS = {
    edit: function () { Moves.toggleEdit(); },
    hide: function () { Moves.deleteSel(); },
    create: function () { Create.openNearby(); },
    addDep: function () { Moves.addSample('dep'); },
    addArr: function () { Moves.addSample('arr'); },
    reset: function () { Moves.resetBoard(); }
  };
  function onBarTap(e) {
    var btn = e.target.closest('button');
    if (btn && btn.classList.contains('hl')) Edit.highlight(btn.getAttribute('data-hl'));
    else if (btn && Util.own(BAR_BUTTONS, btn.id)) BAR_BUTTONS[btn.id]();
    else if (e.target.closest('.qnh')) Metar.openMetar();
  }
  function onTopTap(e) {
    var btn = e.target.closest('#profB');
    if (btn) Options.toggle(btn);
  }

  // A tap anywhere but on the open menu, a SID cell, the control that opened
  // the menu ([data-menu-anchor]) or OPTIONS closes the open menu; it runs
  // before the tap's own handling.
  function closeMenuOnTap(e) {
    var m = Shell.openMenuEl();
    if (!m || m.contains(e.target)) return;
    if (e.target.closest('.strip .sd, #profB, [data-menu-anchor]')) return;
    Shell.closeMenu();
  }

  // The Delete key deletes the selected strip, unless a dialog is open or the
  // controller is typing.
  function onKey(e) {
    if (e.key !== 'Delete' || PAGE.sel === null) return;
    if (document.querySelector('dialog[open]')) return;
    var f = document.activeElement;
    if (f && /^(INPUT|TEXTAREA|SELECT)$/.test(f.tagName)) return;
    Moves.deleteSel();
  }

  function wire() {
    var board = document.getElementById('board');
    board.addEventListener('click', onBoardTap);
    board.addEventListener('pointerdown', function (e) { Moves.pointerDown(e); });
    board.addEventListener('pointermove', function (e) { Moves.pointerMove(e); });
    board.addEventListener('pointerup', function (e) { Moves.pointerUp(e); });
    board.addEventListener('pointercancel', function (e) { Moves.pointerCancel(e); });
    // Scrolling a bay draws what comes into view (scroll does not bubble: caught on the way down).
    board.addEventListener('scroll', function (e) { Board.scrolled(e.target); }, true);
    document.getElementById('bar').addEventListener('click', onBarTap);
    document.getElementById('tabs').addEventListener('click', onTopTap);
    // A tap in a dialog acts on what the finger pressed, whatever moved under
    // it meanwhile; a click that went astray goes no further.
    document.addEventListener('pointerdown', function (e) { Shell.pressDown(e); }, true);
    document.addEventListener('pointercancel', function () { Shell.pressEnd(); }, true);
    document.addEventListener('mousedown', function (e) { Shell.pressMouseDown(e); }, true);
    document.addEventListener('click', function (e) { Shell.pressClick(e); }, true);
    document.addEventListener('click', closeMenuOnTap, true);
    document.addEventListener('pointerdown', function (e) { Assume.pressAnywhere(e); }, true);
    document.addEventListener('keydown', onKey);
    window.addEventListener('resize', function () {
      Board.fitStrips();
      Shell.placeBanner();
    });
    window.addEventListener('beforeunload', function (e) { Log.beforeUnload(e); });
  }

  return { wire: wire, STRIP_TAPS: STRIP_TAPS };
})();
