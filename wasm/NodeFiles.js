// Appended to the Node builds (--post-js): Node's direct file access keeps
// the native program's way of opening a file for reading. Emscripten drops
// O_NONBLOCK when it opens a file through Node, so that a FIFO without a
// writer would block the open for ever instead of reading as empty. Here
// the flag is passed on; as Node cannot make the file blocking again, a
// read that finds no bytes yet waits a moment and tries again. A file that
// is not a regular file (a pipe) is read at its current position, not at an
// offset, which it would refuse. Node makes the pipes of its standard
// streams non-blocking; a write that finds one full waits a moment and
// tries again, as a blocking write would wait, instead of failing (the
// language server would take that for a client gone away).
if (ENVIRONMENT_IS_NODE) {
  (function () {
    var nodeFs = require('fs');
    var kNonBlocking = 2048; // O_NONBLOCK of emscripten's C library
    var flagsForNode = NODEFS.flagsForNode;
    NODEFS.flagsForNode = function (flags) {
      return flagsForNode(flags) | (flags & kNonBlocking ? nodeFs.constants.O_NONBLOCK : 0);
    };
    var open = FS.open;
    FS.open = function () {
      var stream = open.apply(this, arguments);
      if (stream.nfd !== undefined && !nodeFs.fstatSync(stream.nfd).isFile()) stream.seekable = false;
      return stream;
    };
    var read = FS.read;
    var pause = new Int32Array(new SharedArrayBuffer(4));
    FS.read = function () {
      for (;;) {
        try {
          return read.apply(this, arguments);
        } catch (e) {
          if (!(e instanceof FS.ErrnoError) || e.errno !== ERRNO_CODES.EAGAIN) throw e;
          Atomics.wait(pause, 0, 0, 2);
        }
      }
    };
    var write = FS.write;
    FS.write = function () {
      for (;;) {
        try {
          return write.apply(this, arguments);
        } catch (e) {
          if (!(e instanceof FS.ErrnoError) || e.errno !== ERRNO_CODES.EAGAIN) throw e;
          Atomics.wait(pause, 0, 0, 2);
        }
      }
    };
  })();
}
