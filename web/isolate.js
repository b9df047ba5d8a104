// Cross-origin isolation without server headers.
//
// The programs run on worker threads that share the module's memory, which a
// browser allows only to a cross-origin isolated page.  A plain static host
// (python3 -m http.server, a project page) cannot send the two headers that
// make a page isolated, so this file, installed as the page's service worker,
// adds them to every response of the page's own origin.  Loaded as a plain
// script it installs itself and reloads the page once; the page knows the
// outcome from `celkitIsolation` (isolated, reloading, or why not).
"use strict";

if (typeof window === "undefined") {
  // The service worker.
  self.addEventListener("install", () => self.skipWaiting());
  self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));
  self.addEventListener("fetch", (event) => {
    const request = event.request;
    if (request.cache === "only-if-cached" && request.mode !== "same-origin") {
      return;
    }
    event.respondWith(
      fetch(request).then((response) => {
        if (response.status === 0 || new URL(request.url).origin !== self.location.origin) {
          return response;
        }
        const headers = new Headers(response.headers);
        headers.set("Cross-Origin-Opener-Policy", "same-origin");
        headers.set("Cross-Origin-Embedder-Policy", "require-corp");
        headers.set("Cross-Origin-Resource-Policy", "same-origin");
        return new Response(response.body, {
          status: response.status,
          statusText: response.statusText,
          headers,
        });
      })
    );
  });
} else {
  window.celkitIsolation = (() => {
    if (window.crossOriginIsolated) {
      sessionStorage.removeItem("celkit-isolation-reload");
      return { isolated: true };
    }
    if (location.protocol === "file:") {
      return {
        isolated: false,
        why:
          "This page was opened as a file. Browsers run its programs only from a web " +
          "address: serve the folder (scripts/web.sh, or python3 -m http.server in it) " +
          "and open the address it prints.",
      };
    }
    if (!window.isSecureContext || !("serviceWorker" in navigator)) {
      return {
        isolated: false,
        why:
          "This browser cannot isolate the page here (no service workers on an address " +
          "that is neither https nor 127.0.0.1/localhost): serve it over https, or from " +
          "this machine.",
      };
    }
    if (sessionStorage.getItem("celkit-isolation-reload")) {
      sessionStorage.removeItem("celkit-isolation-reload");
      return {
        isolated: false,
        why:
          "The page's service worker did not make it cross-origin isolated (a private " +
          "window, or service workers turned off?). The programs need shared memory.",
      };
    }
    const script = document.currentScript ? document.currentScript.src : "isolate.js";
    navigator.serviceWorker.register(script).then(
      (registration) => {
        sessionStorage.setItem("celkit-isolation-reload", "1");
        const reload = () => location.reload();
        if (registration.active && navigator.serviceWorker.controller) {
          reload();
        } else {
          navigator.serviceWorker.addEventListener("controllerchange", reload);
        }
      },
      (error) => {
        window.celkitIsolation = { isolated: false, why: "Service worker refused: " + error };
      }
    );
    return { isolated: false, reloading: true };
  })();
}
