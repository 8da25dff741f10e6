// The studio page: the bank's songs by piece, played by the driver's own
// engine in the simulated PC (engine.wasm, one fresh instance per run in
// the feeder worker), heard through an AudioWorklet at the chip's rate;
// the ten channels and a piano roll as the music plays; the bank's
// Sequence text in an editor, assembled on every change and heard at once.
import { EditorView, basicSetup } from 'codemirror';
import { EditorState, StateEffect, StateField } from '@codemirror/state';
import { Decoration, WidgetType } from '@codemirror/view';
import { isBlackKey, kChannelColours, kChipRate, kDrumBits, kDrumColours, kDrumNames, kEffectColours, kRollColours,
         levelOpacity, pitchLineColour, pitchName, RollReader } from './roll_rules.js';

const kAhead = 2 * kChipRate;        // samples fed to the player ahead of what it has played
const kChunk = 4096;
const kRollSeconds = 8;              // seconds of music across the roll
const kBankMain = 'bank.sds';

const $ = (id) => document.getElementById(id);

// ---- the assembler: an engine instance on the page's own thread ----

let assembler = null;
const files = {};            // name -> text, the bank's Sequence files as edited
let bankImage = null;        // the assembled bank, once edited; null: the built-in one
let edited = false;
let bankVersion = 0;         // counts the edits that assembled
let songs = [];              // [{number, channel}] in source order

function assemble() {
  for (const [name, text] of Object.entries(files))
    assembler.FS.writeFile('/bank/' + name, text);
  const result = JSON.parse(assembler.ccall('studio_assemble', 'string', ['string', 'string'],
                                            ['/bank/' + kBankMain, '/studio/BANK.IMG']));
  if (!result.errors.length) {
    bankImage = assembler.FS.readFile('/studio/BANK.IMG');
    ++bankVersion;
    songs = result.songs;
  }
  return result.errors;
}

// ---- a run: what the feeder rendered, and its playing ----

let run = null;
let audio = null;            // {context, node}
let played = 0;              // samples the player has played of the run
let underruns = 0;
let lengthSeconds = 60;
let music = null;            // {name, bytes}: the dropped music file
let currentSong = 1;
let notice = '';             // a message that stands until the next play

function newRun(song) {
  return { song, shaped: [], raw: [], rendered: 0, registers: [], snapshots: [], roll: new RollReader(),
           done: false, error: '', elapsed: 0, vgm: null, dro: null, fed: 0, worker: null, playing: false };
}

function render(song, seconds, onDone) {
  const r = newRun(song);
  const worker = new Worker('feeder.js');
  r.worker = worker;
  worker.onmessage = (e) => {
    const m = e.data;
    if (m.type === 'samples') {
      r.raw.push(m.raw);
      r.shaped.push(m.shaped);
      r.rendered += m.raw.length;
      for (let i = 0; i < m.registers.length; i += 3) {
        r.registers.push(m.registers[i], m.registers[i + 1], m.registers[i + 2]);
        r.roll.write(m.registers[i], m.registers[i + 1], m.registers[i + 2]);
      }
      r.snapshots.push(...m.snapshots);
      if (r === run)
        feed();
    } else if (m.type === 'done') {
      Object.assign(r, { done: true, error: m.error, elapsed: m.elapsed, vgm: m.vgm, dro: m.dro,
                         loop: m.loop >= 0 ? Math.round(m.loop * kChipRate) : null });
      worker.terminate();
      r.worker = null;
      if (onDone)
        onDone(r);
      if (r === run) {
        feed();
        showStatus();
      }
    }
  };
  r.bankVersion = bankVersion;
  worker.postMessage({ song, seconds, bank: edited ? bankImage : null,
                       music: music ? music.bytes : null, musicName: music ? music.name : '' });
  return r;
}

// The samples from `from` to `to` of a run, as one array (`which`: raw or shaped).
function samplesOf(r, which, from, to) {
  const out = new Int16Array(Math.max(0, to - from));
  let at = 0;
  for (const chunk of r[which]) {
    const a = Math.max(from, at), b = Math.min(to, at + chunk.length);
    if (a < b)
      out.set(chunk.subarray(a - at, b - at), a - from);
    at += chunk.length;
    if (at >= to)
      break;
  }
  return out;
}

