// Launcher page, shared ground: the page state, browser storage, the few DOM
// helpers and the server calls. Classic script: its top-level names are the
// page's globals.

// ---- page state ----------------------------------------------------------------
// The one record the form is drawn from: a tap changes it, then drawSetup()
// redraws. Typed text (search, password, Aurora port) stays in its field.
var POSITION_CODES = ['GMP', 'GMC', 'AIR', 'APC']; // canonical order
var VIEW_CODES = ['DEL', 'GND', 'TWR', 'ADC', 'APP', 'CUSTOM'];
var DEFAULT_AURORA_PORT = 1130;
var L = {
  mode: 'aurora', // or 'demo'
  target: '', // '', 'pc' or 'external'
  remTarget: false, // "Remember my preference"
  positions: [], // canonical order
  view: '', // '' or one of VIEW_CODES
  airport: '', // the selected code
  staffSaved: false, // the staff password is remembered on this PC
  replays: [], // this PC's recorded sessions, from /launcher/replays
  replay: '', // demo mode: the recorded session chosen, '' for the built-in demo
  msg: '', // the message line under START
  starting: false, // START is disabled while the start runs
  startLabel: 'START'
};

// ---- browser storage -------------------------------------------------------------
// Keys without prefix, on the page's own origin. Storage may be switched off or
// full: a failure reads as an absent key and a write that fails is dropped.
var KEY = {
  mode: 'mode', // "aurora" or "demo"
  target: 'target', // "pc" or "external"
  remTarget: 'remTarget', // "1" or "0"
  airport: 'ap', // the airport code
  auroraPort: 'aport', // the Aurora port field's text
  ack3p: 'ack3p' // "1" once the 3rd-party confirmation was accepted
};

// The one way to storage: stored(key) reads, stored(key, value) writes.
function stored(key, value) {
  try {
    if (arguments.length < 2) return localStorage.getItem(key);
    localStorage.setItem(key, String(value));
  } catch (e) { /* storage off: no memory */ }
  return null;
}

// ---- DOM ---------------------------------------------------------------------------
function $(id) { return document.getElementById(id); }
function setText(el, text) {
  text = text == null ? '' : String(text);
  if (el.textContent !== text) el.textContent = text;
}
function setShown(el, on) {
  if (el.hidden === on) el.hidden = !on;
}
function el(tag, cls, text) {
  var e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text != null) e.textContent = text;
  return e;
}

// Replaces the whole page with a short notice, for the moments after which the
// page has nothing more to offer (board opened, stopped, updated).
function replacePage(lines) {
  stopRunningRefresh();
  var box = el('div', 'notice');
  lines.forEach(function (t) { box.appendChild(el('p', null, t)); });
  document.body.replaceChildren(box);
}

// ---- server calls -------------------------------------------------------------
// Every state-changing call carries "X-Strips: 1"; the server refuses it otherwise.
var WRITE_HEADERS = { 'X-Strips': '1' };

// Both resolve with the decoded answer, or null when the answer is not JSON, and
// reject only when the request itself fails: the page tells "could not reach the
// program" apart from "the program said no".
function readAnswer(r) {
  return r.json().catch(function () { return null; });
}
function getJSON(path) {
  return fetch(path, { cache: 'no-store' }).then(readAnswer);
}
function postJSON(path, body, signal) {
  var init = { method: 'POST', headers: Object.assign({}, WRITE_HEADERS), cache: 'no-store' };
  if (body !== undefined) {
    init.headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  if (signal) init.signal = signal;
  return fetch(path, init).then(readAnswer);
}
function isObj(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
