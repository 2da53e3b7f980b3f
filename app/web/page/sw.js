// The service worker: keeps the page and every file of one build under a cache named by that
// build, so the game plays offline and one build's script never meets another build's wasm.
'use strict';
const build = '@BUILD@';
const cacheName = 'pullstar-' + build;
const files = [
  './',
  'index.html',
  'manifest.webmanifest',
  'icon-192.png',
  'icon-512.png',
  'page.js?v=' + build,
  'pullstar.js?v=' + build,
  'pullstar.wasm?v=' + build,
  'pullstar.data?v=' + build,
];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(cacheName).then(function (cache) {
    return cache.addAll(files.map(function (file) {
      return new Request(file, { cache: 'reload' });
    }));
  }));
});

// Once this build is the one in charge, the caches of earlier builds go.
self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.startsWith('pullstar-') && name !== cacheName;
    }).map(function (name) {
      return caches.delete(name);
    }));
  }));
});

// The page itself whatever its address asks (?seed=3&autoplay=1), the rest by exact address;
// anything not in the build's cache comes from the network.
self.addEventListener('fetch', function (event) {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  event.respondWith(caches.open(cacheName).then(function (cache) {
    return cache.match(request, { ignoreSearch: request.mode === 'navigate' }).then(function (found) {
      return found || fetch(request);
    });
  }));
});
