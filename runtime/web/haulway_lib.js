// The game's JavaScript side for the web build (linked with --js-library).
//
// Fetch: each transfer is one fetch() with the request layer's body cap
// and time-outs. In the page it runs on the page's event loop between
// frames; under node it runs on a worker thread, so the headless game (one
// long synchronous run) can take ended transfers and wait for them the way
// the desktop's libcurl transport does: receiveMessageOnPort and
// Atomics.wait need no event loop. The page's script runner (a Web Worker
// running the headless game, see script_worker_pre.js) has neither an
// event loop during the run nor, without cross-origin isolation, shared
// memory to wait on: there a transfer is one synchronous XMLHttpRequest
// (which workers may make, with a time-out and binary bodies), so the
// headless frame that starts it waits for it as a headless frame waits
// for the network anyway.
mergeInto(LibraryManager.library, {
  $HaulwayFetch: {
    // Outcomes as engine::TransferEnd::Outcome numbers them.
    DONE: 0, OVER_CAP: 1, FAILED: 2,
    ended: [],       // {id, outcome, status, body (Uint8Array), error}
    current: null,   // the one haulway_fetch_next handed out
    aborts: {},      // page: id -> AbortController
    node: null,      // node: {worker, port, signal}

    inWorker: function() {
      return typeof WorkerGlobalScope !== 'undefined' && typeof self === 'object' && self instanceof WorkerGlobalScope;
    },

    // The worker's transfer, done before it returns.
    oneNow: function(id, url, cap, totalMs) {
      var DONE = 0, OVER_CAP = 1, FAILED = 2;
      var xhr = new XMLHttpRequest(), r = {id: id, outcome: FAILED, status: 0, body: new Uint8Array(0), error: ''};
      try {
        xhr.open('GET', url, false);
        xhr.responseType = 'arraybuffer';
        xhr.timeout = Math.max(1000, totalMs);
        xhr.send(null);
        r.status = xhr.status;
        var body = new Uint8Array(xhr.response || new ArrayBuffer(0));
        if (xhr.status === 0) r.error = 'no answer (network error or refused by CORS)';
        else if (body.length > cap) r.outcome = OVER_CAP;
        else r.outcome = DONE, r.body = body;
      } catch (e) {
        r.error = e && e.name === 'TimeoutError' ? 'transfer time-out reached' : String((e && e.message) || e);
      }
      HaulwayFetch.ended.push(r);
    },

    underNode: function() {
      return typeof process === 'object' && typeof process.versions === 'object' && !!process.versions.node;
    },

    // One GET; calls done({id, outcome, status, body, error}) once. Shipped
    // to node's worker as text too, so both run the same code.
    one: function(id, url, cap, connectMs, totalMs, controller, done) {
      var DONE = 0, OVER_CAP = 1, FAILED = 2;
      var timedOut = false, finished = false;
      var status = 0;
      function end(outcome, body, error) {
        if (finished) return;
        finished = true;
        clearTimeout(connectTimer);
        clearTimeout(totalTimer);
        done({id: id, outcome: outcome, status: status, body: body || new Uint8Array(0), error: error || ''});
      }
      function expire(what) {
        return setTimeout(function() { timedOut = what; controller.abort(); }, Math.max(1000, what === 'connect' ? connectMs : totalMs));
      }
      var connectTimer = expire('connect');
      var totalTimer = expire('total');
      fetch(url, {signal: controller.signal, redirect: 'follow', credentials: 'omit', cache: 'no-store'})
        .then(function(response) {
          clearTimeout(connectTimer);
          status = response.status;
          var declared = response.headers.get('content-length');
          if (declared !== null && Number(declared) > cap) {
            controller.abort();
            return end(OVER_CAP);
          }
          var reader = response.body.getReader();
          var parts = [], length = 0;
          function pump() {
            return reader.read().then(function(step) {
              if (step.done) {
                var body = new Uint8Array(length), at = 0;
                parts.forEach(function(p) { body.set(p, at); at += p.length; });
                return end(DONE, body);
              }
              length += step.value.length;
              if (length > cap) {
                controller.abort();
                return end(OVER_CAP);
              }
              parts.push(step.value);
              return pump();
            });
          }
          return pump();
        })
        .catch(function(e) {
          var cause = e && e.cause && (e.cause.code || e.cause.message);
          var text = timedOut ? (timedOut === 'connect' ? 'no answer within the connect time-out' : 'transfer time-out reached')
                              : (cause ? e.message + ' (' + cause + ')' : String((e && e.message) || e));
          end(FAILED, null, text);
        });
    },

    startNode: function() {
      var threads = require('worker_threads');
      var channel = new threads.MessageChannel();
      var signal = new Int32Array(new SharedArrayBuffer(4));
      var code =
        'var threads = require("worker_threads");' +
        'var one = ' + HaulwayFetch.one.toString() + ';' +
        'var port = threads.workerData.port, signal = threads.workerData.signal, aborts = {};' +
        'port.on("message", function(m) {' +
        '  if (m.cancel) { if (aborts[m.cancel]) aborts[m.cancel].abort(); delete aborts[m.cancel]; return; }' +
        '  var c = new AbortController(); aborts[m.id] = c;' +
        '  one(m.id, m.url, m.cap, m.connectMs, m.totalMs, c, function(r) {' +
        '    delete aborts[m.id]; port.postMessage(r); Atomics.add(signal, 0, 1); Atomics.notify(signal, 0);' +
        '  });' +
        '});';
      var worker = new threads.Worker(code, {eval: true, workerData: {port: channel.port2, signal: signal},
                                             transferList: [channel.port2]});
      worker.unref();
      channel.port1.unref();
      HaulwayFetch.node = {worker: worker, port: channel.port1, signal: signal, receive: threads.receiveMessageOnPort};
    },

    takeNode: function() {
      var n = HaulwayFetch.node;
      for (var m; (m = n.receive(n.port));) HaulwayFetch.ended.push(m.message);
    },
  },

  haulway_fetch_start__deps: ['$HaulwayFetch'],
  haulway_fetch_start: function(id, url, cap, connectMs, totalMs) {
    url = UTF8ToString(url);
    if (HaulwayFetch.underNode()) {
      if (!HaulwayFetch.node) HaulwayFetch.startNode();
      HaulwayFetch.node.port.postMessage({id: id, url: url, cap: cap, connectMs: connectMs, totalMs: totalMs});
      return 1;
    }
    if (HaulwayFetch.inWorker()) {
      HaulwayFetch.oneNow(id, url, cap, totalMs);
      return 1;
    }
    if (typeof fetch !== 'function' || typeof AbortController !== 'function') return 0;
    var controller = new AbortController();
    HaulwayFetch.aborts[id] = controller;
    HaulwayFetch.one(id, url, cap, connectMs, totalMs, controller, function(r) {
      if (!HaulwayFetch.aborts[id]) return;  // cancelled
      delete HaulwayFetch.aborts[id];
      HaulwayFetch.ended.push(r);
    });
    return 1;
  },

  haulway_fetch_cancel__deps: ['$HaulwayFetch'],
  haulway_fetch_cancel: function(id) {
    if (HaulwayFetch.underNode()) {
      if (HaulwayFetch.node) HaulwayFetch.node.port.postMessage({cancel: id});
      return;
    }
    var controller = HaulwayFetch.aborts[id];
    delete HaulwayFetch.aborts[id];
    if (controller) controller.abort();
  },

  haulway_fetch_next__deps: ['$HaulwayFetch'],
  haulway_fetch_next: function(waitMs, id, outcome, status, bodyLength, errorLength) {
    if (HaulwayFetch.underNode() && HaulwayFetch.node) {
      var n = HaulwayFetch.node;
      var seen = Atomics.load(n.signal, 0);
      HaulwayFetch.takeNode();
      if (!HaulwayFetch.ended.length && waitMs > 0) {
        Atomics.wait(n.signal, 0, seen, waitMs);
        HaulwayFetch.takeNode();
      }
    }
    var r = HaulwayFetch.ended.shift();
    if (!r) return 0;
    r.errorBytes = intArrayFromString(r.error, true);
    HaulwayFetch.current = r;
    HEAP32[id >> 2] = r.id;
    HEAP32[outcome >> 2] = r.outcome;
    HEAP32[status >> 2] = r.status;
    HEAP32[bodyLength >> 2] = r.body.length;
    HEAP32[errorLength >> 2] = r.errorBytes.length;
    return 1;
  },

  haulway_fetch_read__deps: ['$HaulwayFetch'],
  haulway_fetch_read: function(body, error) {
    var r = HaulwayFetch.current;
    HaulwayFetch.current = null;
    if (!r) return;
    HEAPU8.set(r.body, body);
    HEAPU8.set(r.errorBytes, error);
  },
});

