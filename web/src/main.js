// Quorvel's page: the editor (CodeMirror 6) over the core as WebAssembly.
// Assemble and Convert run in a worker (src/worker.js) on the editor's text
// and give the window's messages and the native build's output bytes; the
// live check runs there too, a pause after typing. Lines are coloured on
// this thread by the core's own scanner.
import { EditorState, StateField, StateEffect, RangeSet, RangeSetBuilder, ChangeSet } from '@codemirror/state';
import {
  EditorView, ViewPlugin, Decoration, keymap, lineNumbers, gutter, GutterMarker,
  highlightActiveLine, highlightActiveLineGutter, drawSelection, highlightSpecialChars,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { searchKeymap, highlightSelectionMatches } from '@codemirror/search';
import QuorvelWeb from 'quorvel-core';
import workerSource from 'quorvel-worker-source';

// Runs once the core is loaded (a classic script: module scripts are not
// run from a folder).
async function main() {
// The window's pause after the last edit before the live check.
const kPauseMilliseconds = 500;
// A check that has run this long is given up when newer text waits: its
// worker is ended and a new one started.
const kLongestCheck = 3000;
const kFailures = {
  assemble: ['Unexpected error reading input file', 'Unexpected error writing output file'],
  convert: ['Unable to open file for reading', 'Unable to open file for writing'],
};
const kOutputs = ['obj', 'bin', 'hex', 'sym', 'lst'];

const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();

// The document's name. Its text holds each byte of the file that is not
// part of valid UTF-8 as one character of its own, U+DC00 plus the byte (as
// the window does: no valid text holds those), shown as the byte's value
// and given back as that byte, so that Assemble gets the file's very bytes.
let documentName = 'untitled.asm';
const kEscapeBase = 0xdc00;

// The length of the valid UTF-8 sequence at bytes[i], or 0.
function sequenceLength(bytes, i) {
  const c = bytes[i];
  if (c < 0x80) return 1;
  const n = c < 0xc2 ? 0 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : c < 0xf5 ? 4 : 0;
  if (n === 0 || bytes.length - i < n) return 0;
  for (let k = 1; k < n; ++k) if ((bytes[i + k] & 0xc0) !== 0x80) return 0;
  const d = bytes[i + 1];
  if ((c === 0xe0 && d < 0xa0) || (c === 0xed && d >= 0xa0) || (c === 0xf0 && d < 0x90) || (c === 0xf4 && d >= 0x90))
    return 0;
  return n;
}

function bytesText(bytes) {
  const decoder = new TextDecoder('utf-8');
  let text = '';
  let runStart = 0;
  for (let i = 0; i < bytes.length;) {
    const n = sequenceLength(bytes, i);
    if (n) {
      i += n;
      continue;
    }
    text += decoder.decode(bytes.subarray(runStart, i)) + String.fromCharCode(kEscapeBase + bytes[i]);
    runStart = ++i;
  }
  return text + decoder.decode(bytes.subarray(runStart));
}

function textBytes(text) {
  if (!/[\udc80-\udcff]/.test(text)) return encoder.encode(text);
  const parts = [];
  let runStart = 0;
  for (let i = 0; i < text.length; ++i) {
    const code = text.charCodeAt(i);
    if (code >= 0xd800 && code <= 0xdbff && i + 1 < text.length) {
      const next = text.charCodeAt(i + 1);
      if (next >= 0xdc00 && next <= 0xdfff) {
        ++i;
        continue;
      }
    }
    if (code < kEscapeBase + 0x80 || code > kEscapeBase + 0xff) continue;
    parts.push(encoder.encode(text.slice(runStart, i)), Uint8Array.of(code - kEscapeBase));
    runStart = i + 1;
  }
  parts.push(encoder.encode(text.slice(runStart)));
  const out = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
  let at = 0;
  for (const part of parts) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

// A stray byte as the window draws it: its value, light on dark.
function byteElement(byte) {
  const element = document.createElement('span');
  element.className = 'stray-byte';
  element.textContent = `x${byte.toString(16).toUpperCase().padStart(2, '0')}`;
  return element;
}

// A message's text as nodes: its UTF-8 as text, each stray byte boxed.
function messageNodes(message) {
  if (!message.bytes) return [document.createTextNode(message.text)];
  const bytes = Uint8Array.from(message.bytes);
  const text = bytesText(bytes);
  const nodes = [];
  let runStart = 0;
  for (let i = 0; i <= text.length; ++i) {
    const code = i < text.length ? text.charCodeAt(i) : -1;
    if (code !== -1 && (code < kEscapeBase + 0x80 || code > kEscapeBase + 0xff)) continue;
    if (i > runStart) nodes.push(document.createTextNode(text.slice(runStart, i)));
    if (code !== -1) nodes.push(byteElement(code - kEscapeBase));
    runStart = i + 1;
  }
  return nodes;
}

function baseOfName(name) {
  const lower = name.toLowerCase();
  return lower.endsWith('.bin') ? 2 : lower.endsWith('.hex') ? 16 : 0;
}

// ---- The worker -------------------------------------------------------

const workerUrl = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
let worker = null;
let nextId = 1;
const waiting = new Map();
let running = null; // { started, op } of the request the worker is busy with

function startWorker() {
  worker = new Worker(workerUrl);
  worker.onmessage = (event) => {
    const request = waiting.get(event.data.id);
    waiting.delete(event.data.id);
    running = null;
    if (request) request.resolve(event.data.result);
    sendNext();
  };
}
const queue = [];
function sendNext() {
  if (running || !queue.length) return;
  const request = queue.shift();
  running = { started: performance.now(), op: request.message.op };
  waiting.set(request.message.id, request);
  worker.postMessage(request.message);
}
function ask(message) {
  return new Promise((resolve) => {
    message.id = nextId++;
    queue.push({ message, resolve });
    sendNext();
  });
}
// Ends a check that has run too long, so that newer text is checked.
function restartWorkerIfStuck() {
  if (!running || running.op !== 'check' || performance.now() - running.started < kLongestCheck) return;
  worker.terminate();
  for (const request of waiting.values()) request.resolve(null);
  waiting.clear();
  running = null;
  startWorker();
  sendNext();
}
startWorker();

// ---- Colouring by the scanner ---------------------------------------

const core = await QuorvelWeb();
const tokenClasses = (() => {
  const pointer = core._QuorvelTokenClasses();
  const names = JSON.parse(core.UTF8ToString(pointer));
  core._QuorvelFree(pointer);
  return names.map((name) => Decoration.mark({ class: `tok-${name}` }));
})();
const kLongestColouredLine = 4096;
let scanBuffer = 0;
let scanBufferSize = 0;
const countPointer = core._malloc(4);

function scanLine(text, from, builder) {
  if (text.length === 0 || text.length > kLongestColouredLine) return;
  const ascii = !/[^\x00-\x7f]/.test(text);
  const bytes = ascii ? null : textBytes(text);
  const length = ascii ? text.length : bytes.length;
  if (length > scanBufferSize) {
    if (scanBuffer) core._free(scanBuffer);
    scanBufferSize = Math.max(length, 256);
    scanBuffer = core._malloc(scanBufferSize);
  }
  if (ascii) for (let i = 0; i < length; ++i) core.HEAPU8[scanBuffer + i] = text.charCodeAt(i);
  else core.HEAPU8.set(bytes, scanBuffer);
  const tokens = core._QuorvelScanLine(scanBuffer, length, countPointer);
  const count = core.HEAP32[countPointer >> 2];
  // Byte offsets to the editor's UTF-16 offsets.
  let unitAt = null;
  if (!ascii) {
    unitAt = new Uint32Array(length + 1);
    let unit = 0;
    let byte = 0;
    for (const ch of text) {
      const code = ch.codePointAt(0);
      const n = code >= kEscapeBase + 0x80 && code <= kEscapeBase + 0xff ? 1
        : code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
      for (let k = 0; k < n; ++k) unitAt[byte + k] = unit;
      byte += n;
      unit += ch.length;
    }
    unitAt[length] = unit;
  }
  const at = (b) => (unitAt ? unitAt[b] : b);
  for (let i = 0; i < count; ++i) {
    const kind = core.HEAP32[(tokens >> 2) + 3 * i];
    const start = core.HEAP32[(tokens >> 2) + 3 * i + 1];
    const end = start + core.HEAP32[(tokens >> 2) + 3 * i + 2];
    if (at(end) > at(start)) builder.add(from + at(start), from + at(end), tokenClasses[kind]);
  }
}

const colouring = ViewPlugin.fromClass(class {
  constructor(view) { this.decorations = this.build(view); }
  update(update) {
    if (update.docChanged || update.viewportChanged) this.decorations = this.build(update.view);
  }
  build(view) {
    const builder = new RangeSetBuilder();
    const doc = view.state.doc;
    for (const { from, to } of view.visibleRanges) {
      for (let pos = from; pos <= to;) {
        const line = doc.lineAt(pos);
        scanLine(line.text, line.from, builder);
        pos = line.to + 1;
      }
    }
    return builder.finish();
  }
}, { decorations: (plugin) => plugin.decorations });

// ---- Markers: the lines with errors ---------------------------------

const setMarkers = StateEffect.define();
class ErrorMarker extends GutterMarker {
  constructor(title) { super(); this.title = title; }
  eq(other) { return other.title === this.title; }
  toDOM() {
    const element = document.createElement('span');
    element.className = 'error-marker';
    element.textContent = '\u25cf';
    element.title = this.title;
    return element;
  }
}
// The lines with errors: their decorations and gutter markers, built once
// from each list of markers (line starts and texts) and moved with the
// user's edits (CodeMirror maps a set of ranges without visiting them all,
// so that 100,000 errors cost a keystroke little).
function buildMarkers(doc, markers) {
  const byLine = new Map();
  for (const marker of markers) {
    const from = doc.lineAt(Math.min(marker.pos, doc.length)).from;
    if (!byLine.has(from)) byLine.set(from, []);
    byLine.get(from).push(marker.title);
  }
  const lines = new RangeSetBuilder();
  const gutterMarkers = new RangeSetBuilder();
  for (const from of [...byLine.keys()].sort((x, y) => x - y)) {
    lines.add(from, from, Decoration.line({ class: 'error-line' }));
    gutterMarkers.add(from, from, new ErrorMarker(byLine.get(from).join('\n')));
  }
  return { lines: lines.finish(), gutter: gutterMarkers.finish() };
}
const markerField = StateField.define({
  create: () => ({ lines: Decoration.none, gutter: RangeSet.empty }),
  update(markers, tr) {
    for (const effect of tr.effects) if (effect.is(setMarkers)) return buildMarkers(tr.state.doc, effect.value);
    if (!tr.docChanged) return markers;
    return { lines: markers.lines.map(tr.changes), gutter: markers.gutter.map(tr.changes) };
  },
  provide: (field) => EditorView.decorations.from(field, (markers) => markers.lines),
});
const markerGutter = gutter({
  class: 'error-gutter',
  markers: (view) => view.state.field(markerField).gutter,
});

// Markers for messages about the text `sent`, moved through the edits
// made since (`changes`).
function markersFor(messages, sent, changes) {
  const markers = [];
  for (const message of messages) {
    if (message.line < 1) continue;
    const line = Math.min(message.line, sent.lines);
    let pos = sent.line(line).from;
    if (changes) pos = changes.mapPos(pos, -1);
    const prefix = `Line ${message.line}: `;
    markers.push({ pos, title: message.text.startsWith(prefix) ? message.text.slice(prefix.length) : message.text });
  }
  return markers;
}

// ---- The live check ---------------------------------------------------

let checkTimer = null;
let checkChanges = null; // the edits since the text being checked was sent
let checkWaiting = false;
function scheduleCheck() {
  clearTimeout(checkTimer);
  checkTimer = setTimeout(runCheck, kPauseMilliseconds);
}
async function runCheck() {
  restartWorkerIfStuck();
  if (checkChanges) {
    // One check at a time: the newest text goes next.
    checkWaiting = true;
    return;
  }
  const sent = view.state.doc;
  checkChanges = ChangeSet.empty(sent.length);
  const result = await ask({ op: 'check', name: documentName, bytes: textBytes(sent.toString()),
                             base: baseOfName(documentName) });
  const changes = checkChanges;
  checkChanges = null;
  if (result && result.status >= 0) view.dispatch({ effects: setMarkers.of(markersFor(result.messages, sent, changes)) });
  if (checkWaiting) {
    checkWaiting = false;
    scheduleCheck();
  }
}

// ---- The message list -------------------------------------------------

// A list of any length: only the rows in sight are made.
const list = $('messages');
const listSpacer = document.createElement('div');
const listRows = document.createElement('div');
listSpacer.className = 'spacer';
listRows.className = 'rows';
list.append(listSpacer, listRows);
let messages = [];
let messageSent = null;     // the text the messages are about
let messageChanges = null;  // the edits since
let selected = -1;
const rowHeight = () => parseFloat(getComputedStyle(list).getPropertyValue('--row-height')) || 20;

function showMessages(newMessages, sent) {
  messages = newMessages;
  messageSent = sent;
  messageChanges = ChangeSet.empty(sent.length);
  selected = -1;
  drawnFirst = drawnLast = -1;
  list.scrollTop = 0;
  listSpacer.style.height = `${messages.length * rowHeight()}px`;
  drawRows();
}
let drawnFirst = -1;
let drawnLast = -1;
function drawRows() {
  const height = rowHeight();
  const first = Math.max(0, Math.floor(list.scrollTop / height) - 5);
  const last = Math.min(messages.length, first + Math.ceil(list.clientHeight / height) + 10);
  // The rows in sight stay the same elements while only the selection
  // moves, so that the second click of a double-click finds its row.
  if (first !== drawnFirst || last !== drawnLast || listRows.childElementCount !== last - first) {
    drawnFirst = first;
    drawnLast = last;
    listRows.style.transform = `translateY(${first * height}px)`;
    listRows.replaceChildren();
    for (let i = first; i < last; ++i) {
      const row = document.createElement('div');
      row.setAttribute('role', 'option');
      row.dataset.index = i;
      row.replaceChildren(...messageNodes(messages[i]));
      listRows.append(row);
    }
  }
  for (const row of listRows.children) {
    const isSelected = Number(row.dataset.index) === selected;
    row.className = isSelected ? 'row selected' : 'row';
    row.setAttribute('aria-selected', isSelected ? 'true' : 'false');
  }
}
list.addEventListener('scroll', drawRows);
window.addEventListener('resize', drawRows);
function select(index, reveal) {
  if (!messages.length) return;
  selected = Math.max(0, Math.min(messages.length - 1, index));
  if (reveal) {
    const height = rowHeight();
    const top = selected * height;
    if (top < list.scrollTop) list.scrollTop = top;
    else if (top + height > list.scrollTop + list.clientHeight) list.scrollTop = top + height - list.clientHeight;
  }
  drawRows();
}
function rowIndex(event) {
  const row = event.target.closest('.row');
  return row ? Number(row.dataset.index) : -1;
}
list.addEventListener('mousedown', (event) => {
  const index = rowIndex(event);
  if (index >= 0) select(index, false);
});
list.addEventListener('dblclick', (event) => {
  const index = rowIndex(event);
  if (index >= 0) goToMessage(index);
});
list.addEventListener('keydown', (event) => {
  const page = Math.max(1, Math.floor(list.clientHeight / rowHeight()) - 1);
  const moves = { ArrowDown: 1, ArrowUp: -1, PageDown: page, PageUp: -page };
  if (event.key in moves) select(selected < 0 ? 0 : selected + moves[event.key], true);
  else if (event.key === 'Home') select(0, true);
  else if (event.key === 'End') select(messages.length - 1, true);
  else if (event.key === 'Enter' && selected >= 0) goToMessage(selected);
  else return;
  event.preventDefault();
});

// Selects the line the message names, where the user's edits have moved it.
function goToMessage(index) {
  const message = messages[index];
  if (!message || message.line < 1) return;
  const sentLine = messageSent.line(Math.min(message.line, messageSent.lines));
  const from = messageChanges.mapPos(sentLine.from, -1);
  const line = view.state.doc.lineAt(from);
  view.dispatch({ selection: { anchor: line.from, head: line.to }, scrollIntoView: true });
  view.focus();
}

// ---- Commands ---------------------------------------------------------

let outputs = {};
function setOutputs(newOutputs) {
  outputs = newOutputs || {};
  for (const ext of kOutputs) $(`download-${ext}`).disabled = !outputs[ext];
  $('download-all').disabled = Object.keys(outputs).length === 0;
}

let busy = false;
async function translate(base) {
  if (busy) return;
  busy = true;
  document.body.classList.add('busy');
  const sent = view.state.doc;
  const name = documentName;
  setOutputs({});
  const started = performance.now();
  // A command does not wait behind a check that has run too long.
  restartWorkerIfStuck();
  const result = await ask({ op: 'translate', name, bytes: textBytes(sent.toString()), base });
  busy = false;
  document.body.classList.remove('busy');
  showMessages(result.messages, sent);
  view.dispatch({ effects: setMarkers.of(markersFor(result.messages, sent, messageChanges)) });
  setOutputs(result.outputs);
  $('status').textContent = `${base === 0 ? 'Assemble' : `Convert Base ${base}`}: ${Math.round(performance.now() - started)} ms`;
  document.body.dataset.translated = String(Number(document.body.dataset.translated || 0) + 1);
  if (result.status < 0) {
    const failures = kFailures[base === 0 ? 'assemble' : 'convert'];
    const text = result.status === -3 ? result.fault : failures[result.status === -1 ? 0 : 1];
    const detail = result.failedPath || result.failureReason ? `\n${result.failedPath}: ${result.failureReason}` : '';
    alert(text + detail);
  }
}

function download(name, bytes, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: type || 'application/octet-stream' }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// A .zip of the outputs, stored without compression.
function zip(files) {
  const crcTable = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc32 = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const parts = [];
  const central = [];
  let offset = 0;
  for (const { name, bytes } of files) {
    const nameBytes = encoder.encode(name);
    const crc = crc32(bytes);
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 20, true);
    local.setUint16(6, 0x0800, true); // names in UTF-8
    local.setUint32(14, crc, true);
    local.setUint32(18, bytes.length, true);
    local.setUint32(22, bytes.length, true);
    local.setUint16(26, nameBytes.length, true);
    parts.push(new Uint8Array(local.buffer), nameBytes, bytes);
    const entry = new DataView(new ArrayBuffer(46));
    entry.setUint32(0, 0x02014b50, true);
    entry.setUint16(4, 20, true);
    entry.setUint16(6, 20, true);
    entry.setUint16(8, 0x0800, true);
    entry.setUint32(16, crc, true);
    entry.setUint32(20, bytes.length, true);
    entry.setUint32(24, bytes.length, true);
    entry.setUint16(28, nameBytes.length, true);
    entry.setUint32(42, offset, true);
    central.push(new Uint8Array(entry.buffer), nameBytes);
    offset += 30 + nameBytes.length + bytes.length;
  }
  const centralSize = central.reduce((n, part) => n + part.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, files.length, true);
  end.setUint16(10, files.length, true);
  end.setUint32(12, centralSize, true);
  end.setUint32(16, offset, true);
  return new Blob([...parts, ...central, new Uint8Array(end.buffer)], { type: 'application/zip' });
}

function openFile(file) {
  file.arrayBuffer().then((buffer) => {
    // CR LF is one line end to the assembler, as to the editor.
    const text = bytesText(new Uint8Array(buffer)).replace(/\r\n/g, '\n');
    documentName = file.name;
    document.title = `${file.name} - Quorvel`;
    $('file-name').textContent = file.name;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text },
                    effects: setMarkers.of([]), selection: { anchor: 0 } });
    setOutputs({});
    showMessages([], view.state.doc);
  });
}

