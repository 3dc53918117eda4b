// Under node: the code is read from the disk beside this file. (Debian's
// emscripten would otherwise stream it with node's fetch, which takes no
// file paths.)
if (typeof Module.wasmBinary === 'undefined') {
  Module.wasmBinary = require('fs').readFileSync(require('path').join(__dirname, 'haulway-node.wasm'));
}
// The game finds its content from the path it was started by: this file's
// folder, beside which the web build lays the content (build-web/content).
Module.thisProgram = __filename;
