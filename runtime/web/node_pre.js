// Under node: the code is read from the disk beside this file. (Debian's
// emscripten would otherwise stream it with node's fetch, which takes no
// file paths.)
if (typeof Module.wasmBinary === 'undefined') {
  Module.wasmBinary = require('fs').readFileSync(require('path').join(__dirname, 'haulway-node.wasm'));
}