async function startAudio() {
  if (audio)
    return audio;
  const context = new AudioContext({ sampleRate: kChipRate, latencyHint: 'interactive' });
  await context.audioWorklet.addModule('player_worklet.js');
  const node = new AudioWorkletNode(context, 'chip-player', { outputChannelCount: [2] });
  node.connect(context.destination);
  node.port.onmessage = (e) => {
    if (run && run.playing) {
      played = e.data.played;
      underruns = e.data.underruns;
      feed();
    }
  };
  audio = { context, node };
  return audio;
}

// Feeds the player up to kAhead samples beyond what it has played.
function feed() {
  if (!audio || !run || !run.playing)
    return;
  while (run.fed < run.rendered && run.fed < played + kAhead) {
    const to = Math.min(run.rendered, run.fed + kChunk);
    const s = samplesOf(run, 'shaped', run.fed, to);
    const f = new Float32Array(s.length);
    for (let i = 0; i < s.length; ++i)
      f[i] = s[i] / 32768;
    audio.node.port.postMessage({ type: 'chunk', samples: f }, [f.buffer]);
    run.fed = to;
  }
  if (run.done && run.fed >= run.rendered)
    audio.node.port.postMessage({ type: 'end' });
}

async function play(song) {
  notice = '';
  stop();
  cancelRender();
  currentSong = song;
  run = render(song, lengthSeconds);
  showSongs();
  await startAudio();
  if (audio.context.state !== 'running')
    await audio.context.resume();
  seek(0);
}

function seek(sample) {
  if (!run)
    return;
  played = Math.max(0, Math.min(sample, run.rendered));
  run.fed = played;
  run.playing = true;
  if (audio)
    audio.node.port.postMessage({ type: 'reset', position: played });
  feed();
  draw();
}

// Stops the sound; the render goes on, so that play resumes where it stopped.
function stop() {
  if (!run)
    return;
  run.playing = false;
  if (audio)
    audio.node.port.postMessage({ type: 'reset', position: played });
  showStatus();
}

// A new render unless the current one is of this song and bank.
function cancelRender() {
  if (run && run.worker) {
    run.worker.terminate();
    run.worker = null;
    run.done = true;
    run.error = 'stopped';
  }
}

async function resume() {
  if (!run || run.song !== currentSong || run.bankVersion !== bankVersion || played >= run.rendered) {
    await play(currentSong);
    return;
  }
  await startAudio();
  if (audio.context.state !== 'running')
    await audio.context.resume();
  seek(played);
}

// ---- songs, by piece ----

// What the text says of each song: its file, the comment on its line, and
// for a piece the title in the file's first line; and each instrument's name.
function songSources() {
  const sources = {};
  for (const [file, text] of Object.entries(files)) {
    const title = (/^;\s*(.*?)\.?\s*$/m.exec(text.split('\n')[0]) || [])[1] || file;
    const lines = text.split('\n');
    lines.forEach((line, i) => {
      const m = /^\s*song\s+(\d+)\s+channel\s+(\d+)[^;]*(?:;\s*(.*))?$/.exec(line);
      if (m)
        sources[Number(m[1])] = { file, line: i + 1, comment: (m[3] || '').trim(), title };
    });
  }
  return sources;
}

function instrumentNames() {
  const names = {};
  for (const m of (files['instruments.sds'] || '').matchAll(/^instrument\s+(\d+)\s+(\w+)/gm))
    names[Number(m[1])] = m[2];
  return names;
}

let sources = {};
let instruments = {};

function pieces() {
  // A piece's voices come first and its conductor (channel 9) last.
  const list = [];
  let voices = [];
  for (const s of songs) {
    if (s.number === 0) {
      list.push({ title: 'Song 0', songs: [s] });
      continue;
    }
    voices.push(s);
    if (s.channel === 9) {
      const source = sources[s.number];
      list.push({ title: source ? source.title : 'Song ' + s.number, songs: [s, ...voices.slice(0, -1)] });
      voices = [];
    }
  }
  if (music) {
    const fileSongs = [];
    for (let i = 0; i < 32; ++i)
      fileSongs.push({ number: 8 + 4 * i, channel: 9, file: true });
    list.push({ title: 'Music file ' + music.name, songs: fileSongs });
  }
  return list;
}

