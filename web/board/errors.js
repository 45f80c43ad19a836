// Runs first, in the head: every uncaught error and unhandled rejection is kept,
// so a board that could not be drawn can still show what went wrong.
var __e = [];
window.addEventListener('error', function (ev) {
  __e.push((ev.message || 'error') + (ev.lineno ? ' (line ' + ev.lineno + ')' : ''));
});
window.addEventListener('unhandledrejection', function (ev) {
  var r = ev.reason;
  __e.push('promise: ' + (r && r.message ? r.message : r));
});
