// How the board draws: bays draw only what is in or near view yet behave as if
// every strip were drawn; strips stay legible and touchable on a tablet; odd
// bay keys from a profiles file are bays like any other.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { openSample, readBoard, waitFor, CHROMIUM } from './support.mjs';

const skip = fs.existsSync(CHROMIUM) ? false : 'no Chromium';

// Everything about one bay's drawing that a test compares with the store.
function bayView(page, key) {
  return page.evaluate((key) => {
    const zone = Board.zoneOf(key);
    const all = Store.cur().strips.filter((s) => s.bay === key);
    const drawn = [...zone.querySelectorAll(':scope > .strip')];
    const zr = zone.getBoundingClientRect();
    const h = drawn.length ? drawn[0].getBoundingClientRect().height : 0;
    const norm = (html) => { const d = document.createElement('div'); d.innerHTML = html; return d.innerHTML; };
    const first = drawn.length ? all.findIndex((s) => String(s.id) === drawn[0].dataset.id) : -1;
    return {
      n: all.length, count: Number(zone.parentNode.querySelector('[data-cnt]').textContent),
      ids: drawn.map((e) => Number(e.dataset.id)), allIds: all.map((s) => s.id), first,
      // Where each drawn strip is, against where it would be with every strip drawn.
      misplaced: drawn.filter((e, j) => Math.abs(e.getBoundingClientRect().top - (zr.top - zone.scrollTop + (first + j) * h)) > 1.5)
        .map((e) => e.dataset.id),
      stale: drawn.filter((e, j) => e.outerHTML !== norm(Strips.stripHTML(all[first + j]))).map((e) => e.dataset.id),
      inView: drawn.filter((e) => { const r = e.getBoundingClientRect(); return r.bottom > zr.top && r.top < zr.bottom; }).length,
      fits: Math.floor(zone.clientHeight / h),
      scrollHeight: zone.scrollHeight, h, scrollTop: zone.scrollTop, clientHeight: zone.clientHeight,
    };
  }, key);
}

function scrollBay(page, key, top) {
  return page.evaluate(async ([key, top]) => {
    const zone = Board.zoneOf(key);
    zone.scrollTop = top;
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  }, [key, top]);
}

test('a long bay draws what is in view and scrolls as if every strip were drawn', { skip }, async (t) => {
  const { page, errors } = await openSample(t);
  await page.evaluate(() => {
    const now = Date.now();
    Store.cur().strips = Array.from({ length: 60 }, (_, i) => ({
      id: i + 1, cs: 'T' + (i + 1), kind: i % 4 ? 'dep' : 'arr', bay: 'taxi', stand: String(500 + i),
      // Far up the bay, a departure with a transfer under way and its timer running.
      airAt: i === 2 ? now - 65000 : undefined, xf: i === 2 ? { to: 'EGLL_APP', st: 'pend', at: now } : null,
    }));
    Board.render();
  });
  let v = await bayView(page, 'taxi');
  assert.equal(v.count, 60, 'the count is the store\'s');
  assert.ok(v.ids.length < 30 && v.ids.length >= v.fits, JSON.stringify(v.ids));
  assert.deepEqual(v.ids, v.allIds.slice(60 - v.ids.length), 'the bottom of the bay, in store order');
  assert.ok(Math.abs(v.scrollHeight - 60 * v.h) <= 2, `scroll height ${v.scrollHeight} for 60 strips of ${v.h}`);
  assert.ok(Math.abs(v.scrollTop + v.clientHeight - v.scrollHeight) <= 1, 'scrolled to the bottom');
  assert.deepEqual(v.misplaced, []);
  assert.deepEqual(v.stale, []);

  // Scrolled to the top, then to the middle: what comes into view is drawn,
  // where it belongs, and as the store says.
  for (const top of [0, Math.round(25 * v.h)]) {
    await scrollBay(page, 'taxi', top);
    v = await bayView(page, 'taxi');
    assert.ok(v.first <= Math.floor(top / v.h) && v.first + v.ids.length >= Math.ceil((top + v.clientHeight) / v.h),
      `strips ${v.first}..${v.first + v.ids.length} drawn for a view from ${top}`);
    assert.deepEqual(v.misplaced, []);
    assert.deepEqual(v.stale, []);
    assert.ok(v.inView >= v.fits);
  }
  await scrollBay(page, 'taxi', 0);
  // The timer far up runs as any other; the transfer's frame marches.
  const up = await page.evaluate(() => ({
    timer: document.querySelector('[data-id="3"] .tm').textContent,
    march: document.querySelector('[data-id="3"] .xm > span').getAnimations({ subtree: true }).map((a) => a.animationName),
  }));
  assert.match(up.timer, /^1:[01]\d$/);
  assert.deepEqual(up.march, ['march-x']);

  // A redraw while scrolled away keeps the view, and a drop target found at a
  // height is the strip a fully drawn bay would show there.
  await page.evaluate(() => { Store.cur().strips[40].rem = 'CHANGED'; Board.render(); });
  v = await bayView(page, 'taxi');
  assert.equal(v.scrollTop, 0);
  const below = await page.evaluate(() => {
    const zone = Board.zoneOf('taxi');
    const r = document.querySelector('[data-id="2"]').getBoundingClientRect();
    return [Board.stripBelow('taxi', r.top + r.height * 0.4, -1).id, Board.stripBelow('taxi', r.top + r.height * 0.6, -1).id,
      Board.stripBelow('taxi', r.top + r.height * 0.4, 2).id, Board.stripBelow('taxi', zone.getBoundingClientRect().top + zone.scrollHeight, -1)];
  });
  assert.deepEqual(below, [2, 3, 3, null]);
  assert.deepEqual(errors, []);
});

