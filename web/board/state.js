// The page-wide state: the records that more than one part of the page reads.
// A feature's own state (a dialog being filled in, a drag in progress) stays in
// its own file. The records are sealed: writing a member that is not declared
// here throws, so a misspelt name cannot quietly start a second copy.

// The strip store: one board record per airport code (store.js). The only
// thing saved to browser storage, whole, by Store.save() at the end of every
// Board.render(); every change to it ends with Board.render().
var S = { ap: 'EGLL', d: {} };

// Live mode and the connection to Aurora, as the feed last reported them (feed.js).
var LIVE = Object.seal({
  on: false, // at least one event has arrived
  conn: false, // Aurora is connected
  ver: '', // the program's version, "" when none
  replay: '', // the recorded time a replay is at ("14:03:27"), "" when live
  __c: undefined // set once the connection state has been recorded
});

// The controller's session on this page: lives as long as the page, never saved
// with the store.
var PAGE = Object.seal({
  sel: null, // id of the selected strip, or null
  uid: 1, // next strip id
  localEdit: true, // LOCAL EDIT mode
  POS: ['AIR', 'GMC', 'GMP'], // controller positions this board covers
  AUTOBAY: true, // Auto-move bays, read from storage at start-up
  LASTSEEN: new Set(), // callsigns of the latest event
  SIDS: {}, // the SID table from /sids.json, {} until loaded
  UPD: null, // the program's update status, when it answered
  MAP: Util.dict() // airport map cache: key -> null (loading, none) or {src, pts}
});

// The board profiles and the layout in force (profiles.js fills it at load with
// the page's own EGLL).
var LAYOUT = Object.seal({
  PROFILES: Util.dict(), // profile id -> profile
  PNOW: 'EGLL', // id of the profile in force
  COLS: [], // columns of bays [key, label, "", weight]
  NAME: Util.dict() // bay key -> label, for every bay of COLS
});
