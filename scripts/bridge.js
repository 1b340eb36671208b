// Page scripts of the Solvane shell. They run at document start in the top frame of every page
// of the shell's windows, after the shell has set window.__OM_PANEL_URL (and, in the main
// window, window.__OM_BOOT_LANG). Neither may break a page: every failure is swallowed.

// Desktop bridge: answers the panel's "ormel.tts." window messages with the shell's speech
// commands, and tells the panel that it runs inside the desktop shell.
(function () {
  'use strict';
  try {
    if (window.__ORMEL_DESKTOP_BRIDGE_INSTALLED__) {
      return;
    }
    window.__ORMEL_DESKTOP_BRIDGE_INSTALLED__ = true;
    window.__ORMEL_DESKTOP__ = true;
  } catch (error) {
    return;
  }

  // Written in at build time from the build's home domain.
  var HOME_DOMAIN = '@SOLVANE_HOME_DOMAIN@';
  var MAX_TEXT = 400;
  var MESSAGE_PREFIX = 'ormel.tts.';
  var DEFAULT_LANG = 'fa-IR';
  var DEFAULT_RATE = 1.0;

  function ignore() {}

  // The framework's invoke function, looked up anew on every call so that it does not matter
  // whether the framework's page API is set up before or after this script. A promise, or null.
  function invoke(command, args) {
    try {
      var api = window.__WEBAPP__;
      var core = api && api.core;
      if (!core || typeof core.invoke !== 'function') {
        return null;
      }
      var result = core.invoke(command, args);
      if (result && typeof result.then === 'function') {
        // Nothing is reported back for a refused or failed command.
        result.then(ignore, ignore);
      }
      return result;
    } catch (error) {
      return null;
    }
  }

  // Whether native speech exists is asked once per document. While that question is pending,
  // callers are answered false at once instead of waiting for it.
  var nativeTtsProbed = false;
  var nativeTtsAvailable = false;

  function probeNativeTts(answer) {
    if (nativeTtsProbed) {
      answer(nativeTtsAvailable);
      return;
    }
    nativeTtsProbed = true;
    var pending = invoke('tts_available', {});
    if (!pending || typeof pending.then !== 'function') {
      nativeTtsAvailable = false;
      answer(false);
      return;
    }
    pending.then(
      function (available) {
        nativeTtsAvailable = Boolean(available);
        answer(nativeTtsAvailable);
      },
      function () {
        nativeTtsAvailable = false;
        answer(false);
      }).then(ignore, ignore);
  }

  function endsWith(text, suffix) {
    return text.length >= suffix.length && text.slice(text.length - suffix.length) === suffix;
  }

  // The page's own origin, the home domain with every subdomain, and loopback by name or
  // IPv4 address, on any scheme and port.
  function isTrustedOrigin(origin) {
    if (origin === location.origin) {
      return true;
    }
    var host;
    try {
      host = new URL(origin).hostname;
    } catch (error) {
      return false;
    }
    return host === HOME_DOMAIN || endsWith(host, '.' + HOME_DOMAIN) || host === 'localhost' ||
      host === '127.0.0.1';
  }

  // The first MAX_TEXT UTF-16 units, trimmed. A cut through a surrogate pair drops its first
  // half: a lone surrogate cannot travel as JSON, and the whole text would go unspoken.
  function spokenText(text) {
    var cut = text.slice(0, MAX_TEXT);
    var last = cut.charCodeAt(cut.length - 1);
    if (cut.length === MAX_TEXT && last >= 0xD800 && last <= 0xDBFF) {
      cut = cut.slice(0, MAX_TEXT - 1);
    }
    return cut.trim();
  }

  function speak(data) {
    if (typeof data.text !== 'string') {
      return;
    }
    var text = spokenText(data.text);
    if (!text) {
      return;
    }
    var lang = typeof data.lang === 'string' ? data.lang : DEFAULT_LANG;
    var rate = data.rate;
    if (typeof rate !== 'number' || !(rate > 0 && rate <= 2)) {
      rate = DEFAULT_RATE;
    }
    probeNativeTts(function (available) {
      if (available) {
        invoke('tts_speak', { text: text, lang: lang, rate: rate });
      }
    });
  }

  function stop() {
    if (nativeTtsAvailable === true) {
      invoke('tts_stop', {});
    }
  }

  function answerPing(event) {
    var origin = event.origin;
    var source = event.source;
    probeNativeTts(function (available) {
      if (!available) {
        return;
      }
      try {
        (source || window).postMessage({ type: 'ormel.tts.pong' }, origin === 'null' ? '*' : origin);
      } catch (error) {
        // The sender went away or cannot be posted to: it gets no answer.
      }
    });
  }

  function onMessage(event) {
    var data = event.data;
    if (!data || typeof data.type !== 'string' || data.type.indexOf(MESSAGE_PREFIX) !== 0) {
      return;
    }
    if (!isTrustedOrigin(event.origin)) {
      return;
    }
    if (data.type === 'ormel.tts.speak') {
      speak(data);
    } else if (data.type === 'ormel.tts.stop') {
      stop();
    } else if (data.type === 'ormel.tts.ping') {
      answerPing(event);
    }
  }

  try {
    window.addEventListener('message', function (event) {
      try {
        onMessage(event);
      } catch (error) {
        // A message the bridge cannot read is dropped.
      }
    });
  } catch (error) {
    // Without a listener the page simply sees no native speech.
  }
})();

