// How the piano roll draws the music, by the rules of `sdtool roll`: one
// colour per channel, note names on the pitch axis (every C, the other
// white keys while there is room), black keys shaded, a note's opacity by
// its level over the background, and a lane per drum of the rhythm
// section below the notes, bass drum lowest.
export const kChipRate = 49716;

const rgb = (r, g, b) => `rgb(${Math.round(r * 255)}, ${Math.round(g * 255)}, ${Math.round(b * 255)})`;

// Channels 0..8 (the voices) and 9 (the control channel).
export const kChannelColours = [
  rgb(0.84, 0.15, 0.16), rgb(0.12, 0.47, 0.71), rgb(0.17, 0.63, 0.17), rgb(1.00, 0.50, 0.05), rgb(0.58, 0.40, 0.74),
  rgb(0.55, 0.34, 0.29), rgb(0.89, 0.47, 0.76), rgb(0.09, 0.75, 0.81), rgb(0.74, 0.74, 0.13), rgb(0.30, 0.30, 0.30)];
// Lane i shows register 0xBD's bit kDrumBits[i].
export const kDrumBits = [0x10, 0x08, 0x04, 0x02, 0x01];
export const kDrumNames = ['bass drum', 'snare', 'tom', 'cymbal', 'hi-hat'];
export const kDrumColours = [rgb(0.20, 0.20, 0.20), rgb(0.45, 0.25, 0.10), rgb(0.35, 0.35, 0.55),
                             rgb(0.70, 0.55, 0.00), rgb(0.40, 0.55, 0.40)];
export const kEffectColours = { vibrato: rgb(0.45, 0.10, 0.60), slide: rgb(0.95, 0.45, 0.00),
                                table: rgb(0.00, 0.55, 0.55), pulse: rgb(0.10, 0.10, 0.10) };
export const kRollColours = { background: rgb(1, 1, 1), shade: rgb(0.96, 0.96, 0.96), grid: rgb(0.88, 0.88, 0.88),
                              gridStrong: rgb(0.70, 0.70, 0.70), text: rgb(0.15, 0.15, 0.15),
                              loop: rgb(0.85, 0.00, 0.00) };

// The pitch line of a slide or vibrato: the channel's colour, darker.
export function pitchLineColour(channel) {
  const [r, g, b] = kChannelColours[channel].match(/\d+/g).map(Number);
  return `rgb(${Math.round(r * 0.55)}, ${Math.round(g * 0.55)}, ${Math.round(b * 0.55)})`;
}

// The shortest pitch a pitch line shows: 2 ms.
export const kShortestPitch = Math.round(0.002 * kChipRate);

export function isBlackKey(midi) { return [1, 3, 6, 8, 10].includes(midi % 12); }

const kNames = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'];

// The frequency of a block and F-number pair, and its nearest MIDI pitch.
export function frequency(block, fnum) { return fnum * kChipRate / 2 ** (20 - block); }
export function exactPitch(hz) { return 69 + 12 * Math.log2(hz / 440); }
export function nearestPitch(hz) { return Math.round(exactPitch(hz)); }
export function pitchName(midi) { return kNames[midi % 12] + (Math.floor(midi / 12) - 1); }

// The opacity of a note whose carrier attenuation leaves `level` of 63.
export function levelOpacity(level) { return 0.15 + 0.85 * Math.max(0, Math.min(63, level)) / 63; }

// Notes, pitch lines and drum hits from a stream of register writes:
// [sample, register, value] triples in order. A note lasts from its key on
// to its key off or to a retune to another semitone; a key-on whose pitch
// moves (a slide, vibrato, a bend) also has a pitch line, the exact pitch
// at each write.
export class RollReader {
  constructor() {
    this.notes = [];   // {voice, start, end, midi, level}; end null while sounding
    this.hits = [];    // {sample, drums}
    this.lines = [];   // {voice, points: [[sample, pitch]]}, pitches in fractional MIDI numbers
    this.line = new Array(9).fill(null);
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
      if (key && !this.key[v]) {
        this.start(v, sample);
        this.line[v] = { voice: v, points: [] };
        this.point(v, sample);
      } else if (!key && this.key[v]) {
        this.end(v, sample);
        this.endLine(v);
      } else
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

  point(voice, sample) {
    const line = this.line[voice];
    const hz = frequency(this.block[voice], this.fnum[voice]);
    if (!line || hz <= 0)
      return;
    const last = line.points[line.points.length - 1];
    // A pitch held under kShortestPitch (the F-number written before the
    // block) is no point: the one written after it takes its place.
    if (last && sample - last[0] < kShortestPitch)
      last[1] = exactPitch(hz);
    else
      line.points.push([sample, exactPitch(hz)]);
    if (line.points.length === 2 && !this.lines.includes(line))
      this.lines.push(line);
  }

  endLine(voice) { this.line[voice] = null; }

  retune(voice, sample) {
    this.point(voice, sample);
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
