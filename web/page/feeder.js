// The feeder: renders one run in a fresh engine instance (the driver's
// statics at their load values) and posts what the engine makes as it
// makes it: the chip's samples (exact sum and DAC output), the register
// writes and the Channel snapshots, in batches of about a tenth of a second.
importScripts('engine.js');

const kBatch = 4972;

onmessage = async (event) => {
  const job = event.data;
  let raw = [], shaped = [], registers = [], snapshots = [], pending = 0, made = 0;
  const flush = () => {
    if (!pending)
      return;
    const r = new Int16Array(pending), s = new Int16Array(pending);
    let at = 0;
    for (let i = 0; i < raw.length; ++i) {
      r.set(raw[i], at);
      s.set(shaped[i], at);
      at += raw[i].length;
    }
    postMessage({ type: 'samples', start: made - pending, raw: r, shaped: s, registers, snapshots },
                [r.buffer, s.buffer]);
    raw = []; shaped = []; registers = []; snapshots = []; pending = 0;
  };
  const engine = await createEngine({
    studio: {
      samples(r, s) {
        raw.push(r.slice());
        shaped.push(s.slice());
        pending += r.length;
        made += r.length;
        if (pending >= kBatch)
          flush();
      },
      register(sample, reg, value) { registers.push(sample, reg, value); },
      channels(sample, json) { snapshots.push({ sample, state: JSON.parse(json) }); },
    },
  });
  engine.FS.mkdir('/studio');
  let bank = '', music = '';
  if (job.bank) {
    bank = '/studio/BANK.IMG';
    engine.FS.writeFile(bank, job.bank);
  }
  if (job.music) {
    music = '/studio/' + job.musicName;
    engine.FS.writeFile(music, job.music);
  }
  const began = performance.now();
  const error = engine.ccall('studio_render', 'string', ['number', 'number', 'string', 'string'],
                             [job.song, job.seconds, bank, music]);
  const elapsed = performance.now() - began;
  flush();
  const capture = (kind) => {
    const at = engine.ccall('studio_capture_file', 'number', ['number'], [kind]);
    const size = engine.ccall('studio_capture_size', 'number', [], []);
    return engine.HEAPU8.slice(at, at + size);
  };
  const loop = error ? -1 : engine.ccall('studio_loop_point', 'number', [], []);
  postMessage({ type: 'done', error, elapsed, samples: made, loop, vgm: error ? null : capture(0),
                dro: error ? null : capture(1) });
};
