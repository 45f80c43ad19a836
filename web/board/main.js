// Start-up of the board page, in a fixed order: tables and layout are set up by
// the scripts above; here the handlers, timers, store, profiles and feed.
(function start() {
  // A step that fails is reported like any uncaught error (error list, toast)
  // and the others still run, so a broken board can at least explain itself.
  function step(fn) {
    try { fn(); } catch (e) { setTimeout(function () { throw e; }); }
  }

  window.addEventListener('error', function (ev) { toast('Error: ' + (ev.message || 'error')); });

  // Handlers and the one-second refreshes.
  window.addEventListener('resize', fitStrips);
  step(function () { hook('wire'); });
  setInterval(tickTimers, 1000);
  tickClock();
  setInterval(tickClock, 1000);

  // The store and the bays; the first drawing waits for the document to load.
  step(init);
  step(build);
  window.addEventListener('load', function () {
    try { render(); } catch (e) { __e.push('first render: ' + (e && e.message)); }
  });

  step(loadProfiles);
  getJSON('/launcher/update').then(function (j) { UPD = isObj(j) ? j : null; });

  setTimeout(failOverlay, 2500);

  // The session log belongs to one page load.
  lsDel(KEY.log);
  getJSON('/sids.json').then(function (j) {
    SIDS = isObj(j) ? j : {};
    hook('sidsLoaded');
  });
  setInterval(function () { hook('manualLoop'); }, 6000);
  setInterval(function () { hook('ticks'); }, 1000);
  AUTOBAY = autoBayStored();

  step(function () { if (canStream()) openFeed(); });
})();
