// scrollwick's bridge into GNOME Shell (43 and 44): the windows with their processes, activating
// and minimising one, and the workspaces, which a Wayland client cannot have otherwise. It owns
// org.scrollwick.GnomeShell1 on the session bus and exports the interface that
// org.scrollwick.GnomeShell1.xml beside it describes at /org/scrollwick/GnomeShell1.
//
// The session bus may admit other users (root always); they may neither read the user's window
// titles nor move the user's windows, so every call is answered only once the bus says the caller
// is the user who runs the Shell.
'use strict';

const {Gio, GLib, Meta} = imports.gi;
const Main = imports.ui.main;
const ExtensionUtils = imports.misc.extensionUtils;

const BUS_NAME = 'org.scrollwick.GnomeShell1';
const OBJECT_PATH = '/org/scrollwick/GnomeShell1';
const NO_SUCH_WINDOW = 'org.scrollwick.GnomeShell1.Error.NoSuchWindow';
const MANAGED_TYPES = [
    Meta.WindowType.NORMAL, Meta.WindowType.DIALOG, Meta.WindowType.MODAL_DIALOG,
    Meta.WindowType.UTILITY,
];

function managedWindows() {
    // The actors are in stacking order, bottom first.
    return global.get_window_actors()
        .map(actor => actor.meta_window)
        .filter(w => !w.is_override_redirect() && MANAGED_TYPES.includes(w.get_window_type()))
        .reverse();
}

function windowById(id) {
    return managedWindows().find(w => w.get_stable_sequence() === id) ?? null;
}

function describe(w) {
    const content = w.frame_rect_to_client_rect(w.get_frame_rect());
    const workspace = w.is_on_all_workspaces() ? null : w.get_workspace();
    return [
        w.get_stable_sequence(), Math.max(w.get_pid(), 0), w.get_wm_class() ?? '',
        w.get_title() ?? '', content.x, content.y, content.width, content.height,
        w.minimized, w.has_focus(), workspace ? workspace.index() : -1,
    ];
}

class Bridge {
    constructor(interfaceXml) {
        this._uid = new Gio.Credentials().get_unix_user();
        this._object = Gio.DBusExportedObject.wrapJSObject(interfaceXml, this);
        this._signals = [];
        this._changedLater = 0;
    }

    start() {
        const changed = () => this._queueChanged();
        const display = global.display;
        const workspaces = global.workspace_manager;
        this._signals = [
            [display, display.connect('notify::focus-window', changed)],
            [display, display.connect('window-created', changed)],
            [workspaces, workspaces.connect('active-workspace-changed', changed)],
            [workspaces, workspaces.connect('notify::n-workspaces', changed)],
            [global.window_manager, global.window_manager.connect('minimize', changed)],
            [global.window_manager, global.window_manager.connect('unminimize', changed)],
            [global.window_manager, global.window_manager.connect('destroy', changed)],
        ];
        this._object.export(Gio.DBus.session, OBJECT_PATH);
        this._name = Gio.bus_own_name_on_connection(Gio.DBus.session, BUS_NAME,
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    stop() {
        Gio.bus_unown_name(this._name);
        this._object.unexport();
        for (const [source, id] of this._signals)
            source.disconnect(id);
        this._signals = [];
        if (this._changedLater)
            GLib.source_remove(this._changedLater);
        this._changedLater = 0;
    }

    // One signal for a burst of changes (a workspace switch refocuses too), sent once the Shell
    // has settled what ListWindows shows.
    _queueChanged() {
        if (this._changedLater)
            return;
        this._changedLater = GLib.idle_add(GLib.PRIORITY_DEFAULT, () => {
            this._changedLater = 0;
            this._object.emit_signal('Changed', null);
            return GLib.SOURCE_REMOVE;
        });
    }

    // Runs `answer` for the call when the bus says its sender is this user; refuses it otherwise.
    _forUserOnly(invocation, answer) {
        const sender = invocation.get_sender();
        invocation.get_connection().call('org.freedesktop.DBus', '/org/freedesktop/DBus',
            'org.freedesktop.DBus', 'GetConnectionUnixUser', new GLib.Variant('(s)', [sender]),
            new GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE, -1, null, (connection, result) => {
                let uid = -1;
                try {
                    [uid] = connection.call_finish(result).deepUnpack();
                } catch (e) {
                    uid = -1;
                }
                if (uid !== this._uid) {
                    invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                        `only user ${this._uid}, who runs this GNOME Shell, may use ${BUS_NAME}`);
                    return;
                }
                try {
                    answer();
                } catch (e) {
                    invocation.return_dbus_error('org.freedesktop.DBus.Error.Failed', `${e}`);
                }
            });
    }

    ListWindowsAsync(params, invocation) {
        this._forUserOnly(invocation, () => {
            invocation.return_value(new GLib.Variant('(a(uissiiiibbi))',
                [managedWindows().map(describe)]));
        });
    }

    ActivateAsync([id], invocation) {
        this._forUserOnly(invocation, () => {
            const w = windowById(id);
            if (!w) {
                invocation.return_dbus_error(NO_SUCH_WINDOW, `no window ${id}`);
                return;
            }
            // Shows its workspace first, as the overview does. A call comes with no event, whose
            // time global.get_current_time() would give: the Shell's clock now stands for it.
            Main.activateWindow(w, global.display.get_current_time_roundtrip());
            invocation.return_value(null);
        });
    }

    MinimizeAsync([id], invocation) {
        this._forUserOnly(invocation, () => {
            const w = windowById(id);
            if (!w) {
                invocation.return_dbus_error(NO_SUCH_WINDOW, `no window ${id}`);
                return;
            }
            w.minimize();
            invocation.return_value(null);
        });
    }

    GetWorkspacesAsync(params, invocation) {
        this._forUserOnly(invocation, () => {
            const workspaces = global.workspace_manager;
            invocation.return_value(new GLib.Variant('(ii)',
                [workspaces.get_active_workspace_index(), workspaces.n_workspaces]));
        });
    }

    ActivateWorkspaceAsync([index], invocation) {
        this._forUserOnly(invocation, () => {
            const workspaces = global.workspace_manager;
            if (index < 0 || index >= workspaces.n_workspaces) {
                invocation.return_dbus_error('org.freedesktop.DBus.Error.InvalidArgs',
                    `no workspace ${index}: there are ${workspaces.n_workspaces}`);
                return;
            }
            workspaces.get_workspace_by_index(index).activate(
                global.display.get_current_time_roundtrip());
            invocation.return_value(null);
        });
    }
}

class Extension {
    enable() {
        const file = ExtensionUtils.getCurrentExtension().dir.get_child(`${BUS_NAME}.xml`);
        const [, bytes] = file.load_contents(null);
        this._bridge = new Bridge(new TextDecoder().decode(bytes));
        this._bridge.start();
    }

    disable() {
        this._bridge.stop();
        this._bridge = null;
    }
}

function init() {
    return new Extension();
}