function showSongs() {
  const box = $('songs');
  box.textContent = '';
  for (const p of pieces()) {
    const group = document.createElement('div');
    group.className = 'piece';
    const title = document.createElement('div');
    title.className = 'piece-title';
    title.textContent = p.title;
    group.append(title);
    for (const s of p.songs) {
      const b = document.createElement('button');
      const source = sources[s.number];
      b.className = 'song' + (s.number === currentSong ? ' current' : '') + (s.channel === 9 ? ' whole' : '');
      b.dataset.song = s.number;
      const label = s.file ? `song ${(s.number - 8) / 4} of the file`
        : s.number === 0 ? 'stop all' : s.channel === 9 ? 'the whole piece' : source && source.comment || '';
      b.innerHTML = `<span class="number">${s.number}</span><span class="channel">${s.channel === 9 ? '' : 'ch' + s.channel}</span>` +
        `<span class="label"></span>`;
      b.querySelector('.label').textContent = label;
      b.title = s.file ? `song ${s.number}: song ${(s.number - 8) / 4} of the music file`
                       : `song ${s.number} on channel ${s.channel}` + (source && source.comment ? ': ' + source.comment : '');
      b.onclick = () => {
        if (source)
          openFile(source.file, source.line);
        play(s.number);
      };
      group.append(b);
    }
    box.append(group);
  }
}

// ---- channels and roll ----

const kEffects = ['vibrato', 'slide', 'table'];

function buildChannels() {
  const body = $('channels').querySelector('tbody');
  for (let c = 0; c < 10; ++c) {
    const tr = document.createElement('tr');
    tr.id = 'channel-' + c;
    tr.innerHTML = `<td class="swatch" style="background:${kChannelColours[c]}"></td><td>${c}</td>` +
      '<td class="instrument"></td><td class="note"></td><td class="volume"><div class="bar"></div></td>' +
      '<td class="key"></td><td class="effects"></td>';
    body.append(tr);
  }
}

function snapshotAt(sample) {
  if (!run || !run.snapshots.length)
    return null;
  let lo = 0, hi = run.snapshots.length - 1;
  if (run.snapshots[0].sample > sample)
    return null;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (run.snapshots[mid].sample <= sample)
      lo = mid;
    else
      hi = mid - 1;
  }
  return run.snapshots[lo];
}

function showChannels() {
  const snap = snapshotAt(played);
  $('channels').dataset.sample = snap ? snap.sample : -1;
  $('channels').dataset.steps = snap ? snap.state.steps : -1;
  for (let c = 0; c < 10; ++c) {
    const tr = $('channel-' + c);
    const ch = snap ? snap.state.channels[c] : null;
    const cell = (name) => tr.querySelector('.' + name);
    tr.classList.toggle('idle', !ch || !ch.stream_pos);
    tr.dataset.noteByte = ch ? ch.note_byte : '';
    tr.dataset.streamPos = ch ? ch.stream_pos : '';
    cell('instrument').textContent = ch && ch.instrument >= 0 ? `${ch.instrument} ${instruments[ch.instrument] || ''}`
      : c === 9 ? 'control' : '';
    cell('note').textContent = ch ? ch.note : '';
    cell('note').title = ch && c < 9 ? `F-number ${ch.fnum}, block ${ch.block}` : '';
    cell('volume').firstChild.style.width = ch ? (100 * ch.level / 63) + '%' : '0';
    cell('volume').title = ch ? `level ${ch.level}/63, velocity ${ch.velocity}` : '';
    cell('key').textContent = ch && ch.key ? 'on' : '';
    cell('key').classList.toggle('on', !!(ch && ch.key));
    const fx = ch ? kEffects.filter((e) => ch[e]) : [];
    if (ch && c === 0 && snap.state.pulse)
      fx.push('pulse');
    cell('effects').innerHTML = fx.map((e) => `<span class="fx" style="background:${kEffectColours[e]}">${e}</span>`).join(' ');
  }
}