// ---- The editor -------------------------------------------------------

const view = new EditorView({
  parent: $('editor'),
  state: EditorState.create({
    doc: '',
    extensions: [
      // The assembler ends lines at line feeds alone: a lone carriage
      // return is a character of its line, shown as such.
      EditorState.lineSeparator.of('\n'),
      lineNumbers(), markerGutter, highlightActiveLineGutter(),
      highlightSpecialChars({ addSpecialChars: /[\udc80-\udcff]/,
        render: (code, description, placeholder) => {
          if (code >= kEscapeBase + 0x80 && code <= kEscapeBase + 0xff) return byteElement(code - kEscapeBase);
          const element = document.createElement('span');
          element.className = 'cm-specialChar';
          element.textContent = placeholder;
          element.title = description;
          return element;
        } }),
      history(), drawSelection(), highlightActiveLine(), highlightSelectionMatches(),
      keymap.of([...defaultKeymap, ...historyKeymap, ...searchKeymap, indentWithTab]),
      colouring, markerField,
      EditorView.updateListener.of((update) => {
        if (!update.docChanged) return;
        if (checkChanges) checkChanges = checkChanges.compose(update.changes);
        if (messageChanges) messageChanges = messageChanges.compose(update.changes);
        scheduleCheck();
      }),
    ],
  }),
});
showMessages([], view.state.doc);
setOutputs({});