test('strips drawn again, as after a new layout, are as if drawn anew: same markup, timers up to date', { skip }, async (t) => {
  const { page, errors } = await openSample(t);
  const first = await page.evaluate(() => {
    Store.cur().strips = [
      { id: 1, cs: 'T1', kind: 'dep', bay: 'airborne', airAt: Date.now() - 5000, sid: 'BPK 6G' },
      { id: 2, cs: 'T2', kind: 'dep', bay: 'airborne', airAt: Date.now() - 65000, rem: 'VFR DEP' },
      { id: 3, cs: 'T3', kind: 'arr', bay: 'seq', xf: { to: 'EGLL_APP', st: 'pend', at: Date.now() }, cfl: '5000' },
    ];
    Board.render();
    return [...document.querySelectorAll('#board .tm')].map((e) => e.textContent);
  });
  await waitFor('the timers to move on', () => page.evaluate((shown) => Store.cur().strips
    .some((x, i) => Strips.fmtT(Date.now() - (x.airAt || x.xf.at)) !== shown[i]), first));
  const again = await page.evaluate(() => {
    Board.build();
    Board.render();
    return {
      timers: [...document.querySelectorAll('#board .tm')].map((e) => e.textContent),
      want: Store.cur().strips.map((x) => Strips.fmtT(Date.now() - (x.airAt || x.xf.at))),
    };
  });
  assert.notDeepEqual(first, again.want, 'the timers have moved on since the first drawing');
  assert.deepEqual(again.timers, again.want);
  for (const bay of ['airborne', 'seq']) assert.deepEqual((await bayView(page, bay)).stale, [], bay);
  assert.deepEqual(errors, []);
});

// The march of the bottom strip's transfer frame, by edge. Runs in the page.
function marching() {
  return [...document.querySelectorAll('[data-id="60"] .xm > span')]
    .map((e) => e.getAnimations({ subtree: true }).map((a) => a.animationName).join());
}