function drawRoll() {
  const canvas = $('roll');
  const width = canvas.clientWidth, height = canvas.clientHeight;
  if (canvas.width !== width * devicePixelRatio || canvas.height !== height * devicePixelRatio) {
    canvas.width = width * devicePixelRatio;
    canvas.height = height * devicePixelRatio;
  }
  const g = canvas.getContext('2d');
  const c = kRollColours;
  g.setTransform(devicePixelRatio, 0, 0, devicePixelRatio, 0, 0);
  g.fillStyle = c.background;
  g.fillRect(0, 0, width, height);
  if (!run)
    return;
  const axis = 56, laneHeight = 13, lanesHeight = laneHeight * kDrumNames.length;
  const notes = run.roll.notes;
  let low = 127, high = 0;
  for (const n of notes) {
    low = Math.min(low, n.midi);
    high = Math.max(high, n.midi);
  }
  if (low > high)
    low = 48, high = 72;
  low -= 1, high += 1;
  const rollBottom = height - lanesHeight - 4;
  const rowHeight = rollBottom / (high - low + 1);
  const rowTop = (m) => (high - m) * rowHeight;
  // The time window: the play position a quarter of the way in.
  const span = kRollSeconds * kChipRate;
  const left = played - span / 4;
  const x = (s) => axis + (s - left) / span * (width - axis);
  g.textBaseline = 'alphabetic';
  g.textAlign = 'right';
  for (let m = low; m <= high; ++m) {
    const y = rowTop(m), isC = m % 12 === 0;
    if (isBlackKey(m)) {
      g.fillStyle = c.shade;
      g.fillRect(axis, y, width - axis, rowHeight);
    }
    if (isC) {
      g.fillStyle = c.gridStrong;
      g.fillRect(axis, y + rowHeight, width - axis, 1);
    }
    if (isC || (rowHeight >= 9 && !isBlackKey(m))) {
      g.font = isC ? 'bold 10px sans-serif' : '8px sans-serif';
      g.fillStyle = isC ? c.text : c.gridStrong;
      g.fillText(pitchName(m), axis - 6, y + rowHeight - 1);
    }
  }
  // Seconds of the grid.
  g.fillStyle = c.grid;
  for (let t = Math.ceil(left / kChipRate); t * kChipRate < left + span; ++t)
    g.fillRect(Math.round(x(t * kChipRate)), 0, 1, height);
  g.save();
  g.beginPath();
  g.rect(axis, 0, width - axis, rollBottom);
  g.clip();
  for (const n of notes) {
    const end = n.end === null ? run.rendered : n.end;
    if (end - n.start < 2 || end < left || n.start > left + span)
      continue;
    const y = rowTop(n.midi), x0 = x(n.start), w = Math.max(1, x(end) - x0);
    // Over the background, not the grid: a faint note is a lighter colour.
    g.globalAlpha = 1;
    g.fillStyle = c.background;
    g.fillRect(x0, y + 1, w, rowHeight - 2);
    g.globalAlpha = levelOpacity(n.level);
    g.fillStyle = kChannelColours[n.voice];
    g.fillRect(x0, y + 1, w, rowHeight - 2);
  }
  g.globalAlpha = 1;
  // Pitch lines, as steps: a pitch holds until the next write.
  g.lineWidth = 1.5;
  g.lineJoin = 'round';
  const pitchY = (p) => (high + 0.5 - p) * rowHeight;
  for (const line of run.roll.lines) {
    const pts = line.points;
    if (pts[pts.length - 1][0] < left || pts[0][0] > left + span)
      continue;
    g.strokeStyle = pitchLineColour(line.voice);
    g.beginPath();
    pts.forEach(([s, p], i) => {
      if (i === 0)
        g.moveTo(x(s), pitchY(p));
      else {
        g.lineTo(x(s), pitchY(pts[i - 1][1]));
        g.lineTo(x(s), pitchY(p));
      }
    });
    g.stroke();
  }
  g.restore();
  // The rhythm section's lanes, bass drum lowest.
  const laneTop = (lane) => height - (lane + 1) * laneHeight;
  g.fillStyle = c.gridStrong;
  g.fillRect(axis, height - lanesHeight - 1, width - axis, 1);
  for (let lane = 0; lane < kDrumNames.length; ++lane) {
    const y = laneTop(lane);
    if (lane % 2 === 0) {
      g.fillStyle = c.shade;
      g.fillRect(axis, y, width - axis, laneHeight);
    }
    g.font = '9px sans-serif';
    g.fillStyle = c.text;
    g.fillText(kDrumNames[lane], axis - 6, y + laneHeight - 3);
  }
  for (const h of run.roll.hits) {
    if (h.sample < left || h.sample > left + span)
      continue;
    kDrumBits.forEach((bit, lane) => {
      if (h.drums & bit) {
        g.fillStyle = kDrumColours[lane];
        g.fillRect(x(h.sample) - 2, laneTop(lane) + 2, 4, laneHeight - 4);
      }
    });
  }
  // The loop point, over the notes and lanes.
  if (run.loop !== null && run.loop !== undefined && run.loop >= left && run.loop <= left + span) {
    g.fillStyle = c.loop;
    g.fillRect(Math.round(x(run.loop)) - 1, 0, 2, height);
  }
  g.fillStyle = c.gridStrong;
  g.fillRect(axis, 0, 1, height);
  // The play position.
  g.fillStyle = c.text;
  g.fillRect(Math.round(x(played)), 0, 1, height);
}

