// Keeps the page's files so that it works without a network once loaded. The
// network comes first whenever there is one, so a new version is never held back;
// the kept copies serve only when it fails.
'use strict';
const cacheName = 'tallyrex';
const files = ['./', 'index.html', 'page.js', 'tallyrex.js', 'tallyrex.wasm', 'manifest.webmanifest',
  'tallyrex.svg'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) {
    return;
  }
  event.respondWith(fetch(request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(cacheName).then((cache) => cache.put(request, copy));
    }
    return response;
  }).catch(() => caches.match(request, { ignoreSearch: true }).then((kept) => kept || Response.error())));
});
