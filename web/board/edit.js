// Edit: writing on a strip: the field editor, the flight rules, circuit and
// heading-and-altitude dialogs, an arrival's stand read from Aurora, the
// highlight, the QNH box and the contact mark.
var Edit = (function () {
  'use strict';
  var txt = Util.txt, esc = Util.esc;

  var DOUBLE_TAP_MS = 300; // a second tap on a stand within this opens the field editor
  var TIME_HELP = 'Enter the time as 4 digits, e.g. 1230';
  var HDG_HELP = 'Heading must be 001 to 360, SAH or RWH';
  var ALT_HELP = 'Altitude: 2A to 7A, a level such as 080, or one of the buttons';

  // The fields of the field editor: title (departure, arrival), keys, maximum length.
  var FLD = {
    t1: { dep: 'CTOT', arr: 'Landing time', num: true, max: 4 },
    t2: { dep: 'TOBT', arr: 'User time', num: true, max: 4 },
    stand: { dep: 'Stand', arr: 'Stand', max: 8 },
    rem: { dep: 'Remarks', arr: 'Remarks', max: 40 },
    sid: { dep: 'VRP and altitude', arr: 'VRP and altitude', max: 20 },
    icao: { dep: 'Destination', arr: 'Origin', max: 4 }
  };
  var NUM_ROWS = ['123', '456', '789'];
  var TEXT_ROWS = ['1234567890', 'QWERTYUIOP', 'ASDFGHJKL', 'ZXCVBNM-/'];
  // The next actions of an IFR circuit.
  var CCSEL = ['LAPP', 'T&G', 'LPASS', 'VIS', 'LAND'];
  var RULES = ['I', 'V', 'Z', 'Y'];
  // Heading and altitude dialog: the words a field may hold, the quick buttons.
  var HA_WORDS = ['SAH', 'RWH', 'VFR', 'T&G', 'S&G', 'LAPP', 'LPASS'];
  var ALT_WORDS = ['VFR', 'T&G', 'S&G', 'LAPP', 'LPASS'];
  var ALT_QUICK = ['2A', '3A', '4A', '5A', '6A', '7A', 'VFR', 'T&G', 'LAPP', 'LPASS', 'S&G'];
  var NOT_ALT = ['LND', 'APP', 'GA', 'VIS']; // levels the dialog does not show as an altitude
  var HA_MAX = { hdg: 3, alt: 5 };

  function touchScreen() { return typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches; }
  // Commands go to Aurora only in live mode, connected, for a strip Aurora knows.
  function toAurora(s) { return Feed.connected() && !Create.unlinked(s); }
  function keyHTML(k, cls, label) {
    return '<button type="button" class="' + (cls || '') + '" data-k="' + esc(k) + '"' +
      (label ? ' aria-label="' + label + '"' : '') + '>' + esc(k) + '</button>';
  }
  function dialogHead(title) {
    return '<div class="dh"><b class="dt">' + esc(title) + '</b></div>';
  }

  // ---- taps ---------------------------------------------------------------------------
  // A first tap waiting to see whether a second one follows: { id, timer }.
  var pending = null;
  // Calls single(id) 300 ms after a tap on strip id, or double(id) at once on a
  // second tap within that time.
  function oneOrTwo(id, single, double) {
    if (pending) {
      clearTimeout(pending.timer);
      var second = pending.id === id;
      pending = null;
      if (second) { double(id); return; }
    }
    pending = { id: id, timer: setTimeout(function () { pending = null; single(id); }, DOUBLE_TAP_MS) };
  }

  function fieldTap(id, key) {
    if (key === 'fr') { openFr(id); return; }
    if (key === 'stand' && Maps.boxCount(S.ap + '_STANDS')) {
      oneOrTwo(id, function (i) { Maps.openStandMap(i); }, function (i) { openField(i, 'stand'); });
      return;
    }
    openField(id, key);
  }

  // An arrival's stand: one tap reads it from Aurora, two edit it.
  function tapStand(s) {
    oneOrTwo(s.id, readStand, function (i) { openField(i, 'stand'); });
  }

  function readStand(id) {
    var s = Store.find(id);
    if (!s) return;
    if (!toAurora(s)) {
      Shell.toast('Not connected to Aurora - use LOCAL EDIT to type a stand');
      return;
    }
    Net.getJSON('/api/ac?cs=' + encodeURIComponent(txt(s.cs))).then(function (r) {
      if (!Util.isObj(r)) { Shell.toast('Could not read the stand from Aurora'); return; }
      var st = r.ok === true && typeof r.stand === 'string' ? r.stand.trim() : '';
      if (!st) { Shell.toast('No stand in Aurora yet for ' + s.cs); return; }
      s.stand = st;
      s.aStand = st;
      Shell.toast('Stand ' + st + ' read from Aurora');
      Board.render();
    });
  }

  // ---- the field editor ---------------------------------------------------------------------
  var fe = { id: null, key: '', first: true };

  function feEl(sel) { return document.getElementById('fdd').querySelector(sel); }
  function feIn() { return feEl('.feIn'); }

  function fdDialog() {
    var d = document.getElementById('fdd');
    if (d.querySelector('.feIn')) return d;
    d.innerHTML = dialogHead('') + '<div class="fePre"></div>' +
      '<input class="feIn" aria-label="Value" autocomplete="off" spellcheck="false">' +
      '<div class="feKeys"></div>' +
      '<div class="dbtns"><button type="button" class="feX" aria-label="Cancel">✕</button>' +
      '<button type="button" class="feMap">MAP</button><span class="sp"></span>' +
      '<button type="button" class="feClr">CLEAR</button>' +
      '<button type="button" class="feOk ok" aria-label="Save">✓</button></div>';
    // Keys and buttons never take the focus from the input.
    d.addEventListener('pointerdown', function (e) { if (e.target.closest('button')) e.preventDefault(); });
    d.addEventListener('click', function (e) {
      var t = e.target, k = t.closest('.feKeys button'), pre = t.closest('.fePre button');
      if (k) feKey(k.getAttribute('data-k'));
      else if (pre) { feIn().value = pre.getAttribute('data-v'); feIn().select(); }
      else if (t.closest('.feX')) d.close();
      else if (t.closest('.feMap')) { var id = fe.id; d.close(); Maps.openStandMap(id); }
      else if (t.closest('.feClr')) feIn().value = '';
      else if (t.closest('.feOk')) feSave();
      if (d.open) feIn().focus();
    });
    d.addEventListener('keydown', function (e) {
      if (e.key === 'Enter' && e.target.matches('.feIn')) { e.preventDefault(); feSave(); }
    });
    // A typed key counts like an on-screen one: what follows it appends.
    d.addEventListener('input', function (e) { if (e.target.matches('.feIn')) fe.first = false; });
    d.addEventListener('close', function () { fe.id = null; });
    return d;
  }

  function keysHTML(num) {
    var rows = (num ? NUM_ROWS : TEXT_ROWS).map(function (r) {
      return '<div class="kbR">' + r.split('').map(function (k) { return keyHTML(k); }).join('') + '</div>';
    });
    rows.push('<div class="kbR">' + (num ? keyHTML('0') : keyHTML('SPACE', 'wide')) + keyHTML('⌫', 'bs', 'Backspace') + '</div>');
    return rows.join('');
  }

  function openField(id, key) {
    var s = Store.find(id), f = Util.own(FLD, key) ? FLD[key] : null;
    if (!s || !f) return;
    Shell.closeMenu();
    var d = fdDialog();
    fe.id = s.id;
    fe.key = key;
    fe.first = true;
    var arr = s.kind === 'arr';
    feEl('.dt').textContent = (arr ? f.arr : f.dep) + ' - ' + txt(s.cs);
    var pre = feEl('.fePre');
    if (key === 'rem' && !arr) {
      pre.innerHTML = '<button type="button" data-v="CCTS">' + (s.fr === 'I' ? 'CCTS (IFR circuits)' : 'CCTS (circuits)') +
        '</button><button type="button" data-v="VFR DEP">VFR DEP</button>';
      pre.hidden = false;
    } else {
      pre.innerHTML = '';
      pre.hidden = true;
    }
    feEl('.feKeys').innerHTML = keysHTML(!!f.num);
    feEl('.feKeys').className = 'feKeys ' + (f.num ? 'num' : 'txt');
    d.classList.toggle('num', !!f.num);
    feEl('.feMap').hidden = !(key === 'stand' && PAGE.MAP[S.ap + '_STANDS']);
    var i = feIn();
    i.maxLength = f.max;
    i.inputMode = touchScreen() ? 'none' : f.num ? 'numeric' : 'text';
    i.value = txt(s[key]);
    if (!d.open) d.showModal();
    i.focus();
    i.select();
  }

  // The first key after opening (but ⌫) replaces the value; later ones append.
  function feKey(k) {
    var i = feIn(), f = FLD[fe.key];
    var ch = k === 'SPACE' ? ' ' : k;
    if (k === '⌫') i.value = i.value.slice(0, -1);
    else if (fe.first) i.value = ch.slice(0, f.max);
    else if (i.value.length < f.max) i.value += ch;
    fe.first = false;
  }

  function feSave() {
    var s = Store.find(fe.id), key = fe.key, f = FLD[key];
    if (!s || !f) return;
    var v = feIn().value.trim().toUpperCase();
    if (f.num) {
      if (v.length === 3) v = '0' + v;
      // 2599 has the right form but is no time of day.
      if (v && !(/^\d{4}$/.test(v) && +v.slice(0, 2) < 24 && +v.slice(2) < 60)) {
        Shell.toast(TIME_HELP);
        return;
      }
    }
    s[key] = v;
    // A visual or circuit departure has no airborne timer.
    if (key === 'rem' && Strips.vfrKind(s)) delete s.airAt;
    // An emptied time is the feed's to fill again.
    if (key === 't1' || key === 't2') {
      if (v) s[key + 'Man'] = true;
      else delete s[key + 'Man'];
    }
    document.getElementById('fdd').close();
    Board.render();
  }

  // ---- flight rules and the circuit's next action -------------------------------------------------
  // What a choice does, by dialog id, for the strip the dialog was opened for.
  var picks = { frd: null, ccd: null };
  function choiceDialog(dlgId, title, choices, pick) {
    var d = document.getElementById(dlgId);
    if (!d.querySelector('.chs')) {
      d.addEventListener('click', function (e) {
        var c = e.target.closest('.chs button');
        if (c) {
          var fn = picks[dlgId];
          d.close();
          if (fn) fn(c.getAttribute('data-k'));
        } else if (e.target.closest('.chX')) d.close();
      });
      d.addEventListener('close', function () { picks[dlgId] = null; });
    }
    d.innerHTML = dialogHead(title) + '<div class="chs">' +
      choices.map(function (c) { return keyHTML(c); }).join('') + '</div>' +
      '<div class="dbtns"><span class="sp"></span><button type="button" class="chX">Cancel</button></div>';
    picks[dlgId] = pick;
    if (!d.open) d.showModal();
  }

  function openFr(id) {
    var s = Store.find(id);
    if (!s) return;
    choiceDialog('frd', 'Flight rules - ' + txt(s.cs), RULES, function (v) {
      s.fr = v;
      Board.render();
    });
  }

  function openCc(id) {
    var s = Store.find(id);
    if (!s) return;
    choiceDialog('ccd', 'Next action - ' + txt(s.cs), CCSEL, function (v) {
      if (toAurora(s)) {
        Net.api('alt', s.cs, v === 'LAND' ? '-2' : v).then(function (r) {
          if (!r.ok) Shell.toast('Aurora: ' + (r.error || 'label not accepted') + ' - set on strip only');
        });
      }
      s.ccSel = v;
      s.cfl = v === 'LAND' ? 'LND' : v;
      Board.render();
    });
  }

  // ---- heading and altitude --------------------------------------------------------------------------
  var ha = { id: null, f: 'hdg', h0: '', a0: '' };

  function haEl(sel) { return document.getElementById('had').querySelector(sel); }
  function haIn(f) { return haEl('[data-ha="' + f + '"]'); }

  function haDialog() {
    var d = document.getElementById('had');
    if (d.querySelector('[data-ha]')) return d;
    var fieldHTML = function (f, label, ph) {
      return '<label class="haF" data-for="' + f + '"><span>' + label + '</span><input data-ha="' + f + '" readonly inputmode="none"' +
        ' maxlength="' + HA_MAX[f] + '" placeholder="' + ph + '" autocomplete="off"></label>';
    };
    var quick = function (f, list) {
      return '<div class="haQ" data-q="' + f + '">' + list.map(function (q) { return keyHTML(q); }).join('') + '</div>';
    };
    d.innerHTML = dialogHead('') + '<div class="haG">' +
      '<div class="haC">' + fieldHTML('hdg', 'HEADING', '---') + quick('hdg', ['SAH', 'RWH']) + '</div>' +
      '<div class="haC">' + fieldHTML('alt', 'ALTITUDE (ft)', '----') + quick('alt', ALT_QUICK) + '</div>' +
      '</div><div class="haP">' + ['1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', '0', '⌫'].map(function (k) {
        return keyHTML(k, k === '⌫' ? 'bs' : '', k === '⌫' ? 'Backspace' : '');
      }).join('') + '</div>' +
      '<div class="dbtns"><button type="button" class="haX" aria-label="Cancel">✕</button>' +
      '<button type="button" class="haClr">CLEAR FIELD</button><span class="sp"></span>' +
      '<button type="button" class="haOk ok" aria-label="Save">✓</button></div>';
    d.addEventListener('click', function (e) {
      var t = e.target, q = t.closest('.haQ button'), k = t.closest('.haP button'), f = t.closest('.haF');
      if (q) {
        var which = q.parentNode.getAttribute('data-q');
        haIn(which).value = q.getAttribute('data-k');
        // A heading given, the altitude comes next.
        if (which === 'hdg') haSet('alt');
      } else if (k) haKey(k.getAttribute('data-k'));
      else if (f) haSet(f.getAttribute('data-for'));
      else if (t.closest('.haClr')) haIn(ha.f).value = '';
      else if (t.closest('.haX')) d.close();
      else if (t.closest('.haOk')) haSave();
    });
    d.addEventListener('close', function () { ha.id = null; });
    return d;
  }

  // Makes field f ("hdg" or "alt") the one the keypad types into.
  function haSet(f) {
    if (f !== 'hdg' && f !== 'alt') return;
    ha.f = f;
    var d = document.getElementById('had');
    d.querySelectorAll('.haF').forEach(function (el) { el.classList.toggle('on', el.getAttribute('data-for') === f); });
  }

  function haKey(k) {
    var i = haIn(ha.f), v = i.value;
    if (k === 'A' && ha.f === 'hdg') return;
    // A word, or an altitude such as 5A, gives way to what is typed; ⌫ on a
    // word erases it whole.
    if (HA_WORDS.indexOf(v) >= 0 || (ha.f === 'alt' && /^\d+A$/.test(v) && k !== '⌫')) v = '';
    if (k === '⌫') v = v.slice(0, -1);
    else if (v.length < HA_MAX[ha.f]) v += k;
    i.value = v;
  }

  function openHa(id) {
    var s = Store.find(id);
    if (!s) return;
    var d = haDialog();
    ha.id = s.id;
    haEl('.dt').textContent = 'Heading and altitude - ' + txt(s.cs);
    var h = txt(s.hdg), m = /^H(\d{3})$/.exec(h);
    ha.h0 = m ? m[1] : h === 'SAH' || h === 'RWH' ? h : '';
    var c = txt(s.cfl);
    ha.a0 = NOT_ALT.indexOf(c) >= 0 ? '' : c;
    haIn('hdg').value = ha.h0;
    haIn('alt').value = ha.a0;
    haSet('hdg');
    if (!d.open) d.showModal();
    if (document.activeElement && d.contains(document.activeElement)) document.activeElement.blur();
  }

  // A heading typed: "" (none), "SAH", "RWH" or "H" and three digits; null when invalid.
  function readHdg(v) {
    if (!v || v === 'SAH' || v === 'RWH') return v;
    if (!/^\d{1,3}$/.test(v)) return null;
    var n = Number(v);
    return n >= 1 && n <= 360 ? 'H' + ('00' + n).slice(-3) : null;
  }
  function altOk(v) {
    if (!v || ALT_WORDS.indexOf(v) >= 0) return true;
    if (/^\d{1,2}A$/.test(v) || /^\d{3}$/.test(v)) return true;
    return /^\d{4,5}$/.test(v) && Number(v) <= 60000;
  }

  function haSave() {
    var s = Store.find(ha.id);
    if (!s) return;
    var hv = haIn('hdg').value.trim().toUpperCase(), av = haIn('alt').value.trim().toUpperCase();
    var hdg = readHdg(hv);
    if (hdg === null) { Shell.toast(HDG_HELP); return; }
    if (!altOk(av)) { Shell.toast(ALT_HELP); return; }
    var now = Date.now(), writes = [];
    var write = function (op, value, name) { writes.push({ op: op, value: value, name: name }); };
    if (!hdg && ha.h0 && txt(s.hdg)) {
      s.hdg = '';
      s.hdgT = now;
      write('wp', '', 'heading clear');
    }
    if (!av && ha.a0 && txt(s.cfl) && NOT_ALT.indexOf(txt(s.cfl)) < 0) {
      s.cfl = '';
      write('alt', '', 'altitude clear');
    }
    if (hdg && hdg !== txt(s.hdg)) {
      s.hdg = hdg;
      s.hdgT = now;
      write('wp', hdg, 'heading');
    }
    if (av && av !== txt(s.cfl)) {
      s.cfl = av;
      write('alt', av, 'altitude');
    }
    if (toAurora(s)) {
      writes.reduce(function (p, w) {
        return p.then(function () {
          return Net.api(w.op, s.cs, w.value).then(function (r) {
            if (!r.ok) Shell.toast('Aurora: ' + (r.error || w.name + ' not sent') + ' (set on the strip only)');
          });
        });
      }, Promise.resolve());
    }
    document.getElementById('had').close();
    Board.render();
  }

  // ---- small marks -------------------------------------------------------------------------------
  // The footer's HL buttons: the same colour twice takes the highlight off.
  function highlight(hl) {
    var s = PAGE.sel === null ? null : Store.find(PAGE.sel);
    if (!s) { Shell.toast('Select a strip first'); return; }
    s.hl = s.hl === hl ? '' : hl;
    Board.render();
  }

  function copyQnh(s) {
    var b = Store.cur();
    if (!b || !b.qnh) return;
    s.qnh = b.qnh;
    Board.render();
  }

  function toggleContact(s) {
    s.cc = !s.cc;
    Board.render();
  }

  return {
    FLD: FLD, CCSEL: CCSEL,
    fieldTap: fieldTap, openField: openField, tapStand: tapStand, readStand: readStand,
    openFr: openFr, openCc: openCc, openHa: openHa, haSet: haSet, readHdg: readHdg, altOk: altOk,
    highlight: highlight, copyQnh: copyQnh, toggleContact: toggleContact
  };
})();
