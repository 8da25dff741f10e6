// The studio page in a real browser (Debian's chromium through
// puppeteer-core), against the host tools of the same build:
//   1. the page's engine renders piece 1 for 10 s sample for sample as
//      `sdtool render --song 1 --seconds 10 --raw` does, and its WAV, VGM and
//      DRO downloads are sdtool's; its speed in times real time is reported;
//   2. song 15 shows in the channel view the notes `sdtool trace` has on
//      each channel after as many sequencer steps, and the piano roll of a
//      screenshot is not empty;
//   3. an error typed into the editor shows the message sdasm gives, under
//      its line at its column; mending it plays the new note;
//   4. a VIBRATO typed into a voice shows in the channel view and draws a
//      pitch line;
//   5. a music file made by `sdtool mkmusic` and dropped on the page plays.
// usage: node studio_test.mjs --page DIR --sdtool PATH --browser PATH --work DIR [--screenshot PNG]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { default: puppeteer } = await import(path.join(here, '../node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js'));

const args = {};
for (let i = 2; i < process.argv.length; i += 2)
  args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
for (const need of ['page', 'sdtool', 'browser', 'work']) {
  if (!args[need]) {
    console.error(`studio_test: --${need} missing`);
    process.exit(2);
  }
}
fs.rmSync(args.work, { recursive: true, force: true });
fs.mkdirSync(args.work, { recursive: true });

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok)
    failures++;
}
const sdtool = (...a) => execFileSync(args.sdtool, a, { encoding: 'utf8', maxBuffer: 1 << 28 });