// Save folder: after a frame in which a file of the save folder changed,
// the folder is written to IndexedDB (one sync at a time; a change made
// while one runs is written by the next). The store's write has reached
// the browser's storage when that sync reports success. A sync that fails
// is reported once and tried again a few seconds later, so a browser that
// frees space (or a tab that closed) gets the progress made meanwhile.
//
// IDBFS (emscripten 3.1.6) never calls back when IndexedDB aborts its
// transaction, which is how a full quota shows at commit: the save
// folder's database is watched for that here (web_pre.js hooks it), and a
// sync that gets no answer at all counts as failed after a while.
mergeInto(LibraryManager.library, {
  $HaulwaySave: {
    signature: '', running: false, again: false, generation: 0, timer: null, retryAt: 0,
    UNANSWERED_MS: 10000, RETRY_MS: 4000,
    results: [],  // 1: saved, or an error text
    stamp: function(dir) {
      var text = '';
      try {
        FS.readdir(dir).forEach(function(name) {
          if (name === '.' || name === '..') return;
          var st = FS.stat(dir + '/' + name);
          text += name + ':' + st.size + ':' + st.mtime.getTime() + ';';
        });
      } catch (e) {}
      return text;
    },
    sync: function() {
      var generation = ++HaulwaySave.generation;
      HaulwaySave.running = true;
      HaulwaySave.timer = setTimeout(function() {
        HaulwaySave.finish(generation, 'IndexedDB did not confirm the save within ' + HaulwaySave.UNANSWERED_MS / 1000 + ' s');
      }, HaulwaySave.UNANSWERED_MS);
      FS.syncfs(false, function(err) {
        HaulwaySave.finish(generation, err ? String(err.message || err.name || err) : null);
      });
    },
    // The running sync's transaction was aborted (quota, or the browser's storage going away).
    aborted: function(error) {
      if (!HaulwaySave.running) return;
      var why = error && (error.name || error.message) ? String(error.name || error.message) : 'the write was aborted';
      HaulwaySave.finish(HaulwaySave.generation, 'IndexedDB refused the save (' + why + ')');
    },
    finish: function(generation, error) {
      if (generation !== HaulwaySave.generation || !HaulwaySave.running) return;  // already answered
      HaulwaySave.running = false;
      clearTimeout(HaulwaySave.timer);
      HaulwaySave.results.push(error || 1);
      HaulwaySave.retryAt = error ? Date.now() + HaulwaySave.RETRY_MS : 0;
      if (HaulwaySave.again && !error) {
        HaulwaySave.again = false;
        HaulwaySave.sync();
      }
    },
  },

  haulway_save_trouble__deps: ['$HaulwaySave'],
  haulway_save_trouble: function() {
    var text = Module.haulwayStorageTrouble || '';
    if (!text) return 0;
    var size = lengthBytesUTF8(text) + 1, out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
  },

  // 0 nothing new; 1 a sync confirmed; 2 a sync failed (its text copied out).
  haulway_save_after_frame__deps: ['$HaulwaySave'],
  haulway_save_after_frame: function(error, errorMax) {
    var dir = Module.haulwaySaveDir;
    if (dir && !Module.haulwayStorageTrouble) {
      if (!Module.haulwaySaveAborted) Module.haulwaySaveAborted = HaulwaySave.aborted;
      // After a failed sync, the folder is written again once the pause is over, changed or not.
      if (!HaulwaySave.running && HaulwaySave.retryAt && Date.now() >= HaulwaySave.retryAt) {
        HaulwaySave.retryAt = 0;
        HaulwaySave.again = false;
        HaulwaySave.signature = '';
      }
      var now = HaulwaySave.stamp(dir);
      if (now !== HaulwaySave.signature) {
        HaulwaySave.signature = now;
        if (HaulwaySave.running) HaulwaySave.again = true;
        else if (!HaulwaySave.retryAt) HaulwaySave.sync();
      }
    }
    var r = HaulwaySave.results.shift();
    if (r === undefined) return 0;
    if (r === 1) return 1;
    stringToUTF8(r, error, errorMax);
    return 2;
  },
});
