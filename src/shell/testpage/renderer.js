// Stand-in page used until the real page is built: it shows the state the
// shell answers and follows its change events, through window.vemlo only.
(function () {
  "use strict";
  var root = document.getElementById("root");
  var head = document.createElement("div");
  head.textContent = "vemlo";
  head.setAttribute("data-drag", "");
  head.style.cssText = "padding:12px 16px;font-weight:700;font-size:18px;cursor:move;user-select:none";
  head.addEventListener("mousedown", function (e) { if (e.button === 0) window.vemlo.startDragging(); });
  var status = document.createElement("div");
  status.id = "status";
  status.style.cssText = "padding:0 16px 8px";
  var pre = document.createElement("pre");
  pre.id = "state";
  pre.style.cssText = "margin:0;padding:0 16px;white-space:pre-wrap;word-break:break-all;font-size:11px";
  root.appendChild(head);
  root.appendChild(status);
  root.appendChild(pre);
  window.__vemloChanges = 0;
  function refresh() {
    window.vemlo.invoke("state").then(function (s) {
      status.textContent = s.prefs.paused ? "Paused" : s.open ? "Now: " + s.open.app : "Tracking";
      pre.textContent = JSON.stringify(s, null, 1);
      document.body.setAttribute("data-ready", "1");
    }, function (err) { status.textContent = "error: " + err; });
  }
  window.vemlo.listen("vemlo:changed", function () { window.__vemloChanges++; refresh(); });
  refresh();
})();
