// How the piano roll draws the music, by the rules of `sdtool roll`: one
// colour per channel, note names on the pitch axis (every C, the other
// white keys while there is room), black keys shaded, a note's opacity by
// its level over the background, and a lane per drum of the rhythm
// section below the notes, bass drum lowest.
export const kChipRate = 49716;

// The colours, the drum lanes and the opacity rule are the host's own,
// written by the build from tools/roll (roll_rules.h).
import rules from 'roll-rules.json';

const rgb = ([r, g, b]) => `rgb(${Math.round(r * 255)}, ${Math.round(g * 255)}, ${Math.round(b * 255)})`;

// Channels 0..8 (the voices) and 9 (the control channel).
export const kChannelColours = rules.channels.map(rgb);
// The pitch line of a slide or vibrato: the channel's colour, darker.
const kPitchLineColours = rules.pitchLines.map(rgb);
export function pitchLineColour(channel) { return kPitchLineColours[channel]; }
// Lane i (the lowest first) shows register 0xBD's bit kDrumBits[i].
export const kDrumBits = rules.drums.map((d) => d.bit);
export const kDrumNames = rules.drums.map((d) => d.name);
export const kDrumColours = rules.drums.map((d) => rgb(d.colour));
export const kEffectColours = Object.fromEntries(Object.entries(rules.effects).map(([k, c]) => [k, rgb(c)]));
export const kRollColours = Object.fromEntries(Object.entries(rules.chrome).map(([k, c]) => [k, rgb(c)]));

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
export function levelOpacity(level) {
  const { silent, full } = rules.opacity;
  return silent + (full - silent) * Math.max(0, Math.min(63, level)) / 63;
}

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
