// The page's script runner: the headless game in a Web Worker
// (haulway-script.js), started by the page for ?script=URL. The page posts
// {script: text, args: [...]}; the script is written to /script.txt and
// the game runs it as `--headless --script /script.txt` does under node,
// with fixed 1/60 s frames, the save store in memory (a fresh one each
// run) and the content from the packed data. Every line the game prints
// goes back to the page as {line} (stdout) or {err} (stderr), and its exit
// code as {exit} at the end.
Module.print = function(text) { postMessage({line: text}); };
Module.printErr = function(text) { postMessage({err: text}); };
Module.onExit = function(code) { postMessage({exit: code}); };
Module.onAbort = function(what) {
  postMessage({err: 'the game stopped: ' + what});
  postMessage({exit: 134});
};
(function() {
  var ready = false, asked = null;
  function start() {
    FS.writeFile('/script.txt', asked.script);
    Module.callMain(['--headless', '--script', '/script.txt'].concat(asked.args || []));
  }
  Module.onRuntimeInitialized = function() {
    ready = true;
    if (asked) start();
  };
  self.onmessage = function(e) {
    if (asked || !e.data || typeof e.data.script !== 'string') return;  // one run per worker
    asked = {script: e.data.script, args: Array.isArray(e.data.args) ? e.data.args.map(String) : []};
    if (ready) start();
  };
})();
