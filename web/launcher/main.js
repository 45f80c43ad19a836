// Start-up of the launcher page, in the order the controller should see things:
// the form from memory, then what the program knows (staff password, updates,
// whether a run for another device is already going). Every server call may fail;
// the page then simply stays as it is.

var LINKS = {
  website: 'https://github.com/halyard-atc/halyard',
  discord: '' // none configured: the link stays hidden
};
var HEARTBEAT_MS = 10000; // the program ends itself when the launcher page falls silent

function heartbeat() {
  fetch('/launcher/hb', { method: 'POST', cache: 'no-store' }).catch(function () { /* next beat */ });
}

function storedTarget() {
  if (stored(KEY.remTarget) !== '1') return '';
  var t = stored(KEY.target);
  return t === 'pc' || t === 'external' ? t : '';
}

function storedAirport() {
  var code = stored(KEY.airport);
  return code && /^[A-Z]{4}$/.test(code) ? code : '';
}

(function start() {
  $('website').href = LINKS.website;
  if (LINKS.discord) {
    $('discord').href = LINKS.discord;
    setShown($('discord'), true);
  }
  wireSetup();
  wireThirdParty();
  wireRunning();
  wireUpdate();

  L.positions = [];
  L.mode = stored(KEY.mode) === 'demo' ? 'demo' : 'aurora';
  drawSetup();
  getJSON('/launcher/staff').then(function (j) {
    if (!isObj(j)) return;
    L.staffSaved = j.saved === true;
    drawSetup();
  }, function () { /* not remembered */ });

  L.target = storedTarget();
  L.remTarget = L.target !== '';
  L.airport = storedAirport();
  drawSetup();
  scrollSelectedToMiddle();

  var port = stored(KEY.auroraPort);
  if (port !== null) $('aport').value = port.replace(/\D/g, '').slice(0, 5);
  $('apSearch').focus();

  loadUpdate();
  loadReplays();

  heartbeat();
  setInterval(heartbeat, HEARTBEAT_MS);
  window.addEventListener('pagehide', function () { navigator.sendBeacon('/launcher/bye'); });
  // A page brought back from the back-forward cache beats at once, before the
  // goodbye it sent on the way out ends the program.
  window.addEventListener('pageshow', function (ev) { if (ev.persisted) heartbeat(); });

  // A reopened launcher of a run for another device goes straight to its view.
  getJSON('/launcher/status').then(function (s) {
    if (isObj(s) && s.started === true && s.external === true) showRunning(s.airport, s.demo === true);
  }, function () { /* stay on the form */ });
})();