// Scope guard: a window of the shell shows its own panel. When the top-level document is the
// platform's launcher page on the start address's origin, or was reached from it, the window
// goes back to its start address (window.__OM_PANEL_URL), at most a few times in a row.
(function () {
  'use strict';
  var KEEP_PARAMS = ['auth', 'next', 'redirect', 'share', 'ormel_sso', 'signin', 'login', 'ticket'];
  var LAUNCHER_ENTRY_PATHS = ['', '/', '/index.html', '/index.htm', '/home'];
  var OWN_PANEL_PATH = /^\/app\/[^/]+/;
  var BROWSER_PANEL_PATH = '/app/browser';
  var BOUNCE_KEY = 'ormel.scope.bounce';
  var BOUNCE_WINDOW_MS = 15000;
  var BOUNCE_LIMIT = 3;
  var ADDRESS_COUNTER = 'omb';
  var ADDRESS_COUNTER_PATTERN = /[?&]omb=(\d+)/;
  var ADDRESS_LIMIT = 2;

  function isLauncherEntry(path) {
    return LAUNCHER_ENTRY_PATHS.indexOf(path) !== -1;
  }

  function sameOrigin(a, b) {
    // An opaque origin ("null") is the same as no other.
    return a.origin !== 'null' && a.origin === b.origin;
  }

  // The address to go back to from `here`, or the empty string to stay. No side effects.
  function scopeTarget(start, here, referrer) {
    try {
      var startUrl = new URL(start);
      var hereUrl = new URL(here);
      if (!sameOrigin(startUrl, hereUrl)) {
        return '';
      }
      var panel = OWN_PANEL_PATH.exec(startUrl.pathname);
      if (!panel || panel[0] === BROWSER_PANEL_PATH) {
        return '';
      }
      var ownPath = panel[0];
      var path = hereUrl.pathname;
      if (path === ownPath || path.indexOf(ownPath + '/') === 0) {
        return '';
      }
      for (var i = 0; i < KEEP_PARAMS.length; i++) {
        if (hereUrl.searchParams.has(KEEP_PARAMS[i])) {
          return '';
        }
      }
      if (isLauncherEntry(path)) {
        return startUrl.href;
      }
      if (referrer) {
        var from = new URL(referrer);
        if (sameOrigin(from, startUrl) && isLauncherEntry(from.pathname)) {
          return startUrl.href;
        }
      }
      return '';
    } catch (error) {
      return '';
    }
  }

  // Counts the return in session storage: true to go back, false when the run has had its
  // returns. Throws when session storage cannot be used or holds no valid record.
  function countReturnInStorage() {
    var storage = window.sessionStorage;
    var now = Date.now();
    var returns = 0;
    var stored = storage.getItem(BOUNCE_KEY);
    if (stored) {
      var record = JSON.parse(stored);
      if (record && typeof record.t === 'number' && now - record.t < BOUNCE_WINDOW_MS &&
          typeof record.n === 'number') {
        returns = record.n | 0;
      }
    }
    if (returns >= BOUNCE_LIMIT) {
      return false;
    }
    storage.setItem(BOUNCE_KEY, JSON.stringify({ n: returns + 1, t: now }));
    return true;
  }

  // Without session storage the count travels in the address the window goes back to.
  function returnWithAddressCounter(here, target) {
    try {
      var counted = ADDRESS_COUNTER_PATTERN.exec(here);
      var seen = counted ? parseInt(counted[1], 10) : 0;
      if (seen >= ADDRESS_LIMIT) {
        return;
      }
      var url = new URL(target);
      url.searchParams.set(ADDRESS_COUNTER, String(seen + 1));
      location.replace(url.href);
    } catch (error) {
      // The window stays where it is.
    }
  }

  try {
    if (window.__OM_SCOPE_GUARD__) {
      return;
    }
    window.__OM_SCOPE_GUARD__ = true;
    window.__omScopeTarget = scopeTarget;
    if (window.top !== window.self) {
      return;
    }
    var start = window.__OM_PANEL_URL;
    if (typeof start !== 'string' || start === '') {
      return;
    }
    var here = String(location.href);
    var referrer = '';
    try {
      referrer = String(document.referrer || '');
    } catch (error) {
      referrer = '';
    }
    var target = scopeTarget(start, here, referrer);
    if (!target) {
      return;
    }
    var goBack;
    try {
      goBack = countReturnInStorage();
    } catch (error) {
      returnWithAddressCounter(here, target);
      return;
    }
    if (goBack) {
      location.replace(target);
    }
  } catch (error) {
    // The guard never breaks a page.
  }
})();
