// The page's service worker: it keeps this build's files in a cache named for the
// build's version, so the game starts without a network and a reload downloads
// nothing. A new build brings a new worker (this file changes with the version):
// it caches the new files while the old ones keep serving, then waits until the
// page asks it to take over ("A new version is ready"), and removes the old caches.
"use strict";
const VERSION = "@VERSION@";
const PREFIX = "torvane-";
const CACHE = PREFIX + VERSION;
const FILES = [
@FILES@
];

self.addEventListener("install", (event) => {
  // The browser's own cache may answer (it revalidates), so this is cheap after a load.
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(["./", "files.json", ...FILES])));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys().then((keys) =>
      Promise.all(keys.filter((k) => k.startsWith(PREFIX) && k !== CACHE).map((k) => caches.delete(k)))));
});

self.addEventListener("message", (event) => {
  if (event.data && event.data.type === "take-over") self.skipWaiting();
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    caches.open(CACHE).then(async (cache) => {
      // The page itself, whatever its query, is this build's page.
      const hit = request.mode === "navigate" ? await cache.match("./") : await cache.match(request, { ignoreSearch: true });
      return hit || fetch(request);
    }));
});
