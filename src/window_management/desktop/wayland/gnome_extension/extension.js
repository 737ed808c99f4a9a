// Lumetto's GNOME Shell extension (GNOME 43 and 44): offers app.lumetto.WindowLayouts on the session
// bus (the interface is app.lumetto.WindowLayouts.xml beside this file), so that Lumetto can list the
// windows and place them, which GNOME lets no other program do. Only Lumetto may call it: the caller's
// executable must be named lumetto (or one named in LUMETTO_WINDOW_LAYOUTS_CALLERS in the shell's
// environment, colon-separated, for Lumetto's own tests).
/* exported init */
'use strict';

const { Gio, GLib, Meta } = imports.gi;
const ExtensionUtils = imports.misc.extensionUtils;

const BUS_NAME = 'app.lumetto.WindowLayouts';
const OBJECT_PATH = '/app/lumetto/WindowLayouts';

function rectOf(r) {
    return { x: r.x, y: r.y, width: r.width, height: r.height };
}

function windowsNow() {
    return global.display.list_all_windows().filter(w => !w.is_override_redirect());
}

function describe(w) {
    const type = w.get_window_type();
    const transientFor = w.get_transient_for();
    return {
        id: String(w.get_id()),
        caption: w.get_title() || '',
        resource_class: w.get_wm_class() || '',
        pid: w.get_pid(),
        frame: rectOf(w.get_frame_rect()),
        area: rectOf(w.get_work_area_current_monitor()),
        minimized: w.minimized,
        maximized: w.get_maximized() === Meta.MaximizeFlags.BOTH,
        full_screen: w.is_fullscreen(),
        keep_above: w.is_above(),
        normal: type === Meta.WindowType.NORMAL,
        dialog: type === Meta.WindowType.DIALOG || type === Meta.WindowType.MODAL_DIALOG,
        special: w.is_skip_taskbar() && type !== Meta.WindowType.NORMAL,
        hidden: w.is_hidden() && !w.minimized,
        modal: type === Meta.WindowType.MODAL_DIALOG,
        transient_for: transientFor ? String(transientFor.get_id()) : '',
        active: w.has_focus(),
    };
}

function screens() {
    const out = [];
    const display = global.display;
    const workspace = global.workspace_manager.get_active_workspace();
    for (let i = 0; i < display.get_n_monitors(); i++) {
        out.push({
            name: `monitor ${i + 1}`,
            screen: rectOf(display.get_monitor_geometry(i)),
            work: rectOf(workspace.get_work_area_for_monitor(i)),
        });
    }
    return out;
}

function apply(action, w) {
    const now = global.get_current_time();
    switch (action.do) {
    case 'geometry':
        w.move_resize_frame(true, action.x, action.y, action.width, action.height);
        break;
    case 'minimize':
        w.minimize();
        break;
    case 'maximize':
        if (w.minimized)
            w.unminimize();
        if (w.is_fullscreen())
            w.unmake_fullscreen();
        w.maximize(Meta.MaximizeFlags.BOTH);
        break;
    case 'normal':  // full screen is left first, then maximised, then minimised
        if (w.is_fullscreen())
            w.unmake_fullscreen();
        if (w.get_maximized())
            w.unmaximize(Meta.MaximizeFlags.BOTH);
        if (w.minimized)
            w.unminimize();
        break;
    case 'full_screen':
        if (w.minimized)
            w.unminimize();
        w.make_fullscreen();
        break;
    case 'activate':
        w.activate(now);
        break;
    case 'keep_above':
        if (action.value)
            w.make_above();
        else
            w.unmake_above();
        break;
    case 'close':
        w.delete(now);
        break;
    default:
        throw new Error(`unknown action ${action.do}`);
    }
}

function act(actionsText) {
    const actions = JSON.parse(actionsText);
    if (!Array.isArray(actions))
        throw new Error('the actions are not a list');
    const byId = new Map(windowsNow().map(w => [String(w.get_id()), w]));
    const errors = [];
    for (const action of actions) {
        const w = byId.get(String(action.window));
        if (!w) {
            errors.push({ window: action.window, error: 'no such window' });
            continue;
        }
        try {
            apply(action, w);
        } catch (e) {
            errors.push({ window: action.window, error: String(e) });
        }
    }
    // In the display's own order, which raising a window does not change; the stacking on the side.
    const list = windowsNow();
    const place = new Map(global.display.sort_windows_by_stacking(list).map((w, i) => [w, i]));
    const described = list.map(w => Object.assign(describe(w), { stacking: place.get(w) }));
    return JSON.stringify({ windows: described, screens: screens(), errors });
}

// The executable's file name of the process behind a bus name, or '' when it cannot be told.
function callerExecutable(sender) {
    try {
        const reply = Gio.DBus.session.call_sync('org.freedesktop.DBus', '/org/freedesktop/DBus',
            'org.freedesktop.DBus', 'GetConnectionUnixProcessID', new GLib.Variant('(s)', [sender]),
            new GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE, 1000, null);
        const [pid] = reply.deepUnpack();
        return GLib.path_get_basename(GLib.file_read_link(`/proc/${pid}/exe`));
    } catch (e) {
        return '';
    }
}

function callerAllowed(sender) {
    const allowed = ['lumetto'];
    const extra = GLib.getenv('LUMETTO_WINDOW_LAYOUTS_CALLERS');
    if (extra)
        allowed.push(...extra.split(':').filter(name => name.length > 0));
    return allowed.includes(callerExecutable(sender));
}

class WindowLayouts {
    constructor(interfaceXml) {
        this._interfaceXml = interfaceXml;
        this._object = null;
        this._nameId = 0;
    }

    enable() {
        this._object = Gio.DBusExportedObject.wrapJSObject(this._interfaceXml, this);
        this._object.export(Gio.DBus.session, OBJECT_PATH);
        this._nameId = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    disable() {
        if (this._nameId) {
            Gio.bus_unown_name(this._nameId);
            this._nameId = 0;
        }
        if (this._object) {
            this._object.unexport();
            this._object = null;
        }
    }

    ActAsync(params, invocation) {
        if (!callerAllowed(invocation.get_sender())) {
            invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                'only Lumetto may place windows through this extension');
            return;
        }
        try {
            const [actionsText] = params;
            invocation.return_value(new GLib.Variant('(s)', [act(actionsText)]));
        } catch (e) {
            invocation.return_dbus_error('org.freedesktop.DBus.Error.InvalidArgs', String(e));
        }
    }
}

function init() {
    const me = ExtensionUtils.getCurrentExtension();
    const [, bytes] = me.dir.get_child('app.lumetto.WindowLayouts.xml').load_contents(null);
    return new WindowLayouts(new TextDecoder().decode(bytes));
}