function showStatus() {
  const pos = $('position');
  pos.max = lengthSeconds * kChipRate;
  if (document.activeElement !== pos)
    pos.value = played;
  $('time').textContent = `${(played / kChipRate).toFixed(1)} s / ${lengthSeconds} s`;
  let text = '';
  if (run) {
    text = `song ${run.song}: ${(run.rendered / kChipRate).toFixed(1)} s rendered`;
    if (run.done && run.error && run.error !== 'stopped')
      text += ' — ' + run.error;
    else if (run.done && run.elapsed)
      text += `, ${(run.rendered / kChipRate / (run.elapsed / 1000)).toFixed(0)}× real time`;
    if (run.done && run.loop)
      text += `; starts over at ${(run.loop / kChipRate).toFixed(2)} s`;
    if (run.done && !run.error && !run.roll.notes.length && !run.roll.hits.length)
      text += ' — it plays no notes' + (music && run.song >= 8 ? ' (is the music file one the driver converts?)' : '');
    if (underruns)
      text += `, ${underruns} underruns`;
  }
  $('status').textContent = notice || text;
}

function draw() {
  showChannels();
  drawRoll();
  showStatus();
}

function frame() {
  draw();
  requestAnimationFrame(frame);
}

// ---- the editor ----

const setErrors = StateEffect.define();

class ErrorWidget extends WidgetType {
  constructor(error) {
    super();
    this.error = error;
  }
  eq(other) { return other.error.message === this.error.message && other.error.column === this.error.column; }
  toDOM() {
    const div = document.createElement('div');
    div.className = 'sds-error';
    div.dataset.line = this.error.line;
    div.dataset.column = this.error.column;
    const caret = document.createElement('span');
    caret.className = 'caret';
    caret.textContent = ' '.repeat(Math.max(0, this.error.column - 1)) + '^ ';
    div.append(caret, `${this.error.line}:${this.error.column}: ${this.error.message}`);
    return div;
  }
}

const errorField = StateField.define({
  create: () => Decoration.none,
  update(value, tr) {
    value = value.map(tr.changes);
    for (const e of tr.effects) {
      if (!e.is(setErrors))
        continue;
      const marks = [];
      for (const err of e.value) {
        if (err.line < 1 || err.line > tr.state.doc.lines)
          continue;
        const line = tr.state.doc.line(err.line);
        const at = Math.min(line.to, line.from + Math.max(0, err.column - 1));
        if (at < line.to)
          marks.push(Decoration.mark({ class: 'sds-error-mark' }).range(at, at + 1));
        marks.push(Decoration.widget({ widget: new ErrorWidget(err), block: true, side: 1 }).range(line.to));
      }
      value = Decoration.set(marks, true);
    }
    return value;
  },
  provide: (f) => EditorView.decorations.from(f),
});

let editor = null;
let editorFile = 'piece1.sds';
let assembleTimer = null;

