#!/usr/bin/env python3
"""Checks the installed udev rule for the PLC's USB device by running it, as udev would, on the
devices a plugged PLC (and its neighbours) make:

  udev_rule_check.py RULE_FILE VENDOR_ID

The rule file is parsed (match and assignment keys, GOTO and LABEL) and applied to each device
of the table below, with its chain of parent devices; the result must be the one the table
says: the PLC's tty gets TAG "uaccess" (the logged-in user may open it) and, like the PLC's USB
device, ID_MM_DEVICE_IGNORE=1 (ModemManager leaves it alone); a device of another vendor or
product, or a device that is not the PLC's tty, gets neither grant. The file must also sort
before 73-seat-late.rules, where systemd turns the uaccess tag into an access grant.

udevadm cannot test a rule in a container without the devices; this evaluator covers the keys
such a rule uses (ACTION, SUBSYSTEM, KERNEL, DEVPATH, DRIVER, ENV, ATTR, TAG and the parent
keys SUBSYSTEMS, KERNELS, DRIVERS, ATTRS, which must all match one device of the chain) and
refuses any other key, so that a rule it cannot judge fails instead of passing."""
import fnmatch
import os
import re
import sys

MATCH_OPS = ("==", "!=")
ASSIGN_OPS = ("=", "+=", "-=", ":=")
DEVICE_KEYS = {"ACTION", "SUBSYSTEM", "KERNEL", "DEVPATH", "DRIVER", "ENV", "ATTR", "TAG"}
PARENT_KEYS = {"SUBSYSTEMS", "KERNELS", "DRIVERS", "ATTRS"}
ASSIGN_KEYS = {"ENV", "TAG", "GOTO", "LABEL", "MODE", "GROUP", "OWNER", "SYMLINK"}

# KEY or KEY{attribute}, operator, "value", then a comma or the end of the rule.
TOKEN = re.compile(r'\s*([A-Z]+)(?:\{([^}]*)\})?\s*(==|!=|\+=|-=|:=|=)\s*'
                   r'"((?:[^"\\]|\\.)*)"\s*(,|$)')


class RuleError(Exception):
    pass


def parse_rules(text):
    """Returns a list of rules, each a list of (key, attribute, operator, value)."""
    rules = []
    logical = ""
    for number, line in enumerate(text.splitlines(), 1):
        if line.endswith("\\"):
            logical += line[:-1]
            continue
        logical += line
        stripped = logical.strip()
        logical = ""
        if not stripped or stripped.startswith("#"):
            continue
        pos, pairs = 0, []
        while pos < len(stripped):
            m = TOKEN.match(stripped, pos)
            if not m:
                raise RuleError("line %d: cannot read %r" % (number, stripped[pos:]))
            key, attr, op, value, _ = m.groups()
            known = (DEVICE_KEYS | PARENT_KEYS) if op in MATCH_OPS else ASSIGN_KEYS
            if key not in known:
                raise RuleError("line %d: the key %s%s is not one this check can judge"
                                % (number, key, op))
            pairs.append((key, attr, op, value))
            pos = m.end()
        rules.append(pairs)
    return rules


def pattern_matches(pattern, value):
    if value is None:
        value = ""
    return any(fnmatch.fnmatchcase(value, alternative) for alternative in pattern.split("|"))


def device_value(device, key, attr, env):
    if key == "ACTION":
        return device["action"]
    if key in ("SUBSYSTEM", "SUBSYSTEMS"):
        return device.get("subsystem")
    if key in ("KERNEL", "KERNELS"):
        return device.get("kernel")
    if key in ("DRIVER", "DRIVERS"):
        return device.get("driver")
    if key == "DEVPATH":
        return device.get("devpath")
    if key == "ENV":
        return env.get(attr)
    if key in ("ATTR", "ATTRS"):
        return device.get("attrs", {}).get(attr)
    raise AssertionError(key)


def run_rules(rules, chain, action):
    """Applies the rules to chain[0] (the event's device; chain[1:] its parents, nearest first).
    Returns (environment, tags)."""
    device = dict(chain[0], action=action)
    env = dict(device.get("env", {}))
    tags = set()
    labels = {}
    for index, rule in enumerate(rules):
        for key, _, op, value in rule:
            if key == "LABEL":
                labels[value] = index
    index = 0
    while index < len(rules):
        rule = rules[index]
        index += 1
        own = [p for p in rule if p[2] in MATCH_OPS and p[0] not in PARENT_KEYS]
        parent = [p for p in rule if p[2] in MATCH_OPS and p[0] in PARENT_KEYS]
        if not all(pattern_matches(v, device_value(device, k, a, env)) == (op == "==")
                   for k, a, op, v in own):
            continue
        if parent and not any(
                all(pattern_matches(v, device_value(d, k, a, env)) == (op == "==")
                    for k, a, op, v in parent)
                for d in chain):
            continue
        for key, attr, op, value in rule:
            if op in MATCH_OPS or key == "LABEL":
                continue
            if key == "ENV":
                env[attr] = value
            elif key == "TAG":
                if op == "-=":
                    tags.discard(value)
                else:
                    if op in ("=", ":="):
                        tags.clear()
                    tags.add(value)
            elif key == "GOTO":
                if value not in labels:
                    raise RuleError("GOTO \"%s\" has no LABEL" % value)
                index = labels[value]
    return env, tags


