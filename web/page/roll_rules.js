// How the piano roll draws the music: one colour per channel, note names
// on the pitch axis, a note's opacity by its level, and a lane per drum
// of the rhythm section below the notes.
export const kChipRate = 49716;

// Channels 0..8 (the voices) and 9 (the control channel, drawn nowhere).
export const kChannelColours = ['#e6194b', '#3cb44b', '#ffe119', '#4363d8', '#f58231',
                                '#911eb4', '#42d4f4', '#f032e6', '#bfef45', '#a9a9a9'];
// Register 0xBD's key bits, lowest first, and their lanes' colour.
export const kDrums = ['hi-hat', 'cymbal', 'tom', 'snare', 'bass drum'];
export const kDrumColour = '#dcbeff';

const kNames = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'];

// The frequency of a block and F-number pair, and its nearest MIDI pitch.
export function frequency(block, fnum) { return fnum * kChipRate / 2 ** (20 - block); }
export function nearestPitch(hz) { return Math.round(69 + 12 * Math.log2(hz / 440)); }
export function pitchName(midi) { return kNames[midi % 12] + (Math.floor(midi / 12) - 1); }

// The opacity of a note whose carrier attenuation leaves `level` of 63.
export function levelOpacity(level) { return 0.25 + 0.75 * Math.max(0, Math.min(63, level)) / 63; }

// Notes and drum hits from a stream of register writes: [sample, register,
// value] triples in order. A note lasts from its key on to its key off or
// to a retune to another pitch.
export class RollReader {
  constructor() {
    this.notes = [];   // {voice, start, end, midi, level}; end null while sounding
    this.hits = [];    // {sample, drums}
    this.fnum = new Array(9).fill(0);
    this.block = new Array(9).fill(0);
    this.key = new Array(9).fill(false);
    this.level = new Array(9).fill(63);
    this.sounding = new Array(9).fill(null);
    this.rhythm = 0;
  }

  end(voice, sample) {
    const n = this.sounding[voice];
    if (n) {
      n.end = sample;
      this.sounding[voice] = null;
    }
  }

  start(voice, sample) {
    const hz = frequency(this.block[voice], this.fnum[voice]);
    if (hz <= 0)
      return;
    const n = { voice, start: sample, end: null, midi: nearestPitch(hz), level: this.level[voice] };
    this.notes.push(n);
    this.sounding[voice] = n;
  }

  write(sample, reg, value) {
    if (reg >= 0xA0 && reg <= 0xA8) {
      const v = reg - 0xA0;
      this.fnum[v] = (this.fnum[v] & 0x300) | value;
      this.retune(v, sample);
    } else if (reg >= 0xB0 && reg <= 0xB8) {
      const v = reg - 0xB0;
      this.fnum[v] = (this.fnum[v] & 0xFF) | ((value & 3) << 8);
      this.block[v] = (value >> 2) & 7;
      const key = (value & 0x20) !== 0;
      if (key && !this.key[v])
        this.start(v, sample);
      else if (!key && this.key[v])
        this.end(v, sample);
      else
        this.retune(v, sample);
      this.key[v] = key;
    } else if (reg >= 0x40 && reg <= 0x55) {
      const offset = reg - 0x40, group = Math.floor(offset / 8), slot = offset % 8;
      if (slot >= 3 && slot <= 5)
        this.level[group * 3 + slot - 3] = 63 - (value & 0x3F);
    } else if (reg === 0xBD) {
      const rising = value & 0x1F & ~this.rhythm;
      if ((value & 0x20) && rising)
        this.hits.push({ sample, drums: rising });
      this.rhythm = (value & 0x20) ? value & 0x1F : 0;
    }
  }

  retune(voice, sample) {
    const n = this.sounding[voice];
    if (!n)
      return;
    const midi = nearestPitch(frequency(this.block[voice], this.fnum[voice]));
    if (midi !== n.midi) {
      this.end(voice, sample);
      this.start(voice, sample);
    }
  }
}