function openFile(name, line) {
  if (pending) {
    // The edit of the file being left is kept and heard first.
    clearTimeout(assembleTimer);
    pending = false;
    files[editorFile] = editor.state.doc.toString();
    keepEdit(editorFile);
    assembleAndPlay();
  }
  editorFile = name;
  editor.setState(makeState(files[name]));
  if (line) {
    const at = editor.state.doc.line(Math.min(line, editor.state.doc.lines)).from;
    editor.dispatch({ selection: { anchor: at }, effects: EditorView.scrollIntoView(at, { y: 'start', yMargin: 40 }) });
  }
  for (const b of document.querySelectorAll('#files button'))
    b.classList.toggle('current', b.dataset.file === name);
  showErrors(lastErrors);
}

let lastErrors = [];
let assembleMs = 0;

function showErrors(all) {
  // A mistake in a pattern is reported at every place that plays it.
  const seen = new Set();
  const errors = all.filter((e) => {
    const key = `${e.file}:${e.line}:${e.column}:${e.message}`;
    return !seen.has(key) && seen.add(key);
  });
  lastErrors = errors;
  const here = errors.filter((e) => e.file.endsWith('/' + editorFile) || e.file === editorFile);
  editor.dispatch({ effects: setErrors.of(here) });
  const list = $('errors');
  list.textContent = '';
  for (const e of errors) {
    const div = document.createElement('div');
    div.textContent = `${e.file.replace('/bank/', '')}:${e.line}:${e.column}: ${e.message}`;
    list.append(div);
  }
  list.classList.toggle('ok', !errors.length);
  if (!errors.length)
    list.textContent = !edited ? 'the built-in bank'
      : assembleMs ? `assembled in ${assembleMs.toFixed(0)} ms: playing the edited bank` : 'the edited bank, as this browser kept it';
}

// Edits stay in the browser's storage until the file is reverted.
const kStored = 'sounddrv-studio:';
const originals = {};        // name -> the bank's own text

function keepEdit(name) {
  if (files[name] === originals[name])
    localStorage.removeItem(kStored + name);
  else
    localStorage.setItem(kStored + name, files[name]);
  edited = Object.keys(files).some((n) => files[n] !== originals[n]);
  for (const b of document.querySelectorAll('#files button[data-file]'))
    b.classList.toggle('edited', files[b.dataset.file] !== originals[b.dataset.file]);
}

let pending = false;          // an edit waits for typing to pause

function assembleAndPlay() {
  const began = performance.now();
  const errors = assemble();
  assembleMs = performance.now() - began;
  showErrors(errors);
  if (!errors.length) {
    sources = songSources();
    instruments = instrumentNames();
    showSongs();
    play(currentSong);
  }
}

function changed() {
  clearTimeout(assembleTimer);
  pending = true;
  assembleTimer = setTimeout(() => {
    pending = false;
    files[editorFile] = editor.state.doc.toString();
    keepEdit(editorFile);
    assembleAndPlay();
  }, 250);
}

function makeState(text) {
  return EditorState.create({ doc: text, extensions: editorExtensions });
}

const editorExtensions = [
  basicSetup,
  errorField,
  EditorView.updateListener.of((u) => {
    if (u.docChanged)
      changed();
  }),
  EditorView.theme({ '&': { height: '100%' }, '.cm-scroller': { fontFamily: 'monospace', fontSize: '12px' } }),
];

// ---- files: drop and download ----