def plc_devices(vendor, product):
    """The devices one USB PLC makes, from the USB device down to its tty (nearest first)."""
    usb_device = {"subsystem": "usb", "kernel": "1-2", "devpath": "/devices/pci0000:00/usb1/1-2",
                  "attrs": {"idVendor": vendor, "idProduct": product},
                  "env": {"DEVTYPE": "usb_device", "MAJOR": "189"}}
    interface = {"subsystem": "usb", "kernel": "1-2:1.0", "driver": "cdc_acm",
                 "devpath": usb_device["devpath"] + "/1-2:1.0",
                 "attrs": {"bInterfaceClass": "02"}, "env": {"DEVTYPE": "usb_interface"}}
    tty = {"subsystem": "tty", "kernel": "ttyACM0",
           "devpath": interface["devpath"] + "/tty/ttyACM0", "attrs": {"dev": "166:0"},
           "env": {"MAJOR": "166", "DEVNAME": "/dev/ttyACM0"}}
    return usb_device, interface, tty


def serial_adapter_tty(vendor, product):
    """A tty of a USB serial driver (ttyUSB0) under the PLC's USB device."""
    usb_device, interface, _ = plc_devices(vendor, product)
    port = {"subsystem": "usb-serial", "kernel": "ttyUSB0", "driver": "ftdi_sio",
            "devpath": interface["devpath"] + "/ttyUSB0"}
    tty = {"subsystem": "tty", "kernel": "ttyUSB0", "devpath": port["devpath"] + "/tty/ttyUSB0",
           "env": {"MAJOR": "188", "DEVNAME": "/dev/ttyUSB0"}}
    return [tty, port, interface, usb_device]


def cases(vendor):
    other_vendor = "%04x" % ((int(vendor, 16) + 1) % 0x10000)
    usb, interface, tty = plc_devices(vendor, "0001")
    hid = {"subsystem": "hidraw", "kernel": "hidraw0", "devpath": interface["devpath"] + "/hidraw0",
           "env": {"MAJOR": "240", "DEVNAME": "/dev/hidraw0"}}
    _, _, other_tty = plc_devices(other_vendor, "0001")
    ou, oi, _ = plc_devices(other_vendor, "0001")
    _, _, other_product_tty = plc_devices(vendor, "0002")
    pu, pi, _ = plc_devices(vendor, "0002")
    # (name, chain, action, uaccess expected, ModemManager told to ignore)
    return [
        ("the PLC's tty (ttyACM0), plugged in", [tty, interface, usb], "add", True, True),
        ("the PLC's tty, on a change event", [tty, interface, usb], "change", True, True),
        ("the PLC's tty of a USB serial driver (ttyUSB0)", serial_adapter_tty(vendor, "0001"),
         "add", True, True),
        ("the PLC's USB device", [usb], "add", False, True),
        ("another node under the PLC (hidraw)", [hid, interface, usb], "add", False, None),
        ("a tty of vendor %s, product 0001" % other_vendor, [other_tty, oi, ou], "add", False,
         False),
        ("a tty of vendor %s, product 0002" % vendor, [other_product_tty, pi, pu], "add", False,
         False),
        ("a serial port on the mainboard (ttyS0)",
         [{"subsystem": "tty", "kernel": "ttyS0", "env": {"MAJOR": "4"},
           "devpath": "/devices/platform/serial8250/tty/ttyS0"}], "add", False, False),
    ]


def main(argv):
    if len(argv) != 3 or not re.fullmatch(r"[0-9a-f]{4}", argv[2]):
        raise SystemExit("usage: udev_rule_check.py RULE_FILE VENDOR_ID "
                         "(four lower-case hexadecimal digits)")
    path, vendor = argv[1], argv[2]
    failures = []
    name = os.path.basename(path)
    if not name.endswith(".rules"):
        failures.append("the file name %s does not end in .rules: udev skips it" % name)
    if not name < "73-seat-late.rules":
        failures.append("%s sorts after 73-seat-late.rules: the uaccess tag would come too late "
                        "to grant access" % name)
    with open(path, encoding="utf-8") as f:
        try:
            rules = parse_rules(f.read())
        except RuleError as e:
            raise SystemExit("%s: %s" % (path, e))
    for case_name, chain, action, want_uaccess, want_mm_ignore in cases(vendor):
        try:
            env, tags = run_rules(rules, chain, action)
        except RuleError as e:
            raise SystemExit("%s: %s" % (path, e))
        got_uaccess = "uaccess" in tags
        got_ignore = env.get("ID_MM_DEVICE_IGNORE") == "1"
        problems = []
        if got_uaccess != want_uaccess:
            problems.append("uaccess %s" % ("missing" if want_uaccess else "granted"))
        if want_mm_ignore is not None and got_ignore != want_mm_ignore:
            problems.append("ID_MM_DEVICE_IGNORE=1 %s" % ("missing" if want_mm_ignore else "set"))
        print("%s  %s" % ("ok  " if not problems else "FAIL", case_name)
              + ("" if not problems else ": " + ", ".join(problems)))
        if problems:
            failures.append(case_name + ": " + ", ".join(problems))
    for failure in failures:
        print("udev rule %s: %s" % (path, failure), file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
