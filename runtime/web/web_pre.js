// In the page, before the game starts: the save folder is IndexedDB's
// (IDBFS), loaded before main() runs. Storage that cannot be opened
// (private modes, storage switched off) leaves the folder unwritable, so
// the store opens read-only with its notice, as a read-only folder does on
// the desktop. The page's script gives the arguments and starts the game.
//
// One tab of an origin keeps the save: each tab holds its own copy of the
// store's file in memory and writes it whole to IndexedDB, so a second tab
// writing too would overwrite the first one's progress with its older copy.
// The first tab takes the Web Lock "haulway-save" for as long as it lives;
// a tab that finds it taken loads the save as it stands and plays it
// read-only, with the notice. Where the browser has no Web Locks (pages
// that are not served over https or from localhost), a BroadcastChannel
// asks whether a tab already keeps the save.
Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  var dir = '/home/web_user/.local/share/haulway';
  FS.mkdirTree(dir);
  Module.haulwaySaveDir = dir;
  Module.haulwayStorageTrouble = '';
  // Why this session cannot save, as the notice says it; the folder and
  // what it holds become unwritable, so the store opens read-only.
  var readOnly = function(why) {
    Module.haulwayStorageTrouble = why;
    try {
      FS.readdir(dir).forEach(function(name) {
        if (name !== '.' && name !== '..') FS.chmod(dir + '/' + name, 292);  // r--
      });
    } catch (e) {}
    FS.chmod(dir, 365);  // r-x: the store cannot create or change its file
  };
  var refuse = function(why) {
    readOnly("the browser's storage is not available (" + String(why || 'unknown reason') + ')');
  };
  try {
    if (typeof indexedDB !== 'object' || !indexedDB) return refuse('this browser offers no IndexedDB');
    FS.mount(IDBFS, {}, dir);
  } catch (e) {
    return refuse(e && e.message);
  }
  // A save whose IndexedDB transaction is aborted (a full quota shows so,
  // at commit) is reported to the save loop (haulway_lib.js), which IDBFS
  // itself does not do.
  var getDB = IDBFS.getDB;
  IDBFS.getDB = function(name, callback) {
    getDB(name, function(err, db) {
      if (db && !db.haulwayWatched) {
        db.haulwayWatched = true;
        var transaction = db.transaction;
        db.transaction = function() {
          var tx = transaction.apply(db, arguments);
          tx.addEventListener('abort', function() {
            if (typeof Module.haulwaySaveAborted === 'function') Module.haulwaySaveAborted(tx.error);
          });
          return tx;
        };
      }
      callback(err, db);
    });
  };
  addRunDependency('haulway-save');
  var load = function(keeper) {
    FS.syncfs(true, function(err) {
      if (err) refuse(err && (err.message || err.name));
      else if (!keeper) readOnly('the game is open in another tab of this browser, which keeps the save');
      removeRunDependency('haulway-save');
    });
  };
  // keep(true) when this tab keeps the save, keep(false) when another does.
  var claim = function(keep) {
    if (typeof navigator === 'object' && navigator.locks && typeof navigator.locks.request === 'function') {
      var answered = false;
      navigator.locks.request('haulway-save', {ifAvailable: true}, function(lock) {
        answered = true;
        keep(!!lock);
        if (lock) return new Promise(function() {});  // held until the tab goes
      }).catch(function(e) {
        if (!answered) keep(true);  // a browser that refuses the lock itself: one tab assumed
        console.warn('save lock: ' + (e && e.message));
      });
      return;
    }
    if (typeof BroadcastChannel !== 'function') return keep(true);
    var channel = new BroadcastChannel('haulway-save'), heard = false;
    channel.onmessage = function(e) {
      if (e.data === 'kept') heard = true;
    };
    channel.postMessage('who-keeps');
    setTimeout(function() {
      if (heard) {
        channel.close();
        return keep(false);
      }
      channel.onmessage = function(e) {
        if (e.data === 'who-keeps') channel.postMessage('kept');
      };
      keep(true);
    }, 250);
  };
  claim(load);
});
