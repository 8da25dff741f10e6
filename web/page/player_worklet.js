// The player: plays the samples the page feeds it, at the chip's rate (the
// context runs at 49,716 Hz and the browser resamples to the device). It
// reports how far it has played, and every quantum it had to fill with
// silence while samples were still to come (an underrun).
class ChipPlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.offset = 0;
    this.played = 0;
    this.underruns = 0;
    this.ended = false;
    this.started = false;
    this.sinceReport = 0;
    this.port.onmessage = (e) => {
      const m = e.data;
      if (m.type === 'reset') {
        this.queue = [];
        this.offset = 0;
        this.played = m.position;
        this.ended = false;
        this.started = false;
      } else if (m.type === 'chunk') {
        this.queue.push(m.samples);
        this.started = true;
      } else if (m.type === 'end') {
        this.ended = true;
      }
    };
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.queue.length) {
      const chunk = this.queue[0];
      const n = Math.min(out.length - i, chunk.length - this.offset);
      out.set(chunk.subarray(this.offset, this.offset + n), i);
      i += n;
      this.offset += n;
      if (this.offset === chunk.length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    const had = i;
    out.fill(0, i);
    for (let c = 1; c < outputs[0].length; ++c)
      outputs[0][c].set(out);
    this.played += had;
    if (had < out.length && this.started && !this.ended)
      ++this.underruns;
    this.sinceReport += out.length;
    if (this.sinceReport >= 1024) {
      this.sinceReport = 0;
      this.port.postMessage({ played: this.played, underruns: this.underruns });
    }
    return true;
  }
}

registerProcessor('chip-player', ChipPlayer);
