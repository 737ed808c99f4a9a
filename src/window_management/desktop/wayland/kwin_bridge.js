// Lumetto's errand inside KWin. Lumetto writes one line before this text,
//   var request = {"token": "...", "reply": {"service", "path", "interface", "method"}, "actions": [...]};
// loads the whole through org.kde.KWin /Scripting, runs it once and unloads it. The script carries out
// the actions in order, then sends back over D-Bus one JSON text: every window with what Lumetto reads
// of it, the screens, and the errors of the actions that could not be done. KWin 5.27 and 6 both.
(function () {
  "use strict";

  function allWindows() {
    return workspace.windowList ? workspace.windowList() : workspace.clientList();
  }

  function idOf(w) {
    return String(w.internalId);
  }

  function rectOf(r) {
    return { x: Math.round(r.x), y: Math.round(r.y), width: Math.round(r.width), height: Math.round(r.height) };
  }

  function near(a, b) {
    return Math.abs(a.x - b.x) <= 1 && Math.abs(a.y - b.y) <= 1 && Math.abs(a.width - b.width) <= 1 &&
        Math.abs(a.height - b.height) <= 1;
  }

  // KWin publishes no maximise state to scripts: a window that fills the area a maximised window gets
  // is taken for maximised.
  function describe(w) {
    var frame = rectOf(w.frameGeometry);
    var area = rectOf(workspace.clientArea(KWin.MaximizeArea, w));
    return {
      id: idOf(w),
      caption: String(w.caption),
      resource_class: String(w.resourceClass),
      resource_name: String(w.resourceName),
      pid: w.pid,
      frame: frame,
      area: area,
      minimized: !!w.minimized,
      maximized: !w.fullScreen && near(frame, area),
      full_screen: !!w.fullScreen,
      keep_above: !!w.keepAbove,
      normal: !!w.normalWindow,
      dialog: !!w.dialog,
      special: !!w.specialWindow,
      hidden: !!w.hidden,
      modal: !!w.modal,
      transient_for: w.transientFor ? idOf(w.transientFor) : "",
      active: !!w.active,
      stacking: w.stackingOrder
    };
  }

  function screens() {
    var out = [];
    var desktop = workspace.currentDesktop;
    if (workspace.screens) {  // KWin 6: outputs
      for (var i = 0; i < workspace.screens.length; ++i) {
        var output = workspace.screens[i];
        out.push({ name: String(output.name), screen: rectOf(output.geometry),
                   work: rectOf(workspace.clientArea(KWin.MaximizeArea, output, workspace.currentDesktop)) });
      }
    } else {
      for (var n = 0; n < workspace.numScreens; ++n) {
        out.push({ name: "screen " + (n + 1), screen: rectOf(workspace.clientArea(KWin.ScreenArea, n, desktop)),
                   work: rectOf(workspace.clientArea(KWin.MaximizeArea, n, desktop)) });
      }
    }
    return out;
  }

  function activate(w) {
    if ("activeWindow" in workspace) {
      workspace.activeWindow = w;
    } else {
      workspace.activeClient = w;
    }
  }

  function apply(action, w) {
    switch (action.do) {
      case "geometry":
        w.frameGeometry = { x: action.x, y: action.y, width: action.width, height: action.height };
        break;
      case "minimize":
        w.minimized = true;
        break;
      case "maximize":
        w.minimized = false;
        if (w.fullScreen) w.fullScreen = false;
        w.setMaximize(true, true);
        break;
      case "normal":  // full screen is left first, then maximised, then minimised
        if (w.fullScreen) w.fullScreen = false;
        w.setMaximize(false, false);
        w.minimized = false;
        break;
      case "full_screen":
        w.minimized = false;
        w.fullScreen = true;
        break;
      case "activate":
        w.minimized = false;
        activate(w);
        break;
      case "keep_above":
        w.keepAbove = !!action.value;
        break;
      case "close":
        w.closeWindow();
        break;
      default:
        throw new Error("unknown action " + action.do);
    }
  }

  var errors = [];
  var byId = {};
  var list = allWindows();
  for (var i = 0; i < list.length; ++i) byId[idOf(list[i])] = list[i];
  var actions = request.actions || [];
  for (var a = 0; a < actions.length; ++a) {
    var w = byId[actions[a].window];
    if (!w) {
      errors.push({ window: actions[a].window, error: "no such window" });
      continue;
    }
    try {
      apply(actions[a], w);
    } catch (e) {
      errors.push({ window: actions[a].window, error: String(e) });
    }
  }

  var windows = [];
  list = allWindows();
  for (var j = 0; j < list.length; ++j) {
    if (list[j].managed && !list[j].deleted) windows.push(describe(list[j]));
  }
  var answer = { token: request.token, windows: windows, screens: screens(), errors: errors };
  callDBus(request.reply.service, request.reply.path, request.reply.interface, request.reply.method,
           JSON.stringify(answer));
})();
