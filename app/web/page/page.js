// The page around the game: its log, its files kept in IndexedDB, the browser's back button,
// fullscreen on phones, the service worker for playing offline, and loading the game itself.
'use strict';
(function () {
  const build = '@BUILD@';
  const canvas = document.getElementById('canvas');
  const log = document.getElementById('log');
  const message = document.getElementById('message');
  let ended = false;

  function show(text) {
    message.textContent = text;
  }

  // Only whether the browser knows WebGL 2 at all: a context made here to find out would cost as
  // much as the game's own. When the game's context fails, noWebGl below says so.
  if (!window.WebAssembly || !window.WebGL2RenderingContext) {
    show('Pullstar needs WebGL 2 and WebAssembly, which this browser does not offer. ' +
         'A recent Chrome, Firefox, Edge or Safari plays it.');
    log.setAttribute('data-done', '1');
    return;
  }

  // Copies of the data folder into IndexedDB, one at a time; a request during a copy makes one
  // more copy afterwards, so the last write is always in. A copy fails when a file it listed is
  // gone before it is read (a database closing removes its -wal, a file replaced whole its .new):
  // it is made again with the folder as it is then, a few times before the page says so.
  let copying = false;
  let copyAgain = false;
  let failures = 0;
  let afterCopies = [];
  function persist() {
    if (!Module.FS || !Module.calledRun) {
      return;
    }
    if (copying) {
      copyAgain = true;
      return;
    }
    copying = true;
    Module.FS.syncfs(false, function (error) {
      copying = false;
      failures = error ? failures + 1 : 0;
      if (error && failures < 3) {
        copyAgain = true;
      } else if (error) {
        failures = 0;
        console.warn('pullstar: the settings could not be saved in this browser: ' + error);
      }
      if (copyAgain) {
        copyAgain = false;
        persist();
        return;
      }
      const waiting = afterCopies;
      afterCopies = [];
      waiting.forEach(function (then) { then(); });
    });
  }
  // `then` runs once every copy asked for so far is in.
  function whenCopied(then) {
    if (copying) {
      afterCopies.push(then);
    } else {
      then();
    }
  }

  window.Module = {
    arguments: [location.search],
    canvas: canvas,
    locateFile: function (path, prefix) {
      return prefix + path + '?v=' + build;
    },
    print: function (text) {
      log.textContent += text + '\n';
      console.log(text);
    },
    printErr: function (text) {
      console.warn(text);
    },
    preRun: [function () {
      // the settings and the leaderboard live in /data, read back from IndexedDB before main
      Module.FS.mkdir('/data');
      Module.FS.mount(Module.FS.filesystems.IDBFS, {}, '/data');
      Module.addRunDependency('stored-files');
      Module.FS.syncfs(true, function (error) {
        if (error) {
          console.warn('pullstar: the stored settings could not be read; the game starts afresh: ' + error);
        }
        Module.removeRunDependency('stored-files');
      });
    }],
    onRuntimeInitialized: function () {
      show('');
    },
    firstFrame: function () {
      // from the start of the page's navigation to its first drawn frame, in milliseconds
      window.pullstarFirstFrameAt = performance.now();
    },
    persistData: persist,
    noWebGl: function () {
      show('Pullstar needs WebGL 2, which this browser could not start. ' +
           'A recent Chrome, Firefox, Edge or Safari plays it.');
    },
    runEnded: function (text) {
      ended = true;
      if (text) {
        show(text);
      }
      // done once what the run wrote is kept, so a reload finds it
      whenCopied(function () {
        log.setAttribute('data-done', '1');
      });
    },
  };

  // The scene as the game holds it (what --dump writes), for looking into a running game.
  window.pullstarDump = function () {
    return JSON.parse(Module.UTF8ToString(Module._PullstarDump()));
  };

  document.addEventListener('visibilitychange', function () {
    if (document.hidden) {
      persist();
    }
  });
  window.addEventListener('pagehide', persist);

  // The browser's back button or gesture is the game's back key: the page keeps one history
  // entry of its own above the one it came in by. Once the game has ended, back leaves.
  history.pushState({ pullstar: true }, '');
  window.addEventListener('popstate', function () {
    if (ended || !Module._PullstarBack) {
      history.back();
      return;
    }
    Module._PullstarBack();
    history.pushState({ pullstar: true }, '');
  });

  // A phone plays fullscreen, held sideways, from the first tap on. A finger's touch gives the
  // page the right to go fullscreen only as it lifts (pointerup), not as it lands.
  if (window.matchMedia('(pointer: coarse)').matches) {
    canvas.addEventListener('pointerup', function () {
      const page = document.documentElement;
      if (document.fullscreenElement || !page.requestFullscreen) {
        return;
      }
      page.requestFullscreen({ navigationUI: 'hide' }).then(function () {
        if (screen.orientation && screen.orientation.lock) {
          return screen.orientation.lock('landscape');
        }
      }).catch(function () {});
    }, { once: true });
  }

  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(function (error) {
      console.warn('pullstar: no offline play (the service worker did not register): ' + error);
    });
  }

  const game = document.createElement('script');
  game.src = 'pullstar.js?v=' + build;
  document.body.appendChild(game);
})();