test('a board laid out anew shows what is in view at once and finishes the bays a frame later', { skip }, async (t) => {
  const { page, errors } = await openSample(t);
  await page.evaluate(`window.marching = ${marching}`);
  const first = await page.evaluate(() => {
    Store.cur().strips = Array.from({ length: 60 }, (_, i) => ({
      id: i + 1, cs: 'T' + (i + 1), kind: 'dep', bay: 'taxi', xf: i === 59 ? { to: 'EGLL_APP', st: 'pend', at: Date.now() } : null,
    }));
    Board.build(); // as a new layout does
    Board.render();
    const zone = Board.zoneOf('taxi'), zr = zone.getBoundingClientRect();
    const drawn = [...zone.querySelectorAll(':scope > .strip')];
    return {
      drawn: drawn.length,
      inView: drawn.filter((e) => { const r = e.getBoundingClientRect(); return r.bottom > zr.top && r.top < zr.bottom; }).length,
      march: window.marching(), // in the same task: no frame has been drawn yet
    };
  });
  assert.ok(first.inView > 0 && first.drawn === first.inView, JSON.stringify(first));
  // The transfer frame is drawn, standing still (its march's first frame)...
  assert.deepEqual(first.march, ['', '', '', '']);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(r)))));
  const v = await bayView(page, 'taxi');
  assert.equal(v.ids.length, first.inView + 2, 'two strips drawn above the view, as a redraw in place draws them');
  assert.deepEqual(v.ids, v.allIds.slice(60 - v.ids.length));
  assert.deepEqual(v.misplaced, []);
  assert.deepEqual(v.stale, []);
  assert.ok(Math.abs(v.scrollTop + v.clientHeight - v.scrollHeight) <= 1, 'still at the bottom');
  // ...and marches from the next frame on, round the strip.
  assert.deepEqual(await page.evaluate(marching), ['march-x', 'march-y', 'march-l', 'march-u']);
  assert.deepEqual(errors, []);
});

// The smallest type, in screen pixels, of strip values and of labels, and the
// smallest button, at a tablet's size.
function legibility(page) {
  return page.evaluate(async () => {
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); // values are cut before a frame
    const px = (el) => parseFloat(getComputedStyle(el).fontSize) * (el.currentCSSZoom || 1);
    const seen = (el) => { const r = el.getBoundingClientRect(); return r.width > 0 && r.height > 0; };
    const min = (els, f) => Math.min(...els.filter(seen).map(f));
    const q = (sel) => [...document.querySelectorAll(sel)];
    const values = q('#board .strip b, #board .strip .sqv, #board .strip .tm, #board .strip .ty .fr');
    const labels = q('#board .strip i, #board .strip button, #board .bh, #board .bh button');
    const buttons = q('#board button, #bar button, #tabs button').filter(seen);
    const small = buttons.filter((b) => { const r = b.getBoundingClientRect(); return Math.min(r.width, r.height) < 32; });
    // A value too long for its cell shows its beginning, with an ellipsis.
    const cut = q('#board .strip b').filter((b) => b.scrollWidth > b.clientWidth + 1).map((b) => ({
      text: b.textContent, ellipsis: getComputedStyle(b).textOverflow, clipped: getComputedStyle(b).overflowX === 'hidden',
      startShown: b.getBoundingClientRect().left >= b.closest('.c').getBoundingClientRect().left - 0.5,
    }));
    const vw = innerWidth, vh = innerHeight;
    const reachable = ['clk', 'atis', 'create', 'qnh'].map((id) => document.getElementById(id)).map((el) => {
      const r = el.getBoundingClientRect();
      return r.left >= 0 && r.right <= vw && r.top >= 0 && r.bottom <= vh;
    });
    return {
      value: min(values, px), label: min(labels, px), small: small.map((b) => b.textContent), cut, reachable,
      zoom: Math.min(...q('.zone').map((z) => Number(z.style.getPropertyValue('--z')))),
    };
  });
}

