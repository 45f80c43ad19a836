// Launcher page: the setup form. Every tap changes the page state L and then
// drawSetup() redraws the form from it; the handlers are attached once, in
// wireSetup().

var NO_MATCH = 'No airports match. Type a 4-letter ICAO code to use it anyway.';
var VIEW_HINT = 'Views will change how the board is laid out in a later version.';
var CUSTOM_HINT = 'Custom strip boards, with your own colours and behaviours, are coming in a later version.';
var TARGET_HINT = {
  pc: 'The strip board opens in its own window on this computer.',
  external: 'Runs in the background. You then open the board on an iPad, laptop or phone with a link or QR code.'
};

// ---- drawing -------------------------------------------------------------------

function drawSetup() {
  drawMode();
  drawTiles();
  drawAirports();
  setText($('msg'), L.msg);
  var start = $('start');
  start.disabled = L.starting;
  setText(start, L.startLabel);
}

function markTiles(container, attr, isOn) {
  container.querySelectorAll('[' + attr + ']').forEach(function (b) {
    var on = isOn(b.getAttribute(attr));
    b.classList.toggle('on', on);
    b.setAttribute('aria-pressed', on ? 'true' : 'false');
  });
}

function drawMode() {
  markTiles($('modeSeg'), 'data-mode', function (m) { return m === L.mode; });
  var demo = L.mode === 'demo';
  // A replay of this PC's own session needs no staff password.
  var builtIn = demo && !L.replay;
  setShown($('staffAsk'), builtIn && !L.staffSaved);
  setShown($('staffKnown'), builtIn && L.staffSaved);
  drawReplays(demo);
}

// ---- recorded sessions -------------------------------------------------------------

function sizeText(bytes) {
  return bytes >= 1048576 ? (bytes / 1048576).toFixed(1) + ' MB' : Math.max(1, Math.round(bytes / 1024)) + ' kB';
}

function lengthText(seconds) {
  return seconds >= 3600 ? Math.floor(seconds / 3600) + ' h ' + Math.floor(seconds % 3600 / 60) + ' min'
    : seconds >= 60 ? Math.floor(seconds / 60) + ' min' : seconds + ' s';
}

// One recording's line under its start time: airport, length, size, and what
// cannot be used of it.
function replayNote(r) {
  var parts = [r.airport || 'airport unknown', lengthText(r.seconds), sizeText(r.bytes)];
  if (r.skipped) parts.push(r.skipped + (r.skipped === 1 ? ' line' : ' lines') + ' skipped');
  if (!r.exchanges) parts.push('nothing to replay');
  return parts.join(' · ');
}

function drawReplays(demo) {
  setShown($('replayBox'), demo && L.replays.length > 0);
  if (!demo || !L.replays.length) return;
  var rows = [{ name: '', title: 'Built-in demo', note: 'Six aircraft around the airport', usable: true }]
    .concat(L.replays.map(function (r) {
      return { name: r.name, title: 'Replay ' + (r.start || r.name), note: replayNote(r), usable: r.exchanges > 0 };
    }));
  var list = $('replayList');
  list.replaceChildren.apply(list, rows.map(function (r) {
    var row = el('div', 'row', r.title);
    row.setAttribute('role', 'option');
    row.setAttribute('data-replay', r.name);
    row.setAttribute('aria-selected', r.name === L.replay ? 'true' : 'false');
    row.classList.toggle('sel', r.name === L.replay);
    row.classList.toggle('off', !r.usable);
    row.appendChild(el('span', 'sub', r.note));
    return row;
  }));
}

function loadReplays() {
  getJSON('/launcher/replays').then(function (j) {
    if (!isObj(j) || !Array.isArray(j.replays)) return;
    L.replays = j.replays.filter(isObj);
    drawSetup();
  }, function () { /* only the built-in demo */ });
}

function chooseReplay(name) {
  var r = L.replays.filter(function (x) { return x.name === name; })[0];
  if (name && (!r || !r.exchanges)) return;
  L.replay = name;
  // A recording is of one airport, and the program plays it there whatever is
  // chosen: choose it here too, so nothing is asked for in vain.
  if (r && /^[A-Z]{4}$/.test(r.airport || '')) L.airport = r.airport;
  L.msg = '';
  drawSetup();
}

