// In the page, before the game starts: the save folder is IndexedDB's
// (IDBFS), loaded before main() runs. Storage that cannot be opened
// (private modes, storage switched off) leaves the folder unwritable, so
// the store opens read-only with its notice, as a read-only folder does on
// the desktop. The page's script gives the arguments and starts the game.
Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  var dir = '/home/web_user/.local/share/haulway';
  FS.mkdirTree(dir);
  Module.haulwaySaveDir = dir;
  Module.haulwayStorageTrouble = '';
  var refuse = function(why) {
    Module.haulwayStorageTrouble = String(why || 'browser storage unavailable');
    FS.chmod(dir, 365);  // r-x: the store cannot create or change its file
  };
  try {
    if (typeof indexedDB !== 'object' || !indexedDB) return refuse('this browser offers no IndexedDB');
    FS.mount(IDBFS, {}, dir);
  } catch (e) {
    return refuse(e && e.message);
  }
  addRunDependency('haulway-save');
  FS.syncfs(true, function(err) {
    if (err) refuse(err && (err.message || err.name));
    removeRunDependency('haulway-save');
  });
});