test('on a tablet strips stay legible, buttons touchable, the footer in reach', { skip }, async (t) => {
  for (const [width, height] of [[1024, 768], [768, 1024]]) {
    const { page, errors, close } = await openSample(t, { width, height, touch: true });
    await page.evaluate(() => {
      Store.cur().strips = [
        { id: 1, cs: 'BAW123', kind: 'dep', bay: 'pending', type: 'A320', wake: 'M', fr: 'I', sq: '2000', rwy: '27L', sid: 'BPK 6G',
          qnh: 1015, icao: 'EDDF' },
        { id: 2, cs: 'EZY45LONGCS', kind: 'dep', bay: 'pending', type: 'A21N', wake: 'M', fr: 'V', assr: '4521', stand: 'REMOTE99',
          clx: 'HOLDINGPT12', rem: 'A VERY LONG REMARK THAT DOES NOT FIT IN TWO LINES OF THE CELL', sid: 'LONGSIDNAME1', icao: 'EDDF' },
        { id: 3, cs: 'VIR9', kind: 'arr', bay: 'seq', type: 'B789', wake: 'H', sq: '', cfl: 'FL070', hdg: 'H270', rwy: '27L' },
        { id: 4, cs: 'RYR5', kind: 'dep', bay: 'airborne', type: 'B738', wake: 'M', sq: '6100', airAt: Date.now() - 5000 },
      ];
      Board.render();
      Shell.connWarn({ connected: false, auroraErr: 'no reply from Aurora on port 1130' });
    });
    const l = await legibility(page);
    const where = `${width}x${height}`;
    assert.ok(l.zoom >= 0.92, `${where}: zoom ${l.zoom}`);
    assert.ok(l.value >= 11, `${where}: values at ${l.value} px`);
    assert.ok(l.label >= 9, `${where}: labels at ${l.label} px`);
    assert.deepEqual(l.small, [], `${where}: buttons under 32 px`);
    assert.ok(l.cut.length >= 2, `${where}: long values ${JSON.stringify(l.cut)}`);
    // A QNH and a flight level are read whole.
    assert.deepEqual(l.cut.filter((c) => c.text === '1015' || c.text === 'FL070'), [], where);
    assert.ok(l.cut.every((c) => c.ellipsis === 'ellipsis' && c.clipped && c.startShown), `${where}: ${JSON.stringify(l.cut)}`);
    assert.deepEqual(l.reachable, [true, true, true, true], `${where}: clock, ATIS, CREATE, QNH on screen`);
    // The connection banner and a toast leave the footer's controls uncovered.
    const overlap = await page.evaluate(() => {
      Shell.toast('Runway check logged (demo)');
      return ['connWarn', 'toast'].flatMap((id) => {
        const w = document.getElementById(id).getBoundingClientRect();
        return [...document.querySelectorAll('#bar > *')].filter((el) => {
          const r = el.getBoundingClientRect();
          return r.width && r.left < w.right && r.right > w.left && r.top < w.bottom && r.bottom > w.top;
        }).map((el) => id + ' over ' + (el.id || el.className));
      });
    });
    assert.deepEqual(overlap, [], where);
    assert.deepEqual(errors, []);
    await close();
  }
});

// Values are drawn unclipped and cut once they are seen to outgrow their cell:
// by the first frame that shows them, and again after their bay narrows.
// Lists the values whose text is wider than their box yet is not clipped.
function uncut(page) {
  return page.evaluate(async () => {
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return [...document.querySelectorAll('#board .strip b')].filter((b) => {
      const r = document.createRange();
      r.selectNodeContents(b);
      const box = b.getBoundingClientRect(), cell = b.closest('.c').getBoundingClientRect();
      const over = r.getBoundingClientRect().width > box.width + 0.5 || b.scrollHeight > b.clientHeight;
      // A value as wide as its text, wider than its cell, spills over both edges.
      const spills = box.left < cell.left - 0.5 || box.right > cell.right + 0.5;
      return (over && getComputedStyle(b).overflowX !== 'hidden') || spills;
    }).map((b) => b.closest('.strip').dataset.id + ':' + b.textContent);
  });
}

