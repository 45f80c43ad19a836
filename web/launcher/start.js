// Launcher page: START. Checks the form, asks once for Aurora's 3rd-party mode,
// posts the choices to /launcher/start and moves on to the board or the running
// view. Whatever happens, START ends enabled again or the page moves on: it never
// stays on "STARTING...".

// A start answers within a second; a request still open after this long is
// treated like one that failed, so the controller can try again.
var START_TIMEOUT_MS = 20000;
// For this PC: the window tries to close itself, then shows a notice (the
// program closes the launcher window anyway once the board window is up).
var CLOSE_AFTER_MS = 1500;
var NOTICE_AFTER_MS = 800;

// ---- pure parts --------------------------------------------------------------

// What keeps the form from starting, or ''.
function startProblem(s) {
  if (!s.airport) return 'Choose an airport from the list.';
  if (!s.positions.length) return 'Choose at least one position.';
  if (s.target !== 'pc' && s.target !== 'external') return 'Choose THIS PC or EXTERNAL DEVICE.';
  return '';
}

// The Aurora port field's value; empty or zero means the default.
function auroraPortValue(text) {
  var n = parseInt(text, 10);
  return n > 0 ? n : DEFAULT_AURORA_PORT;
}

function startRequest(s, portText) {
  return {
    mode: s.mode,
    target: s.target,
    airport: s.airport,
    positions: s.positions.slice(),
    view: s.view,
    auroraPort: auroraPortValue(portText)
  };
}

function pagePort() {
  return Number(location.port) || (location.protocol === 'https:' ? 443 : 80);
}

// ---- the road --------------------------------------------------------------------

function say(text) {
  L.msg = text;
  drawSetup();
}

function startPressed() {
  if (L.starting) return;
  var problem = startProblem(L);
  if (problem) return say(problem);
  var portText = $('aport').value;
  var req = startRequest(L, portText);
  stored(KEY.auroraPort, portText);
  stored(KEY.remTarget, L.remTarget ? '1' : '0');
  if (L.mode === 'demo' && L.replay) {
    req.mode = 'replay';
    req.replay = L.replay;
    return sendStart(req);
  }
  if (L.mode === 'demo') {
    req.password = L.staffSaved ? '' : $('staffPw').value;
    req.remember = $('staffRem').checked;
    if (!L.staffSaved && !req.password) return say('Enter the staff password.');
    return sendStart(req);
  }
  if (stored(KEY.ack3p) === '1') return sendStart(req);
  askThirdParty(function () {
    stored(KEY.ack3p, '1');
    sendStart(req);
  });
}

function sendStart(req) {
  var usedSavedPassword = req.mode === 'demo' && L.staffSaved;
  stored(KEY.mode, req.mode === 'replay' ? 'demo' : req.mode);
  stored(KEY.target, req.target);
  stored(KEY.airport, req.airport);
  L.starting = true;
  L.startLabel = 'STARTING...';
  L.msg = '';
  drawSetup();
  var abort = new AbortController();
  var timer = setTimeout(function () { abort.abort(); }, START_TIMEOUT_MS);
  postJSON('/launcher/start', req, abort.signal).then(function (j) {
    clearTimeout(timer);
    if (!isObj(j) || j.ok !== true) {
      // A remembered password that no longer passes is typed again next time.
      if (usedSavedPassword) L.staffSaved = false;
      var error = isObj(j) && typeof j.error === 'string' && j.error ? j.error : 'Could not start.';
      return startFailed(error);
    }
    started(req, j);
  }, function () {
    clearTimeout(timer);
    startFailed('Could not reach the program.');
  });
}

function startFailed(text) {
  L.starting = false;
  L.startLabel = 'START';
  say(text);
}

function started(req, answer) {
  var port = typeof answer.port === 'number' && answer.port > 0 ? answer.port : pagePort();
  if (port !== pagePort()) {
    location.href = 'http://127.0.0.1:' + port + '/';
    return;
  }
  if (req.target === 'external') {
    L.starting = false;
    L.startLabel = 'START';
    drawSetup();
    showRunning(req.airport, req.mode !== 'aurora');
    return;
  }
  L.startLabel = 'OPENING BOARD...';
  drawSetup();
  setTimeout(function () {
    window.close();
    setTimeout(function () {
      replacePage(['Board opened in its own window. You can close this one.']);
    }, NOTICE_AFTER_MS);
  }, CLOSE_AFTER_MS);
}

// ---- the 3rd-party confirmation ------------------------------------------------

var afterThirdParty = null; // what CONTINUE goes on with

function askThirdParty(go) {
  afterThirdParty = go;
  $('ackBox').checked = false;
  $('ackGo').disabled = true;
  $('ack').showModal();
}

function wireThirdParty() {
  var dialog = $('ack');
  $('ackBox').addEventListener('change', function () { $('ackGo').disabled = !$('ackBox').checked; });
  $('ackGo').addEventListener('click', function () {
    var go = afterThirdParty;
    afterThirdParty = null;
    dialog.close();
    if (go) go();
  });
  $('ackCancel').addEventListener('click', function () { dialog.close(); });
  // Escape closes the dialog too; either way nothing starts.
  dialog.addEventListener('close', function () { afterThirdParty = null; });
}
