// Under node: the code is read from the disk beside this file. (Debian's
// emscripten would otherwise stream it with node's fetch, which takes no
// file paths.)
// V8 moves a function from its quick compiler to its optimising one once it
// has run a little: here that optimises, on background threads, start-up
// code that runs once (the SQL parser, JSON, the command line), which cost
// more core time than it saves. A larger budget keeps the optimising
// compiler for the frame's own hot code (physics, the frame loop). Set
// before the code is compiled; the game's results do not depend on it.
require('v8').setFlagsFromString('--wasm-tiering-budget=600000000');
if (typeof Module.wasmBinary === 'undefined') {
  Module.wasmBinary = require('fs').readFileSync(require('path').join(__dirname, 'haulway-node.wasm'));
}
// The game finds its content from the path it was started by: this file's
// folder, beside which the web build lays the content (build-web/content).
Module.thisProgram = __filename;
