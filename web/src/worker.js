// The page's worker: runs the core (WebAssembly) away from the page's
// thread, so that no text, however large or odd, can stop the page. Each
// request is answered with the messages as the window lists them; a
// translate request also with the output files it wrote.
import QuorvelWeb from 'quorvel-core';

const ready = QuorvelWeb();
const kFolder = '/work';
const kOutputs = ['obj', 'bin', 'hex', 'sym', 'lst'];

function callJson(core, fn, ...args) {
  const pointer = fn(...args);
  const text = core.UTF8ToString(pointer);
  core._QuorvelFree(pointer);
  return JSON.parse(text);
}

function withString(core, text, use) {
  const length = core.lengthBytesUTF8(text) + 1;
  const pointer = core._malloc(length);
  core.stringToUTF8(text, pointer, length);
  try {
    return use(pointer);
  } finally {
    core._free(pointer);
  }
}

function stem(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

// Writes the text as the file NAME in a fresh folder and runs Assemble
// (base 0) or Convert there; hands back the outputs it left.
function translate(core, name, bytes, base) {
  const FS = core.FS;
  try {
    for (const entry of FS.readdir(kFolder)) if (entry !== '.' && entry !== '..') FS.unlink(`${kFolder}/${entry}`);
  } catch (e) {
    FS.mkdir(kFolder);
  }
  FS.chdir(kFolder);
  FS.writeFile(name, bytes);
  const result = withString(core, name, (path) => callJson(core, core._QuorvelTranslate, path, base));
  result.outputs = {};
  for (const ext of base === 0 ? kOutputs : ['obj']) {
    const file = `${stem(name)}.${ext}`;
    try {
      result.outputs[ext] = { name: file, bytes: FS.readFile(file) };
    } catch (e) {
      // Not written: the command had errors.
    }
  }
  return result;
}

function check(core, name, bytes, base) {
  const pointer = core._malloc(bytes.length || 1);
  core.HEAPU8.set(bytes, pointer);
  try {
    return withString(core, name, (namePointer) =>
      callJson(core, core._QuorvelCheck, namePointer, pointer, bytes.length, base));
  } finally {
    core._free(pointer);
  }
}

self.onmessage = async (event) => {
  const { id, op, name, bytes, base } = event.data;
  const core = await ready;
  let result;
  try {
    result = op === 'translate' ? translate(core, name, bytes, base) : check(core, name, bytes, base);
  } catch (error) {
    result = { status: -3, messages: [], fault: String(error && error.message || error) };
  }
  const transfer = result.outputs ? Object.values(result.outputs).map((o) => o.bytes.buffer) : [];
  self.postMessage({ id, result }, transfer);
};
