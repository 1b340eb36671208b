// The framework's page API, put on the page as window.__WEBAPP__ before the page's own scripts.
//   core.invoke(cmd, args)          -> promise of the command's JSON result; rejects with the
//                                      error text
//   event.listen(name, handler)     -> promise of an unlisten function
//   event.emit(name, payload)       -> promise; every webview's listeners of `name` get it
//   event.emit_to(label, name, payload)
// Commands travel as POST requests to the framework's command scheme; the native side learns
// the calling frame from the request's Origin header, which the page cannot set. Once the
// document has been told it is being left (beforeunload, pagehide), a call with a small body is
// sent with keepalive, so that the pending navigation does not cancel it before the old document
// is gone (such bodies may add up to 64 KiB in flight); larger bodies, and every call while no
// navigation is under way, travel as plain requests: the engine's keepalive handling costs a
// sixth of a small call's round trip.
(function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__WEBAPP__')) {
    return;
  }

  // Taken before any page script runs, so a page that replaces them later changes nothing here.
  const fetchRequest = window.fetch.bind(window);
  const encode = encodeURIComponent;
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const isView = ArrayBuffer.isView;
  const encoder = new TextEncoder();
  const endpoint = 'ipc://localhost/';
  const keepaliveQuota = 65536;
  let keepaliveInFlight = 0;
  let leaving = false;
  // Captured on the window, before the page's own listeners, which may stop the event.
  window.addEventListener('beforeunload', function () { leaving = true; }, true);
  window.addEventListener('pagehide', function () { leaving = true; }, true);
  // A document brought back from the page cache is settled again. A navigation that was called
  // off leaves the calls with keepalive: slower, never lost.
  window.addEventListener('pageshow', function (event) {
    if (event.persisted) {
      leaving = false;
    }
  }, true);

  // The body's size in bytes; a text longer than the quota in code units is beyond it in bytes
  // too, and is not measured.
  function bodyBytes(body) {
    if (body === undefined) {
      return 0;  // what JSON cannot write (a function, say) goes as an empty body
    }
    if (typeof body !== 'string') {
      return body.byteLength;
    }
    return body.length > keepaliveQuota ? Infinity : encoder.encode(body).length;
  }

  function errorText(error) {
    if (typeof error === 'string') {
      return error;
    }
    return 'the command transport failed: ' + String(error && error.message ? error.message : error);
  }

  // Always gives a promise: arguments that cannot be written as JSON (a cycle, a BigInt) and a
  // name that cannot be encoded reject it too.
  function invoke(cmd, args) {
    let request;
    let bytes;
    let keepalive;
    try {
      let body;
      let type;
      if (args instanceof ArrayBuffer || isView(args)) {
        body = args;
        type = 'application/octet-stream';
      } else {
        body = stringify(args === undefined ? {} : args);
        type = 'application/json';
      }
      bytes = leaving ? bodyBytes(body) : Infinity;
      keepalive = keepaliveInFlight + bytes <= keepaliveQuota;
      request = fetchRequest(endpoint + encode(String(cmd)), {
        method: 'POST',
        body: body,
        headers: { 'Content-Type': type },
        cache: 'no-store',
        credentials: 'omit',
        keepalive: keepalive,
      });
      if (keepalive) {
        keepaliveInFlight += bytes;
      }
    } catch (error) {
      return Promise.reject(errorText(error));
    }
    const answer = request.then(
      function (response) {
        return response.text().then(function (text) {
          if (!response.ok) {
            throw text;
          }
          return text === '' ? null : parse(text);
        });
      },
      function (error) {
        throw errorText(error);
      });
    // A keepalive call counts against the quota until its answer has been read whole.
    if (keepalive) {
      const released = function () {
        keepaliveInFlight -= bytes;
      };
      answer.then(released, released);
    }
    return answer;
  }

  // Listener id -> { event, handler }, for this document only. The ids start at a random point
  // so that two frames of one origin in a webview do not share them. Events are delivered to
  // the top frame's listeners.
  const listeners = new Map();
  const randomBase = window.crypto && window.crypto.getRandomValues
    ? window.crypto.getRandomValues(new Uint32Array(1))[0]
    : Math.floor(Math.random() * 4294967296);
  let nextId = randomBase * 1048576 + 1;

  function listen(event, handler) {
    if (typeof handler !== 'function') {
      return Promise.reject('event.listen needs a handler function');
    }
    const id = nextId++;
    listeners.set(id, { event: String(event), handler: handler });
    return invoke('plugin:event|listen', { event: String(event), handler: id }).then(
      function () {
        return function unlisten() {
          if (!listeners.delete(id)) {
            return Promise.resolve(null);
          }
          return invoke('plugin:event|unlisten', { event: String(event), eventId: id });
        };
      },
      function (error) {
        listeners.delete(id);
        throw error;
      });
  }

  function emit(event, payload) {
    return invoke('plugin:event|emit', { event: String(event), payload: payload === undefined ? null : payload });
  }

  function emitTo(target, event, payload) {
    return invoke('plugin:event|emit_to', {
      target: String(target),
      event: String(event),
      payload: payload === undefined ? null : payload,
    });
  }

  // Called by the native side with one event for this document's listeners.
  function deliver(event, payload) {
    listeners.forEach(function (entry, id) {
      if (entry.event !== event) {
        return;
      }
      try {
        entry.handler({ event: event, id: id, payload: payload });
      } catch (error) {
        setTimeout(function () { throw error; });
      }
    });
  }

  const eventApi = { listen: listen, emit: emit, emit_to: emitTo };
  Object.defineProperty(eventApi, '__deliver', { value: deliver });
  const api = {
    core: Object.freeze({ invoke: invoke }),
    event: Object.freeze(eventApi),
  };
  Object.defineProperty(window, '__WEBAPP__', {
    value: Object.freeze(api),
    writable: false,
    enumerable: false,
    configurable: false,
  });
})();
