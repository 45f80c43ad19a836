// A foreign page that frames the board nearly transparent under its own button,
// so that a click meant for the button lands on the board: the board is never
// drawn in the frame, and a click through it sends nothing to Aurora. A link
// from that page still opens the board as a page of its own. The foreign page is
// served from another port of this host: another origin.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { openBoard, skipReason, track, waitFor } from './support.mjs';

const skip = skipReason() || false;

// The command lines Aurora received, without the poll's questions and the
// automatic SID and climb that a board sends for an assumed departure.
const POLL = /^#(TR|FP|TRPOS|ATIS|CTRLRWY|CONN|METAR|ATCT|ATC)(;|$)/;
const AUTO_LABEL = /^#LB(WP;[^;]+;BPK7F 27R|ALT;[^;]+;6A)$/;
const commands = (peer) => peer.lines.filter((l) => !POLL.test(l) && !AUTO_LABEL.test(l));

function foreignSite(t, boardUrl, width, height) {
  const page = `<!doctype html><html><body style="margin:0">
<button id="prize" style="position:absolute;left:0;top:0;width:${width}px;height:${height}px">Claim your prize</button>
<iframe id="f" src="${boardUrl}" onload="window.framed = (window.framed || 0) + 1"
  style="position:absolute;left:0;top:0;width:${width}px;height:${height}px;border:0;opacity:0.02;z-index:2"></iframe>
<a id="open" href="${boardUrl}" style="position:absolute;left:0;top:${height + 10}px">the board</a>
</body></html>`;
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(page);
  });
  track(t)(() => new Promise((r) => server.close(r)));
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(`http://127.0.0.1:${server.address().port}/`)));
}

test('a foreign page cannot frame the board, so a click through it sends nothing', { skip }, async (t) => {
  const width = 1280, height = 800;
  const { page, peer, h, ctx, errors } = await openBoard(t, {
    peerSetup: (peer) => peer.add('EZY45', { sq: '2000', assr: '', asm: 'EGLL_TWR' }), width, height,
  });
  // Where REQ SSR sits on the board at this size: the spot the foreign page aims at.
  await page.goto(h.url + '/board');
  await waitFor('the live strip', () => page.evaluate(() => Store.cur().strips.some((s) => s.cs === 'EZY45' && s.asm !== undefined)));
  const id = await page.evaluate(() => Store.cur().strips.find((s) => s.cs === 'EZY45').id);
  const box = await page.locator(`#board [data-id="${id}"] .sqb`).boundingBox();
  assert.ok(box, 'REQ SSR is drawn on the board itself');
  await page.close();

  const foreign = await ctx.newPage();
  foreign.on('pageerror', (e) => errors.push(e.message));
  await foreign.goto(await foreignSite(t, h.url + '/board', width, height));
  await waitFor('the frame to settle', () => foreign.evaluate(() => window.framed >= 1));
  const frame = foreign.frames().find((f) => f !== foreign.mainFrame());
  const drawn = await frame.evaluate(() => document.getElementById('board') !== null).catch(() => false);
  assert.equal(drawn, false, 'the board page loaded inside the foreign frame');

  const polls = () => peer.sent('#TR').length;
  const seen = polls();
  await foreign.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  // A command would go out at once; two more polls are long enough to be sure.
  await waitFor('two more polls', () => polls() >= seen + 2);
  assert.deepEqual(commands(peer), []);

  // A link from the foreign page opens the board as a page of its own.
  await foreign.click('#open');
  await waitFor('the board opened by the link', () => foreign.evaluate(() =>
    location.pathname === '/board' && typeof Store === 'object' && Store.cur().strips.some((s) => s.cs === 'EZY45' && s.asm !== undefined)));
  assert.deepEqual(errors, []);
});