const commands = { assemble: () => translate(0), convert2: () => translate(2), convert16: () => translate(16) };
$('assemble').addEventListener('click', commands.assemble);
$('convert2').addEventListener('click', commands.convert2);
$('convert16').addEventListener('click', commands.convert16);
$('open').addEventListener('click', () => $('open-file').click());
// The text as a file of its name, with the bytes it was opened with.
const save = () => download(documentName, textBytes(view.state.doc.toString()));
$('save').addEventListener('click', save);
$('open-file').addEventListener('change', (event) => {
  if (event.target.files.length) openFile(event.target.files[0]);
  event.target.value = '';
});
for (const ext of kOutputs)
  $(`download-${ext}`).addEventListener('click', () => outputs[ext] && download(outputs[ext].name, outputs[ext].bytes));
$('download-all').addEventListener('click', () => {
  const files = kOutputs.filter((ext) => outputs[ext]).map((ext) => outputs[ext]);
  if (files.length) download(`${documentName.replace(/\.[^.]*$/, '')}-outputs.zip`, zip(files));
});
// The window's keys, where the browser lets the page have them.
window.addEventListener('keydown', (event) => {
  const keys = { F7: commands.assemble, F5: commands.convert2, F6: commands.convert16 };
  if (event.key in keys && !event.ctrlKey && !event.altKey && !event.metaKey) {
    event.preventDefault();
    keys[event.key]();
  } else if ((event.key === 'o' || event.key === 's') && (event.ctrlKey || event.metaKey) && !event.altKey) {
    event.preventDefault();
    if (event.key === 'o') $('open-file').click();
    else save();
  }
});
document.body.dataset.ready = 'true';
view.focus();
// For the tests and the benchmark.
window.quorvel = { view, messages: () => messages, outputs: () => outputs };
}

main();
