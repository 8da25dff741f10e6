// A dropped MIDI file parsed by midi-file into what the engine's import
// takes (midi::MidiFile): every event with its track, its time in pulses
// and its bytes as the file has them (status first, meta events as FF type
// length data), in time order, then track order. The engine applies the
// tempo map, imports and assembles (tools/midi), as sdtool does.
import { parseMidi } from 'midi-file';

const kMetaTypes = {
  sequenceNumber: 0x00, text: 0x01, copyrightNotice: 0x02, trackName: 0x03, instrumentName: 0x04, lyrics: 0x05,
  marker: 0x06, cuePoint: 0x07, channelPrefix: 0x20, portPrefix: 0x21, endOfTrack: 0x2f, setTempo: 0x51,
  smpteOffset: 0x54, timeSignature: 0x58, keySignature: 0x59, sequencerSpecific: 0x7f,
};

function variableLength(n) {
  const bytes = [n & 0x7f];
  for (n >>>= 7; n; n >>>= 7)
    bytes.unshift((n & 0x7f) | 0x80);
  return bytes;
}

const textBytes = (text) => [...text].map((c) => c.charCodeAt(0) & 0xff);

// The data of the meta events the import or the tempo map reads; the others
// keep their type and no data.
function metaData(e) {
  switch (e.type) {
  case 'setTempo':
    return [(e.microsecondsPerBeat >> 16) & 0xff, (e.microsecondsPerBeat >> 8) & 0xff, e.microsecondsPerBeat & 0xff];
  case 'timeSignature':
    return [e.numerator, Math.log2(e.denominator), e.metronome, e.thirtyseconds];
  case 'portPrefix':
    return [e.port];
  case 'text': case 'marker':
    return textBytes(e.text);
  case 'unknownMeta': case 'sequencerSpecific':
    return [...e.data];
  default:
    return [];
  }
}

function bytesOf(e) {
  if (e.meta) {
    const data = metaData(e);
    return [0xff, e.type === 'unknownMeta' ? e.metatypeByte : kMetaTypes[e.type], ...variableLength(data.length), ...data];
  }
  const ch = e.channel;
  switch (e.type) {
  case 'noteOff': return e.byte9 ? [0x90 | ch, e.noteNumber, 0] : [0x80 | ch, e.noteNumber, e.velocity];
  case 'noteOn': return [0x90 | ch, e.noteNumber, e.velocity];
  case 'noteAftertouch': return [0xa0 | ch, e.noteNumber, e.amount];
  case 'controller': return [0xb0 | ch, e.controllerType, e.value];
  case 'programChange': return [0xc0 | ch, e.programNumber];
  case 'channelAftertouch': return [0xd0 | ch, e.amount];
  case 'pitchBend': return [0xe0 | ch, (e.value + 0x2000) & 0x7f, (e.value + 0x2000) >> 7];
  case 'sysEx': return [0xf0, ...e.data];
  case 'endSysEx': return [0xf7, ...e.data];
  default: return [];
  }
}

// midi-file reads a chunk cut short as far as it goes: a file whose chunks
// run past its end is refused before.
function checkChunks(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  for (let at = 0; at < bytes.length;) {
    if (at + 8 > bytes.length || at + 8 + view.getUint32(at + 4) > bytes.length)
      throw new Error('not a usable MIDI file: a chunk runs past the end of the file (is it cut short?)');
    at += 8 + view.getUint32(at + 4);
  }
}

// The file's events as JSON text for the engine; throws with a message for
// a file midi-file cannot read.
export function midiEventsOf(bytes) {
  checkChunks(bytes);
  let parsed;
  try {
    parsed = parseMidi(bytes);
  } catch (e) {
    throw new Error('not a usable MIDI file: ' + (e.message || e));
  }
  const events = [];
  parsed.tracks.forEach((track, number) => {
    let pulses = 0;
    for (const e of track) {
      pulses += e.deltaTime;
      const b = bytesOf(e);
      if (!b.every((v) => Number.isInteger(v) && v >= 0 && v <= 255))
        throw new Error(`not a usable MIDI file: track ${number + 1} ends inside an event`);
      if (b.length)
        events.push([number, pulses, b]);
    }
  });
  // Stable: in one track, the file's own order.
  events.sort((a, b) => a[1] - b[1] || a[0] - b[0]);
  return JSON.stringify({ format: parsed.header.format, ppqn: parsed.header.ticksPerBeat || 0,
                          tracks: parsed.tracks.length, events });
}