function drawTiles() {
  markTiles($('posTiles'), 'data-pos', function (p) { return L.positions.indexOf(p) >= 0; });
  markTiles($('viewTiles'), 'data-view', function (v) { return v === L.view; });
  setText($('viewHint'), L.view === 'CUSTOM' ? CUSTOM_HINT : VIEW_HINT);
  markTiles($('targetTiles'), 'data-target', function (t) { return t === L.target; });
  $('remTarget').checked = L.remTarget;
  setText($('targetHint'), TARGET_HINT[L.target] || '');
}

// The list is rebuilt only when the search text or the selection changed.
var drawnListKey = null;

function drawAirports() {
  var query = $('apSearch').value;
  var key = query + '\n' + L.airport;
  if (key !== drawnListKey) {
    drawnListKey = key;
    var rows = searchAirports(query);
    var list = $('apList');
    if (!rows.length) {
      list.replaceChildren(el('div', 'none', NO_MATCH));
    } else {
      list.replaceChildren.apply(list, rows.map(function (a) {
        var row = el('div', 'row');
        row.setAttribute('role', 'option');
        row.setAttribute('data-code', a.code);
        row.setAttribute('aria-selected', a.code === L.airport ? 'true' : 'false');
        if (a.code === L.airport) row.classList.add('sel');
        row.appendChild(el('b', null, a.code));
        row.appendChild(el('span', 'nm', a.name));
        row.title = a.code + ' ' + a.name;
        return row;
      }));
    }
  }
  var line = $('apSel');
  if (!L.airport) {
    line.replaceChildren(document.createTextNode('No airport selected.'));
    return;
  }
  var name = airportName(L.airport);
  line.replaceChildren(document.createTextNode('Selected: '), el('b', null, L.airport),
    document.createTextNode(name ? ' - ' + name : ''));
}

function scrollSelectedToMiddle() {
  var list = $('apList');
  var row = list.querySelector('.row.sel');
  if (row) list.scrollTop = row.offsetTop - (list.clientHeight - row.offsetHeight) / 2;
}

// ---- taps ------------------------------------------------------------------------

function chooseAirport(code) {
  L.airport = code;
  L.msg = '';
  drawSetup();
}

function togglePosition(code) {
  var on = L.positions.indexOf(code) >= 0;
  L.positions = POSITION_CODES.filter(function (c) { return c === code ? !on : L.positions.indexOf(c) >= 0; });
  L.msg = '';
  drawSetup();
}

function forgetStaff(ev) {
  ev.preventDefault();
  postJSON('/launcher/staff').then(function (j) {
    L.staffSaved = isObj(j) && j.saved === true;
    drawSetup();
  }, function () { /* the program is gone: nothing to forget there */ });
}

// Taps on a tile container act on the tile under them.
function onTile(containerId, attr, act) {
  $(containerId).addEventListener('click', function (ev) {
    var tile = ev.target.closest('[' + attr + ']');
    if (tile) act(tile.getAttribute(attr));
  });
}

function wireSetup() {
  onTile('modeSeg', 'data-mode', function (m) {
    L.mode = m;
    L.msg = '';
    drawSetup();
  });
  onTile('posTiles', 'data-pos', togglePosition);
  onTile('viewTiles', 'data-view', function (v) {
    L.view = L.view === v ? '' : v;
    drawSetup();
  });
  onTile('targetTiles', 'data-target', function (t) {
    L.target = t;
    L.msg = '';
    drawSetup();
  });
  $('remTarget').addEventListener('change', function () { L.remTarget = $('remTarget').checked; });

  var search = $('apSearch');
  search.addEventListener('input', function () {
    drawAirports();
    $('apList').scrollTop = 0;
  });
  search.addEventListener('keydown', function (ev) {
    if (ev.key !== 'Enter') return;
    ev.preventDefault();
    var rows = searchAirports(search.value);
    if (rows.length) chooseAirport(rows[0].code);
  });
  $('apList').addEventListener('click', function (ev) {
    var row = ev.target.closest('[data-code]');
    if (row) chooseAirport(row.getAttribute('data-code'));
  });

  var port = $('aport');
  port.addEventListener('input', function () {
    var digits = port.value.replace(/\D/g, '');
    if (digits !== port.value) port.value = digits;
  });
  $('staffForget').addEventListener('click', forgetStaff);
  $('replayList').addEventListener('click', function (ev) {
    var row = ev.target.closest('[data-replay]');
    if (row) chooseReplay(row.getAttribute('data-replay'));
  });
  $('start').addEventListener('click', startPressed);
}
