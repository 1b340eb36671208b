// Desktop bridge of the Solvane shell. Runs at document start in every panel window, after the
// shell has set window.__OM_PANEL_URL and window.__OM_BOOT_LANG.
(function () {
  "use strict";
  if (window.__ORMEL_DESKTOP_BRIDGE_INSTALLED__) {
    return;
  }
})();