// The page over HTTP on 127.0.0.1 (a WebAssembly module does not load from file://).
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css' };
const server = http.createServer((req, res) => {
  const file = path.join(args.page, path.normalize(decodeURIComponent(req.url.split('?')[0])).replace(/^(\.\.[/\\])+/, ''));
  fs.readFile(file, (err, data) => {
    if (err) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    res.end(data);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/index.html`;

const browser = await puppeteer.launch({
  executablePath: args.browser, headless: 'new',
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
});
try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.log('page error:', e.message));
  await page.setViewport({ width: 1500, height: 900 });
  await page.goto(url);
  await page.waitForSelector('body[data-ready="1"]', { timeout: 30000 });
  const waitRendered = (song) => page.waitForFunction((song) => studio.run && studio.run.song === song && studio.run.done,
                                                      { timeout: 60000 }, song);
  const waitSettled = () => page.waitForFunction(() => studio.settled, { timeout: 30000 });

  // ---- 1. the engine, sample for sample ----
  const work = (name) => path.join(args.work, name);
  sdtool('render', '--song', '1', '--seconds', '10', '--raw', '-o', work('raw.wav'));
  sdtool('render', '--song', '1', '--seconds', '10', '-o', work('dac.wav'), '--vgm', work('song1.vgm'), '--dro', work('song1.dro'));
  const wavSamples = (wav) => {
    for (let at = 12; at + 8 <= wav.length;) {
      const id = wav.toString('latin1', at, at + 4), size = wav.readUInt32LE(at + 4);
      if (id === 'data')
        return new Int16Array(wav.buffer.slice(wav.byteOffset + at + 8, wav.byteOffset + at + 8 + size));
      at += 8 + size + (size & 1);
    }
    return new Int16Array(0);
  };
  const expected = wavSamples(fs.readFileSync(work('raw.wav')));
  const rendered = await page.evaluate(async () => {
    const r = await studio.renderOnly(1, 10);
    const base64 = (bytes) => {
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(text);
    };
    const raw = studio.samplesOf(r, 'raw', 0, r.rendered);
    const wav = new Uint8Array(await studio.wavOf(studio.samplesOf(r, 'shaped', 0, r.rendered)).arrayBuffer());
    return { error: r.error, elapsed: r.elapsed, raw: base64(new Uint8Array(raw.buffer)), wav: base64(wav),
             vgm: base64(r.vgm), dro: base64(r.dro) };
  });
  const b = Buffer.from(rendered.raw, 'base64');
  const got = new Int16Array(b.buffer.slice(b.byteOffset, b.byteOffset + b.length));
  let first = -1;
  for (let i = 0; i < Math.max(got.length, expected.length) && first < 0; ++i) {
    if (got[i] !== expected[i])
      first = i;
  }
  check(rendered.error === '' && got.length === 497160 && expected.length === 497160 && first < 0,
        `piece 1, 10 s: ${got.length} samples from the page, ${expected.length} from sdtool render --raw` +
        (first >= 0 ? `, first difference at sample ${first} (${got[first]} against ${expected[first]})` : ', identical'));
  const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);
  const pageWav = wavSamples(Buffer.from(rendered.wav, 'base64'));
  const dacWav = wavSamples(fs.readFileSync(work('dac.wav')));
  check(pageWav.length === 497160 && same(pageWav, dacWav), `the page's WAV: ${pageWav.length} samples, sdtool's (-o) ${dacWav.length}` +
        (same(pageWav, dacWav) ? ', identical' : ', different'));
  for (const kind of ['vgm', 'dro']) {
    const mine = Buffer.from(rendered[kind], 'base64'), host = fs.readFileSync(work(`song1.${kind}`));
    check(mine.equals(host), `the page's ${kind.toUpperCase()}: ${mine.length} bytes, sdtool's ${host.length}` +
          (mine.equals(host) ? ', identical' : ', different'));
  }
  console.log(`engine speed: 10 s of music in ${rendered.elapsed.toFixed(0)} ms, ` +
              `${(10000 / rendered.elapsed).toFixed(1)} times real time`);

  // Live play for three seconds: how far the player got, and whether it
  // ever ran dry (reported; it depends on the host's speed).
  await page.evaluate(() => studio.play(1));
  await new Promise((r) => setTimeout(r, 3000));
  const live = await page.evaluate(() => ({ played: studio.played, underruns: studio.underruns }));
  console.log(`live play: ${(live.played / 49716).toFixed(2)} s played in 3 s, ${live.underruns} underruns`);

  // ---- 2. song 15: channels as the trace has them, and the roll ----
  await page.click('button[data-song="15"]');
  await waitRendered(15);
  await page.evaluate(() => studio.stop());
  await page.evaluate(() => studio.seek(5 * 49716));
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.evaluate(() => studio.stop());
  const view = await page.evaluate(() => ({
    steps: Number(document.getElementById('channels').dataset.steps),
    rows: [...document.querySelectorAll('#channels tbody tr')].map((tr) => ({
      note: tr.querySelector('.note').textContent, noteByte: Number(tr.dataset.noteByte),
      streamPos: Number(tr.dataset.streamPos), key: tr.querySelector('.key').textContent })),
  }));
  const trace = sdtool('trace', '--request', '0:15', '--steps', String(view.steps), '--state');
  const state = JSON.parse(trace.trim().split('\n').filter((l) => l.startsWith('{')).pop());
  const mismatched = view.rows.filter((row, c) => row.noteByte !== state.channels[c].note ||
                                                 row.streamPos !== state.channels[c].stream_pos);
  const shown = view.rows.filter((r) => r.key === 'on').map((r) => r.note);
  check(view.steps > 0 && mismatched.length === 0 && shown.length >= 3 && shown.every((n) => /^[A-G]#?\d$/.test(n)),
        `song 15 at 5 s (${view.steps} steps): notes ${shown.join(' ')} keyed on; ` +
        `${10 - mismatched.length} of 10 channels as sdtool trace has them`);
  const shotPath = path.join(args.work, 'studio.png');
  await page.screenshot({ path: shotPath });
  const box = await page.$eval('#roll', (e) => { const r = e.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; });
  const coloured = await page.evaluate(async (png, box) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + png;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(box[0], box[1], box[2], box[3]).data;
    let n = 0;
    for (let i = 0; i < d.length; i += 4) {
      const max = Math.max(d[i], d[i + 1], d[i + 2]), min = Math.min(d[i], d[i + 1], d[i + 2]);
      if (max - min > 60)
        n++;
    }
    return n;
  }, fs.readFileSync(shotPath).toString('base64'), box);
  check(coloured > 2000, `the screenshot's piano roll holds ${coloured} coloured pixels`);
  if (args.screenshot)
    fs.copyFileSync(shotPath, args.screenshot);

  // ---- 3. the editor: an error at its line and column, then the mended note ----
  const sdasm = path.join(path.dirname(args.sdtool), '../asm/sdasm');
  const bankDir = path.join(here, '../../driver/music');
  const original = fs.readFileSync(path.join(bankDir, 'piece1.sds'), 'utf8');
  const lines = original.split('\n');
  const tuneLine = lines.findIndex((l) => /^\s+B3 e C#4/.test(l));
  const column = lines[tuneLine].indexOf('B3');
  // Types over the tune's first note, on line tuneLine + 1.
  const typeAt = async (text) => {
    await page.evaluate((line, column) => {
      studio.openFile('piece1.sds');
      const v = studio.editor;
      const from = v.state.doc.line(line).from + column;
      v.dispatch({ selection: { anchor: from, head: from + 2 } });
      v.focus();
    }, tuneLine + 1, column);
    await page.keyboard.type(text);
  };
  await page.evaluate(() => studio.play(1));
  await typeAt('H3');
  await waitSettled();
  const shownError = await page.$eval('.sds-error', (e) => ({ line: Number(e.dataset.line), column: Number(e.dataset.column),
                                                              text: e.textContent }));
  // The pattern is played in several places; its mistake shows once.
  const shownCount = await page.$$eval('.sds-error', (list) => list.length);
  const badDir = path.join(args.work, 'bad');
  fs.cpSync(bankDir, badDir, { recursive: true });
  lines[tuneLine] = lines[tuneLine].slice(0, column) + 'H3' + lines[tuneLine].slice(column + 2);
  fs.writeFileSync(path.join(badDir, 'piece1.sds'), lines.join('\n'));
  let host = '';
  try {
    execFileSync(sdasm, [path.join(badDir, 'bank.sds'), '--bin', path.join(args.work, 'bad.img')], { encoding: 'utf8', stdio: 'pipe' });
  } catch (e) {
    host = e.stderr;
  }
  const m = /piece1\.sds:(\d+):(\d+): (.*)/.exec(host);
  check(m && shownError.line === Number(m[1]) && shownError.column === Number(m[2]) && shownError.text.includes(m[3]) &&
        shownError.line === tuneLine + 1 && shownCount === 1,
        `typed error: the page shows "${shownError.text.trim()}" under line ${shownError.line} (${shownCount} time(s)); ` +
        `sdasm says "${m ? m[0] : host.trim()}"`);
  const before = await page.evaluate(() => studio.run.roll.notes.filter((n) => n.start < 3 * 49716).map((n) => n.midi));
  const mendedAt = Date.now();
  await typeAt('G5');
  await waitSettled();
  check(await page.$$eval('.sds-error', (list) => list.length) === 0, 'mended: the error is gone');
  await page.waitForFunction(() => studio.run && studio.run.playing && studio.played > 0, { timeout: 30000 });
  console.log(`edit to sound: ${Date.now() - mendedAt} ms from the keystroke to the mended bank playing ` +
              `(${await page.$eval('#errors', (e) => e.textContent)}; the page waits 250 ms for typing to pause)`);
  await page.waitForFunction(() => studio.run && studio.run.rendered > 3 * 49716, { timeout: 30000 });
  const after = await page.evaluate(() => {
    const r = studio.run, keyed = [];
    const fnum = new Array(9).fill(0);
    for (let i = 0; i < r.registers.length && r.registers[i] < 3 * 49716; i += 3) {
      const reg = r.registers[i + 1], value = r.registers[i + 2];
      if (reg >= 0xA0 && reg <= 0xA8)
        fnum[reg - 0xA0] = value;
      if (reg >= 0xB0 && reg <= 0xB8 && (value & 0x20))
        keyed.push({ fnum: ((value & 3) << 8) | fnum[reg - 0xB0], block: (value >> 2) & 7 });
    }
    return keyed;
  });
  // G5 is 783.99 Hz: the F-number the chip needs for it in its block.
  const g5 = after.find((k) => Math.abs(k.fnum * 49716 / 2 ** (20 - k.block) - 783.99) < 783.99 * 0.01);
  check(!before.includes(79) && g5 !== undefined,
        `mended to G5: ${g5 ? `F-number ${g5.fnum} block ${g5.block} keyed on` : 'no G5 keyed on'} in the register stream`);

  // ---- 4. vibrato in the channel view and the roll ----
  await page.click('button[data-song="9"]');
  await page.evaluate(() => {
    const v = studio.editor, text = v.state.doc.toString();
    const at = text.indexOf('\n', text.indexOf('.top:', text.indexOf('song 10 channel 0'))) + 1;
    v.dispatch({ changes: { from: at, insert: '    VIBRATO 4 2 1 3\n' } });
  });
  await waitSettled();
  await waitRendered(9);
  await page.evaluate(() => { studio.stop(); studio.seek(12 * 49716); studio.stop(); });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const vibrato = await page.evaluate(() => ({
    effects: document.querySelector('#channel-0 .effects').textContent,
    others: [...document.querySelectorAll('#channels tbody tr')].slice(1).map((tr) => tr.querySelector('.effects').textContent).join(''),
    swing: Math.max(0, ...studio.run.roll.lines.filter((l) => l.voice === 0).map((l) => {
      const p = l.points.map((q) => q[1]);
      return Math.max(...p) - Math.min(...p);
    })),
  }));
  check(vibrato.effects.includes('vibrato') && vibrato.others === '' && vibrato.swing > 0.05,
        `VIBRATO on song 10: channel 0 shows "${vibrato.effects}", the others "${vibrato.others}"; ` +
        `its pitch line swings ${vibrato.swing.toFixed(2)} semitones`);

  // ---- 5. a dropped music file ----
  const desc = path.join(args.work, 'drop.desc');
  fs.writeFileSync(desc, 'song 0 tempo 48\nvoice 1\n  instrument 0\n  note A4 8\n  note E5 8\n  note C#5 8\n');
  const mus = path.join(args.work, 'DROP.MUS');
  sdtool('mkmusic', desc, '-o', mus);
  await page.evaluate((bytes) => {
    const dt = new DataTransfer();
    dt.items.add(new File([new Uint8Array(bytes)], 'drop.mus'));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: dt, bubbles: true, cancelable: true }));
  }, [...fs.readFileSync(mus)]);
  await waitRendered(8);
  const dropped = await page.evaluate(() => [...new Set(studio.run.roll.notes.map((n) => n.midi))].sort((a, b) => a - b));
  check([69, 73, 76].every((p) => dropped.includes(p)),
        `dropped music file: song 8 plays MIDI pitches ${dropped.join(' ')} (A4 E5 C#5 written)`);
} finally {
  await browser.close();
  server.close();
}
console.log(failures ? `${failures} failed` : 'all passed');
process.exit(failures ? 1 : 0);
