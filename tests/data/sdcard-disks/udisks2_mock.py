'''A stand-in for the UDisks2 storage service, for python3-dbusmock.

Written for dashplay's tests (same licence as dashplay). Parameters (JSON):
  version: the Manager's Version ("2.9.4")
  drives:  [{name, removable, media_removable}]
  blocks:  [{name, device, drive, label, uuid, size, number, offset, mount,
             image, fail, mounted, delay}]
A block with "mount" has a Filesystem; "mounted" (default true) says whether
it is mounted now. Format runs a job whose progress goes 0.25, 0.5, 0.75, 1
and fails with the block's "fail" text when it has one, waiting "delay" seconds
before each step. OpenDevice opens the
block's "image" file. Every call is in the mock's call log (GetCalls).
'''

import os
import time

import dbus
import dbusmock
from dbusmock import mockobject

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2'
MAIN_IFACE = 'org.freedesktop.UDisks2'
SYSTEM_BUS = True
IS_OBJECT_MANAGER = True

BLOCK = 'org.freedesktop.UDisks2.Block'
FILESYSTEM = 'org.freedesktop.UDisks2.Filesystem'
PARTITION = 'org.freedesktop.UDisks2.Partition'
DRIVE = 'org.freedesktop.UDisks2.Drive'
JOB = 'org.freedesktop.UDisks2.Job'
MANAGER = 'org.freedesktop.UDisks2.Manager'


def path_bytes(text):
    return dbus.ByteArray(text.encode() + b'\0')


def mount_points(text):
    return dbus.Array([path_bytes(text)] if text else [], signature='ay')


def run_job(block, operation, fail, delay):
    main = mockobject.objects[MAIN_OBJ]
    main.job_count = getattr(main, 'job_count', 0) + 1
    path = f'{MAIN_OBJ}/jobs/{main.job_count}'
    main.AddObject(path, JOB, {
        'Operation': dbus.String(operation),
        'Progress': dbus.Double(0.0),
        'ProgressValid': dbus.Boolean(True),
        'Objects': dbus.Array([dbus.ObjectPath(block.path)], signature='o'),
        'Cancelable': dbus.Boolean(True),
        'StartedByUID': dbus.UInt32(0),
    }, [])
    main.object_manager_emit_added(path)
    job = mockobject.objects[path]
    steps = [0.25, 0.5] if fail else [0.25, 0.5, 0.75, 1.0]
    for step in steps:
        time.sleep(delay)
        job.UpdateProperties(JOB, {'Progress': dbus.Double(step)})
    job.EmitSignal(JOB, 'Completed', 'bs', [not fail, fail or ''])
    main.RemoveObject(path)


def block_format(self, fs_type, options):
    fail = self.setup.get('fail')
    run_job(self, 'format-erase', fail, self.setup.get('delay', 0))
    if fail:
        raise dbus.exceptions.DBusException(fail, name='org.freedesktop.UDisks2.Error.Failed')
    self.UpdateProperties(BLOCK, {'IdLabel': dbus.String(options.get('label', '')),
                                  'IdType': dbus.String(fs_type)})


def block_open_device(self, mode, options):
    image = self.setup.get('image')
    if not image:
        raise dbus.exceptions.DBusException('no such device', name='org.freedesktop.UDisks2.Error.Failed')
    flags = os.O_RDWR if mode == 'rw' else os.O_RDONLY
    fd = os.open(image, flags)
    try:
        return dbus.types.UnixFd(fd)
    finally:
        os.close(fd)


def fs_unmount(self, options):
    self.UpdateProperties(FILESYSTEM, {'MountPoints': mount_points('')})


def fs_mount(self, options):
    where = self.setup['mount']
    self.UpdateProperties(FILESYSTEM, {'MountPoints': mount_points(where)})
    return where


def load(mock, parameters):
    mock.AddObject(f'{MAIN_OBJ}/Manager', MANAGER,
                   {'Version': dbus.String(parameters.get('version', '2.9.4'))}, [])
    for drive in parameters.get('drives', []):
        mock.AddObject(f'{MAIN_OBJ}/drives/{drive["name"]}', DRIVE, {
            'Removable': dbus.Boolean(drive.get('removable', False)),
            'MediaRemovable': dbus.Boolean(drive.get('media_removable', False)),
            'Id': dbus.String(drive['name']),
        }, [])
    for setup in parameters.get('blocks', []):
        path = f'{MAIN_OBJ}/block_devices/{setup["name"]}'
        drive = setup.get('drive')
        mock.AddObject(path, BLOCK, {
            'Device': path_bytes(setup['device']),
            'PreferredDevice': path_bytes(setup['device']),
            'Size': dbus.UInt64(setup.get('size', 0)),
            'DeviceNumber': dbus.UInt64(setup.get('number', 0)),
            'Drive': dbus.ObjectPath(f'{MAIN_OBJ}/drives/{drive}' if drive else '/'),
            'IdLabel': dbus.String(setup.get('label', '')),
            'IdUUID': dbus.String(setup.get('uuid', '')),
            'IdType': dbus.String('vfat'),
            'ReadOnly': dbus.Boolean(False),
        }, [])
        block = mockobject.objects[path]
        block.setup = setup
        block.AddMethods(BLOCK, [
            ('Format', 'sa{sv}', '', block_format),
            ('OpenDevice', 'sa{sv}', 'h', block_open_device),
        ])
        if 'mount' in setup:
            where = setup['mount'] if setup.get('mounted', True) else ''
            block.AddProperties(FILESYSTEM, {'MountPoints': mount_points(where)})
            block.AddMethods(FILESYSTEM, [
                ('Mount', 'a{sv}', 's', fs_mount),
                ('Unmount', 'a{sv}', '', fs_unmount),
            ])
        if 'offset' in setup:
            block.AddProperties(PARTITION, {'Offset': dbus.UInt64(setup['offset'])})