test('a value too long for its cell is cut in the frame that shows it, and after its bay narrows', { skip }, async (t) => {
  const { page, errors } = await openSample(t, { width: 1600, height: 900 });
  const long = await page.evaluate(() => {
    const mk = (id, kind, bay, o) => Object.assign({ id, cs: 'T' + id, kind, bay }, o);
    Store.cur().strips = [
      // Fits a strip at its full width, not one shrunk to the bay's zoom.
      mk(1, 'dep', 'pending', { cs: 'EZYABCDEF' }),
      mk(2, 'dep', 'pending', { cs: 'EZY45LONGCALLSIGN', type: 'CONCORDEXX', wake: 'M', stand: 'REMOTE99', clx: 'HOLDINGPOINT12', sid: 'LONGSIDNAME1',
        rem: 'A VERY LONG REMARK THAT DOES NOT FIT IN TWO LINES OF THE CELL AT ALL', icao: 'EDDFXX', rwy: '27LXX' }),
      mk(3, 'arr', 'seq', { cs: 'VIR9', hdg: 'H270XXX', cfl: 'FL070XX', clx: 'LONGCLXLIMIT', fr: 'IVFRY', sid: 'BPK 6G 27L' }),
      mk(4, 'dep', 'rwy', { cs: 'RWYLONGCALLSIGN1' }), mk(5, 'arr', 'rwy', { cs: 'R2' }),
    ];
    Board.render();
    return Store.cur().strips.length;
  });
  assert.equal(long, 5);
  assert.deepEqual(await uncut(page), []);
  // A strip scrolled into view, and one changed in place, are cut as they come.
  await page.evaluate(() => {
    for (let i = 0; i < 12; i++) Store.cur().strips.push({ id: 10 + i, cs: 'LONGCALLSIGN' + i, kind: 'dep', bay: 'taxi', rem: 'R'.repeat(90) });
    Store.cur().strips[1].stand = 'REMOTESTAND9';
    Board.render();
  });
  assert.deepEqual(await uncut(page), []);
  await page.evaluate(() => { Board.zoneOf('taxi').scrollTop = 0; });
  assert.deepEqual(await uncut(page), []);
  // Bays narrowed by the page around them, the window as it was.
  await page.evaluate(() => { document.getElementById('board').style.paddingRight = '500px'; });
  assert.deepEqual(await uncut(page), [], 'narrower board');
  await page.evaluate(() => { document.getElementById('board').style.paddingRight = ''; });
  for (const [width, height] of [[1280, 800], [1024, 768], [800, 900]]) {
    await page.setViewportSize({ width, height });
    assert.deepEqual(await uncut(page), [], `${width}x${height}`);
  }
  assert.deepEqual(errors, []);
});

test('a bay keyed "__proto__" is drawn and filled like any other', { skip }, async (t) => {
  const { page, errors } = await openSample(t);
  await page.evaluate(() => {
    Profiles.addProfiles(JSON.parse('{"ODD":{"cols":[[["pending","P"],["__proto__","PROTO",1]],[["rwy","R"],["airborne","A"]],' +
      '[["seq","S"],["constructor","CTOR"]]]}}'));
    Store.cur().strips = [{ id: 1, cs: 'P1', kind: 'dep', bay: '__proto__' }, { id: 2, cs: 'P2', kind: 'dep', bay: '__proto__' },
      { id: 3, cs: 'C1', kind: 'arr', bay: 'constructor' }, { id: 4, cs: 'D1', kind: 'dep', bay: 'pending' }];
    Profiles.applyProfile('ODD');
  });
  const board = await readBoard(page);
  assert.deepEqual(Object.keys(board.bays), ['pending', '__proto__', 'rwy', 'airborne', 'seq', 'constructor']);
  assert.deepEqual(board.bays.__proto__, { count: 2, strips: ['P1', 'P2'] });
  assert.deepEqual(board.bays.constructor, { count: 1, strips: ['C1'] });
  assert.equal(await page.textContent('[data-bay="__proto__"] .bl'), 'PROTO');
  // Still a bay after a move and a redraw.
  await page.evaluate(() => { Moves.moveBay(Store.cur().strips[3], '__proto__'); Board.render(); });
  await waitFor('the moved strip', async () => (await readBoard(page)).bays.__proto__.count === 3);
  assert.deepEqual((await readBoard(page)).bays.__proto__.strips, ['P1', 'P2', 'D1']);
  assert.deepEqual(errors, []);
});