function download(name, bytes, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.click();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

function wavOf(samples) {
  const header = new DataView(new ArrayBuffer(44));
  const text = (at, s) => [...s].forEach((ch, i) => header.setUint8(at + i, ch.charCodeAt(0)));
  text(0, 'RIFF');
  header.setUint32(4, 36 + samples.length * 2, true);
  text(8, 'WAVEfmt ');
  header.setUint32(16, 16, true);
  header.setUint16(20, 1, true);
  header.setUint16(22, 1, true);
  header.setUint32(24, kChipRate, true);
  header.setUint32(28, kChipRate * 2, true);
  header.setUint16(32, 2, true);
  header.setUint16(34, 16, true);
  text(36, 'data');
  header.setUint32(40, samples.length * 2, true);
  return new Blob([header.buffer, samples.buffer]);
}

// A DOS 8.3 name for a dropped file.
function dosName(name) {
  const dot = name.lastIndexOf('.');
  const clean = (s, n) => s.toUpperCase().replace(/[^A-Z0-9_]/g, '').slice(0, n);
  return (clean(dot > 0 ? name.slice(0, dot) : name, 8) || 'MUSIC') + '.' + (clean(dot > 0 ? name.slice(dot + 1) : '', 3) || 'MUS');
}

async function dropped(file) {
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (bytes.length >= 4 && String.fromCharCode(...bytes.subarray(0, 4)) === 'MThd') {
    notice = `${file.name} is a MIDI file: this page does not import MIDI files yet`;
    return;
  }
  music = { name: dosName(file.name), bytes };
  showSongs();
  await play(8);
}

// ---- start ----

async function main() {
  assembler = await createEngine({ studio: { samples() {}, register() {}, channels() {} } });
  assembler.FS.mkdir('/studio');
  for (const name of assembler.FS.readdir('/bank').filter((n) => n.endsWith('.sds')).sort()) {
    originals[name] = assembler.FS.readFile('/bank/' + name, { encoding: 'utf8' });
    files[name] = localStorage.getItem(kStored + name) ?? originals[name];
  }
  edited = Object.keys(files).some((n) => files[n] !== originals[n]);
  const startErrors = assemble();
  sources = songSources();
  instruments = instrumentNames();
  showSongs();
  buildChannels();

  const fileBar = $('files');
  for (const name of Object.keys(files)) {
    const b = document.createElement('button');
    b.dataset.file = name;
    b.textContent = name;
    b.onclick = () => openFile(name);
    fileBar.append(b);
  }
  const revert = document.createElement('button');
  revert.id = 'revert';
  revert.textContent = 'revert file';
  revert.title = "back to the bank's own text of this file";
  revert.onclick = () => {
    files[editorFile] = originals[editorFile];
    keepEdit(editorFile);
    const line = editor.state.doc.lineAt(editor.state.selection.main.head).number;
    openFile(editorFile, line);
    assembleAndPlay();
  };
  fileBar.append(revert);
  editor = new EditorView({ doc: files[editorFile], extensions: editorExtensions, parent: $('editor') });
  keepEdit(editorFile);
  openFile(editorFile);
  showErrors(startErrors);

  $('play').onclick = () => resume();
  document.addEventListener('keydown', (e) => {
    if (e.key !== ' ' || e.target.closest('.cm-editor') || e.target.tagName === 'INPUT' || e.target.tagName === 'SELECT')
      return;
    e.preventDefault();
    if (run && run.playing)
      stop();
    else
      resume();
  });
  $('stop').onclick = () => stop();
  $('length').onchange = (e) => { lengthSeconds = Number(e.target.value); showStatus(); };
  $('position').oninput = (e) => seek(Number(e.target.value));
  $('wav').onclick = () => run && download(`song${run.song}.wav`, wavOf(samplesOf(run, 'shaped', 0, run.rendered)), 'audio/wav');
  $('vgm').onclick = () => run && run.vgm && download(`song${run.song}.vgm`, run.vgm, 'application/octet-stream');
  $('dro').onclick = () => run && run.dro && download(`song${run.song}.dro`, run.dro, 'application/octet-stream');
  $('sds').onclick = () => download(editorFile, files[editorFile], 'text/plain');
  document.body.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dragging'); });
  document.body.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.body.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    if (e.dataTransfer.files.length)
      dropped(e.dataTransfer.files[0]);
  });
  $('open').onchange = (e) => e.target.files.length && dropped(e.target.files[0]);
  requestAnimationFrame(frame);
  document.body.dataset.ready = '1';
}

// What the browser tests use: a render without the player, and the page's state.
window.studio = {
  get run() { return run; },
  get played() { return played; },
  get underruns() { return underruns; },
  get editor() { return editor; },
  // True once the editor's text has been assembled and its result shown.
  get settled() { return !pending && files[editorFile] === editor.state.doc.toString(); },
  play, stop, seek, dropped, openFile,
  renderOnly(song, seconds) {
    return new Promise((resolve) => render(song, seconds, resolve));
  },
  samplesOf,
  wavOf,
};

main();
