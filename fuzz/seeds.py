#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from readable
descriptions of valid and borderline inputs, so a seed can be checked and changed here rather
than in a hex editor. Run it from anywhere; it rewrites only the files it names. Seeds can also
be added by hand: any file in a target's corpus folder is a seed.

Needs python3-cryptography for the enciphered configuration section."""

import base64
import json
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CONFIG_KEY = b"Tk3!Wm9)Qz7@Nv2^Lp6&Hr8*Jd4$Gx1#"  # the built-in default key of enciphered sections


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def records(*parts):
    """The harness framing: each record a 2-byte little-endian length and its bytes."""
    return b"".join(struct.pack("<H", len(p)) + p for p in parts)


# ---- archives --------------------------------------------------------------------------------

def crc16_x25(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return (~crc) & 0xFFFF


def archive(index_template, section):
    index = index_template.replace(b"@CRC@", str(crc16_x25(section)).encode())
    return b"%020d" % len(index) + index + section


TREE = (b'<dir name="profile" crc="@CRC@">\n'
        b' <file name="config.xml" startByte="0" size="17"/>\n'
        b' <dir name="screens">\n'
        b'  <file name="main.scr" startByte="17" size="4"/>\n'
        b'  <dir name="empty"/>\n'
        b' </dir>\n'
        b'</dir>\n')
TREE_DATA = b"<config></config>" + b"SCR1"


def archive_seeds():
    write("archive", "tree", b"\x00" + archive(TREE, TREE_DATA))
    write("archive", "single_file",
          b"\x00" + archive(b'<file name="a.txt" startByte="0" size="5" crc="@CRC@"/>\n', b"hello"))
    write("archive", "empty_dir", b"\x00" + archive(b'<dir name="empty" crc="@CRC@"/>\n', b""))
    # A header of 2^63-1: adding the header length to it overflows a signed 64-bit sum.
    write("archive", "length_overflow", b"\x00" + b"09223372036854775807" + b'<dir name="a" crc="0"/>')
    write("archive", "short_header", b"\x00" + b"00000000000000000012<dir/>")
    write("archive", "placeholder_tree", b"\x01" + TREE + b"\x00" + TREE_DATA)
    write("archive", "placeholder_renamed", b"\x03" + TREE + b"\x00" + TREE_DATA)
    # Names that would leave the destination; the reader must refuse them.
    write("archive", "escaping_names", b"\x01" + (
        b'<dir name="p" crc="@CRC@">'
        b'<file name=".." startByte="0" size="1"/>'
        b'<file name="../up" startByte="0" size="1"/>'
        b'<dir name="a/b"/>'
        b'<file name="/abs" startByte="0" size="1"/>'
        b'</dir>') + b"\x00" + b"x")
    write("archive", "offsets_past_end", b"\x01" + (
        b'<dir name="p" crc="@CRC@">'
        b'<file name="big" startByte="2147483647" size="2147483647"/>'
        b'<file name="neg" startByte="-1" size="3"/>'
        b'</dir>') + b"\x00" + b"abc")


# ---- configuration files ----------------------------------------------------------------------

def encipher(xml):
    from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes
    plain = base64.b64encode(xml)
    if len(plain) % 16:
        plain += b"\0" * (16 - len(plain) % 16)
    enc = Cipher(algorithms.AES(CONFIG_KEY), modes.CBC(b"\0" * 16)).encryptor()
    return base64.b64encode(enc.update(plain) + enc.finalize())


def config_seeds():
    plain = (b'<?xml version="1.0" encoding="UTF-8"?>\n<config>\n <General>\n  <language>en</language>\n'
             b'  <arcOk>true</arcOk>\n  <THCArcOn>1</THCArcOn>\n </General>\n <Axes>\n  <X>\n'
             b'   <maxVelocity>120.5</maxVelocity>\n  </X>\n </Axes>\n</config>\n')
    write("configfile", "plain", b"\x00" + plain)
    write("configfile", "markup", b"\x00" + (
        b'<?xml version="1.0"?>\n<!-- comment -->\n<config><a><![CDATA[x<y]]></a><b>&amp;&lt;&#10;</b>'
        b'<c/><d>1<e>2</e>3</d></config>'))
    section = b'<Passwords>\n <admin>s3cret</admin>\n <operator/>\n</Passwords>\n'
    write("configfile", "enciphered_section", b"\x00" + (
        b'<config>\n <General><x>1</x></General>\n <Passwords encrypted="true">' + encipher(section)
        + b'</Passwords>\n</config>\n'))
    write("configfile", "placeholder_section", b"\x01" + (
        b'<config><General><x>1</x></General><Passwords encrypted="true">@ENC@</Passwords></config>')
        + b"\x00" + section)
    write("configfile", "placeholder_nested", b"\x01" + (
        b'<config><A encrypted="true">@ENC@</A><B encrypted="true">not base64</B></config>')
        + b"\x00" + b'<A><B encrypted="true">@ENC@</B><C>2</C></A>')
    # Numbers a setting cannot use, in settings the built-in defaults hold as numbers: not a number,
    # infinities, a number beyond a double, one beyond a float below "device", twice the same node.
    write("configfile", "unusable_numbers", b"\x00" + (
        b'<Engine>\n <configuration>\n  <defaultFeedrate>nan</defaultFeedrate>\n'
        b'  <defaultJogStep>-1e999</defaultJogStep>\n  <defaultSpindleSpeed>-5</defaultSpindleSpeed>\n'
        b'  <maxGraphVelocity>1e308</maxGraphVelocity>\n  <screen>inf</screen>\n </configuration>\n'
        b' <device><driver><axesManager><axes>\n'
        b'  <axis_0><posLimitPlus>3.5e38</posLimitPlus><homingSpeed>inf</homingSpeed>'
        b'<homeOffset>3e38</homeOffset></axis_0>\n'
        b'  <axis_0><posLimitPlus>nan</posLimitPlus></axis_0>\n'
        b' </axes></axesManager><spindle><maxSpeed>1e39</maxSpeed></spindle></driver></device>\n'
        b' <device><driver><spindle><maxSpeed>nan</maxSpeed></spindle></driver></device>\n'
        b' <trajectoryManager><trajectoryPlanner><section><rotZPoint>NaN</rotZPoint></section>'
        b'</trajectoryPlanner></trajectoryManager>\n'
        b' <defaultValues><configuration><defaultFeedrate>nan</defaultFeedrate></configuration></defaultValues>\n'
        b'</Engine>\n'))


# ---- link replies -------------------------------------------------------------------------------

def status_record(state=2, emergency=0):
    return (bytes([0x0A, state, 0x10]) + struct.pack("<ifff", 1000, 5.0, 24.0, 40.0) + bytes([emergency])
            + bytes(21))


def buffer_state(free=100, sync=False, motors=0, empty_moving=False):
    return bytes([0x03]) + struct.pack("<i", free) + bytes(4) + bytes([int(sync), motors, int(empty_moving)])


def motion_data(kits):
    """A type 2 record: one 62-byte block per motion kit (type, kit, point number, motion data)."""
    out = b""
    for k in range(kits):
        out += bytes([0x02 if k == 0 else 0x00, 3, 1, k]) + struct.pack("<H", 7)
        out += struct.pack("<dffdffdfffI", 1.5, 0.5, 0.1, 2.5, 0.0, 0.0, -3.25, 1.0, 0.0, 0.0, 5)
    return out


def link_seeds():
    write("linkreply", "status_cycle", bytes([1, 3]) + records(
        status_record() + buffer_state() + bytes([0x0B, 0x00]),
        motion_data(1) + bytes([0x10, 0x01, 0x00]),
        buffer_state(free=50, sync=True) + bytes([0x0B, 0x00])))
    write("linkreply", "two_kits", bytes([2, 3]) + records(motion_data(2), status_record(state=3, emergency=4)))
    write("linkreply", "variable_records", bytes([1, 1]) + records(
        bytes([0x09, 0x00, 0x02]) + bytes(16),
        bytes([0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02]) + bytes(8),
        bytes([0x14, 0x00, 0x02, 0x03]) + bytes(24),
        bytes([0x1D]) + struct.pack("<II", 82, 20) + bytes(102)))
    # The outcomes of the controller-run functions: probing (type 9: kind, count, doubles) and
    # parallel moves (type 16: flag, axis), including a count that runs past the reply.
    probe_touched = bytes([0x09, 7, 3]) + struct.pack("<ddd", 1.5, -2.5, 3.25)
    probe_no_contact = bytes([0x09, 8, 0])
    write("linkreply", "function_outcomes", bytes([1, 3]) + records(
        probe_touched + bytes([0x10, 0x01, 0x02]),
        probe_no_contact + bytes([0x10, 0x00, 0x00]),
        bytes([0x09, 7, 8]) + struct.pack("<8d", *range(8))))
    write("linkreply", "probe_count_past_end", bytes([1, 3]) + records(bytes([0x09, 7, 6]) + struct.pack("<dd", 1, 2)))
    write("link_reply_reader", "probe_touched", bytes([1]) + probe_touched + bytes([0x10, 0x01, 0x05]))
    write("link_reply_reader", "probe_no_contact", bytes([1]) + probe_no_contact + bytes([0x10, 0x00, 0xFF]))
    write("link_reply_reader", "probe_count_past_end", bytes([1, 0x09, 7, 255]) + bytes(16))
    write("link_reply_reader", "parallel_cut", bytes([1, 0x10, 0x01]))
    write("linkreply", "unconfigured", bytes([0, 0]) + records(status_record(), bytes([0x80])))
    # Every fixed-length record type once, zero-filled, each in a reply of its own.
    fixed = {1: 85, 3: 12, 4: 5, 5: 7, 7: 10, 10: 41, 11: 2, 12: 50, 13: 37, 14: 11, 16: 3, 17: 6,
             19: 9, 21: 9, 22: 28, 24: 9, 26: 33, 27: 195, 28: 61}
    write("linkreply", "fixed_records", bytes([1, 3]) + records(
        *[bytes([t]) + bytes(n - 1) for t, n in sorted(fixed.items())]))


# ---- discovery answers and descriptors ----------------------------------------------------------

def answer_record(serial=12345, fmw=0x3406, mac=b"\x00\x11\x22\x33\x44\x55", name=b"IP-K", server=b"zerbin-ctrl"):
    return (struct.pack("<QH", serial, fmw) + mac + name.ljust(16, b"\0")[:16] + server.ljust(16, b"\0")[:16])


def link_datagram(mid, payload, tr_id=1):
    data_crc = zlib.crc32(payload) if payload else 0
    head = struct.pack("<BIBBHII", mid, tr_id, 0, 1, len(payload), 0, data_crc)
    hdr_crc = zlib.crc32(head)
    return struct.pack("<BIBBHII", mid, tr_id, 0, 1, len(payload), hdr_crc, data_crc) + payload


def older_firmware_record(major=2, with_mac=True):
    rec = bytearray(123 if with_mac else 111)
    struct.pack_into("<IBII", rec, 0, 0x00FFAA55, 1, 0, 1)
    struct.pack_into("<Q", rec, 17, 987654)
    rec[73:73 + 8] = b"IP-K-old"
    struct.pack_into("<HHH", rec, 105, major, 3, 7)
    if with_mac:
        rec[117:123] = b"\x02\x00\x00\xAA\xBB\xCC"
    return bytes(rec)


def details(model=b"IP-K", cpu=b"STM32F7", kits=1):
    d = bytearray(82)
    struct.pack_into("<f", d, 8, 1000.0)
    struct.pack_into("<HH", d, 28, 0x0123, 0x0004)
    d[32], d[33], d[34] = 1, kits, 2
    d[36:36 + len(model)] = model
    d[52:52 + len(cpu)] = cpu
    return bytes(d)


def discovery_seeds():
    write("discovery", "answer", b"\x00" + records(link_datagram(0, answer_record())))
    write("discovery", "two_answers_one_bad_crc", b"\x00" + records(
        link_datagram(0, answer_record(serial=0xFFFFFFFFFFFFFFFF)),
        link_datagram(0, answer_record())[:-1] + b"\xFF"))
    write("discovery", "sealed_answers", b"\x02" + records(
        b"\x00" + answer_record(name=b"A" * 16, server=b"B" * 16), b"\x00" + answer_record()[:47],
        b"\x05" + answer_record()))
    write("discovery", "older_firmware", b"\x01" + older_firmware_record())
    write("discovery", "older_firmware_no_mac", b"\x01" + older_firmware_record(with_mac=False))
    write("descriptor", "new_style", b"\x00" + bytes([29]) + struct.pack("<II", 82, 20) + details()
          + bytes([0, 0, 0, 1, 1, 0, 1]) + bytes(13))
    write("descriptor", "new_style_short_blocks", b"\x00" + bytes([29]) + struct.pack("<II", 40, 3) + details()[:40]
          + bytes(3))
    write("descriptor", "new_style_long_blocks", b"\x00" + bytes([29]) + struct.pack("<II", 90, 30) + details()
          + bytes(8) + bytes(30))
    write("descriptor", "full_texts", b"\x00" + bytes([29]) + struct.pack("<II", 82, 20)
          + details(model=b"M" * 16, cpu=b"C" * 16) + bytes(20))
    write("descriptor", "old_style", b"\x01" + bytes([1]) + details()[:69] + bytes(15))


# ---- bootloader frames --------------------------------------------------------------------------

REPLY_LENGTHS = [8, 12, 40, 14, 12, 9, 8, 14, 16, 16, 14]


def boot_frame(frame_type, body=b""):
    length = REPLY_LENGTHS[frame_type]
    frame = bytearray(struct.pack("<II", frame_type, 0) + body)
    frame = frame.ljust(length, b"\0")
    struct.pack_into("<I", frame, 4, zlib.crc32(bytes(frame[:length])))
    return bytes(frame)


def bootloader_seeds():
    ack = boot_frame(0)
    write("bootloader", "upload_acks", bytes([2, 0]) + records(ack, ack, ack, ack))
    write("bootloader", "upload_nacks", bytes([3, 1]) + records(
        ack, boot_frame(1, struct.pack("<I", 5)), boot_frame(1, struct.pack("<I", 4)),
        boot_frame(1, struct.pack("<I", 4)), boot_frame(1, struct.pack("<I", 4)), ack))
    write("bootloader", "upload_refused", bytes([1, 1]) + records(boot_frame(1, struct.pack("<I", 7))))
    write("bootloader", "switching", bytes([0, 3]) + records(boot_frame(1), ack))
    write("bootloader", "search_answers", bytes([0, 1]) + records(
        boot_frame(2, b"ZERBIN-IP-KV2"), boot_frame(2, b"x" * 32), boot_frame(8, struct.pack("<Q", 4242)),
        boot_frame(9, b"\x00\x11\x22\x33\x44\x55"), boot_frame(1, struct.pack("<I", 0xFFFFFFFF))))


# ---- device log ---------------------------------------------------------------------------------

def log_discover(name=b"IP-K", serial=77, mac=b"\x00\x01\x02\x03\x04\x05"):
    return struct.pack("<II", 0xFF0011AA, 0) + name.ljust(16, b"\0")[:16] + struct.pack("<Q", serial) + mac


def log_message(time_ms=1000, kind=1, function=b"main", message=b"started"):
    return (struct.pack("<II", 0xFF0011AA, 1) + struct.pack("<IB", time_ms, kind)
            + function.ljust(32, b"\0")[:32] + message.ljust(128, b"\0")[:128])


def devicelog_seeds():
    write("devicelog", "discover_then_messages", records(
        log_discover(), log_message(), log_message(2000, 2, b"F" * 32, b"M" * 128)))
    write("devicelog", "message_unknown_host", records(log_message()))
    write("devicelog", "malformed", records(
        b"\xaa\x11\x00\xff", struct.pack("<II", 0xFF0011AA, 7) + bytes(40), log_discover()[:37],
        struct.pack("<II", 0x12345678, 0) + bytes(40)))


# ---- firmware files -----------------------------------------------------------------------------

def firmware_file(board=b"zerbin-ip-rv2", chunks=1):
    """A deciphered header (CRC word left zero for the harness to seal) and its body."""
    header = bytearray((1 + (i * 13) % 250) for i in range(256))
    header[0:4] = bytes(4)
    header[50:50 + len(board) + 1] = board + b"\0"
    return bytes(header) + bytes((i * 7) & 0xFF for i in range(260 * chunks))


def firmwareimage_seeds():
    write("firmwareimage", "sealed_ip_r", b"\x03" + firmware_file())
    write("firmwareimage", "sealed_capitals", b"\x03" + firmware_file(b"ZERBIN-IP-WX2", 0))
    write("firmwareimage", "sealed_unknown_board", b"\x03" + firmware_file(b"zerbin-ip-rv3"))
    write("firmwareimage", "unsealed", b"\x01" + firmware_file())
    write("firmwareimage", "sealed_no_terminator", b"\x03" + bytes(4) + b"z" * 252)
    write("firmwareimage", "short", b"\x00" + b"zerbin-ip-rv2" * 10)


# ---- laser pictures --------------------------------------------------------------------------

def png_file(width, height, colour_type, pixels):
    """A PNG of 8-bit samples: colour type 0 gray, 2 RGB, 6 RGBA; pixels as one bytes row each."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in pixels)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def bmp_file(width, height, rgb_rows):
    """A 24-bit BMP; rgb_rows from the top, each a bytes row of R, G, B triples."""
    stride = (width * 3 + 3) & ~3
    body = b""
    for row in reversed(rgb_rows):
        bgr = b"".join(row[i + 2:i + 3] + row[i + 1:i + 2] + row[i:i + 1] for i in range(0, len(row), 3))
        body += bgr + bytes(stride - len(bgr))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    return header + info + body


def laser_picture_seeds():
    # byte 0: colour mode | suffix << 2 | keep-aspect 0x20 | height set last 0x40; then
    # brightness, contrast, threshold in 255ths (128 is the middle).
    middle = bytes([128, 128, 128])
    gray = png_file(4, 2, 0, [bytes([0, 60, 128, 255]), bytes([255, 127, 1, 2])])
    write("laser_picture", "png_gray_grayscale", bytes([0x00 | 0 << 2 | 0x20]) + middle + gray)
    write("laser_picture", "png_gray_dithering", bytes([0x02 | 0 << 2]) + middle + gray)
    rgba = png_file(3, 3, 6, [bytes([255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0])] * 3)
    write("laser_picture", "png_rgba_threshold", bytes([0x01 | 0 << 2 | 0x20 | 0x40]) + bytes([200, 255, 64]) + rgba)
    write("laser_picture", "png_truncated", bytes([0x02]) + middle + gray[:40])
    bmp = bmp_file(2, 2, [bytes([10, 20, 30, 200, 100, 50]), bytes([0, 0, 0, 255, 255, 255])])
    write("laser_picture", "bmp_threshold", bytes([0x01 | 1 << 2 | 0x20]) + middle + bmp)
    write("laser_picture", "pgm_binary", bytes([0x02 | 4 << 2 | 0x20]) + bytes([0, 255, 0])
          + b"P5\n3 2\n255\n" + bytes([0, 100, 200, 255, 50, 150]))
    write("laser_picture", "pgm_text_tall", bytes([0x00 | 4 << 2 | 0x20]) + middle
          + b"P2\n1 6\n15\n0\n3\n6\n9\n12\n15\n")
    write("laser_picture", "xpm", bytes([0x02 | 5 << 2]) + middle + (
        b'/* XPM */\nstatic char *p[] = {\n"2 2 2 1",\n". c #000000",\n"# c #ffffff",\n".#",\n"#.",\n};\n'))
    write("laser_picture", "not_a_picture", bytes([0x00 | 3 << 2]) + middle + b"G90\r\nG1X1\r\nM30")


# ---- screen files and style sheets ------------------------------------------------------------

SCREEN = os.path.join(HERE, "..", "data", "screens", "default")
SEED_LIMIT = 8000  # scripts/fuzz.sh runs with -max_len=8192


def compact(obj):
    return json.dumps(obj, separators=(",", ":"), ensure_ascii=False).encode()


def screen_parts(widget):
    """Every subtree of the shipped screen, each as a screen of its own under a vertical layout."""
    children = list(widget.get("children", []))
    if isinstance(widget.get("layout"), dict):
        children += widget["layout"].get("children", [])
    for child in children:
        if isinstance(child, dict):
            yield child
            yield from screen_parts(child)


def screen_file_seeds():
    with open(os.path.join(SCREEN, "gui.hnscr"), encoding="utf-8") as f:
        shipped = json.load(f)
    # Every container of it, and one widget of each leaf type, each within the length limit.
    leaf_types = set()
    for part in screen_parts(shipped):
        kind = part.get("typeStr", "")
        container = "children" in part or "layout" in part or "widgets" in part
        if not container:
            if kind in leaf_types:
                continue
            leaf_types.add(kind)
        root = part if kind.endswith("Layout") else {"typeStr": "Vertical Layout", "id": "root", "children": [part]}
        data = compact(root)
        if len(data) <= SEED_LIMIT:
            write("screen_file", "shipped_" + part.get("id", "part"), data)
    # Borderline files: a range at the int limits without a maximum, spans and cells at the
    # layouts' bound, a root that is no layout, an unknown type, containers in containers.
    write("screen_file", "slider_minimum_at_int_limit", compact({
        "typeStr": "Vertical Layout", "id": "root",
        "children": [{"typeStr": "HorizontalSlider", "id": "s1", "minimum": -2147483648},
                     {"typeStr": "Dial", "id": "d1", "maximum": 2147483647, "minimum": -1e308,
                      "page step": 2147483647, "notches visible": True},
                     {"typeStr": "ProgressBar", "id": "p1", "minimum": -2147483648, "maximum": 2147483647,
                      "value": 5},
                     {"typeStr": "ToolButtonWithProgress", "id": "t1", "minimum": 2147483647}]}))
    # Wrapping dials whose range is empty (a turn past an end is taken modulo the range), inverted
    # or at the ends of int, with values outside them; and the same ranges on every ranged type.
    write("screen_file", "wrapping_dials", compact({
        "typeStr": "Vertical Layout", "id": "root",
        "children": [{"typeStr": "Dial", "id": "d1", "wrapping": True, "minimum": 5, "maximum": 5, "value": 7},
                     {"typeStr": "Dial", "id": "d2", "wrapping": True, "minimum": 0, "maximum": 0, "value": 1},
                     {"typeStr": "Dial", "id": "d3", "wrapping": True, "minimum": 10, "maximum": 5, "value": -7},
                     {"typeStr": "Dial", "id": "d4", "wrapping": True, "minimum": -2147483648,
                      "maximum": 2147483647, "value": 2147483647, "single step": 2147483647,
                      "page step": -2147483648, "notches visible": True},
                     {"typeStr": "Dial", "id": "d5", "wrapping": True, "minimum": 0, "maximum": 1,
                      "value": -1e308, "notch target": 1e308, "inverted appearance": True}]}))
    ranges = [("empty", 5, 5, 7), ("inverted", 10, -10, 3), ("ints", -2147483648, 2147483647, -2147483648),
              ("huge", -1e308, 1e308, 1e308)]
    for kind in ("Dial", "HorizontalSlider", "VerticalSlider", "ProgressBar", "ToolButtonWithProgress",
                 "AnalogIOControl"):
        children = []
        for name, low, high, value in ranges:
            child = {"typeStr": kind, "id": name, "minimum": low, "maximum": high, "value": value,
                     "single step": high, "page step": low}
            if kind == "Dial":
                child["wrapping"] = True
            children.append(child)
        write("screen_file", "ranges_" + kind, compact({
            "typeStr": "Vertical Layout", "id": "root", "children": children}))
    write("screen_file", "grid_spans", compact({
        "typeStr": "Grid Layout", "id": "root",
        "children": [{"typeStr": "Label", "id": "a", "row": 999, "col": 999, "rowSpan": 999, "colSpan": 999},
                     {"typeStr": "Label", "id": "b"},
                     {"typeStr": "CheckBox", "id": "c", "row": 1, "col": 0}]}))
    write("screen_file", "form_and_free", compact({
        "typeStr": "Form Layout", "id": "root",
        "children": [{"typeStr": "Label", "id": "l", "row": 0, "role": 0},
                     {"typeStr": "LineEdit", "id": "e", "row": 0, "role": 1},
                     {"typeStr": "Frame", "id": "f", "row": 1, "role": 2, "layout type": 0,
                      "layout": {"typeStr": "Free Layout", "id": "free", "children": [
                          {"typeStr": "PushButton", "id": "b", "geometry": [10, 10, 80, 30]}]}}]}))
    write("screen_file", "tabs_splitter_scroll", compact({
        "typeStr": "Vertical Layout", "id": "root",
        "children": [{"typeStr": "TabWidget", "id": "tabs", "position": 0, "children": [
                         {"typeStr": "TabWidgetFrame", "id": "page1", "layout type": 2,
                          "layout": {"typeStr": "Vertical Layout", "id": "pl", "children": [
                              {"typeStr": "OffsetTable", "id": "offsets"}]}}]},
                     {"typeStr": "Splitter", "id": "split", "position": 1, "widgets": {
                         "widgets": [{"typeStr": "GCodeList", "id": "list", "position": 0},
                                     {"typeStr": "PythonConsole", "id": "console", "position": 1}],
                         "sizes": [100, 200]}},
                     {"typeStr": "ScrollArea", "id": "scroll", "position": 2, "layout type": 1,
                      "layout": {"typeStr": "Horizontal Layout", "id": "sl", "children": [
                          {"typeStr": "AnalogIOControl", "id": "aio"},
                          {"typeStr": "DigitalIOControl", "id": "dio"},
                          {"typeStr": "AutoFrame", "id": "auto"}]}}]}))
    write("screen_file", "root_no_layout", compact({"typeStr": "Splitter", "id": "root"}))
    write("screen_file", "unknown_type", compact({
        "typeStr": "Vertical Layout", "children": [{"typeStr": "Slider", "id": "x"}]}))


def qt_string(text):
    """A QString as Qt's data stream writes it: its byte length, then UTF-16 big-endian."""
    data = text.encode("utf-16-be")
    return struct.pack(">I", len(data)) + data


def stored_picture(picture):
    """A label's "pixmap": Qt's data stream of a pixmap (a marker, then the picture's file)."""
    return base64.b64encode(struct.pack(">i", 1) + picture).decode()


def stored_icon(picture, file_name="", mode=0):
    """A button's "icon": Qt's data stream of an icon of one picture, or of one naming a file."""
    entry = struct.pack(">i", 1 if picture else 0) + picture
    entry += qt_string(file_name) + struct.pack(">iiII", 16, 16, mode, 0)
    return base64.b64encode(qt_string("QPixmapIconEngine") + struct.pack(">i", 1) + entry).decode()


def huge_png_header(width, height):
    """A PNG whose header announces width x height RGBA pixels, with one row of data: a few bytes
    that a decoder would take a gigabyte for."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(1 + 4 * width))) + chunk(b"IEND", b""))


def screen_picture_seeds():
    # Stored pictures whose size is read before they are decoded: a label and a button whose
    # pictures announce 16000 x 16000 pixels, a picture cut short, an icon entry that names a
    # file instead of holding its picture, one of a mode no icon has, a drawing of a huge size, and
    # a small picture that fits.
    huge = huge_png_header(16000, 16000)
    small = png_file(2, 2, 2, [bytes([255, 0, 0, 0, 255, 0])] * 2)
    write("screen_file", "picture_past_limit", compact({
        "typeStr": "Vertical Layout", "id": "root",
        "children": [{"typeStr": "Label", "id": "photo", "text": "t", "pixmap": stored_picture(huge)},
                     {"typeStr": "Label", "id": "fits", "pixmap": stored_picture(small), "scale mode": 2}]}))
    write("screen_file", "icon_past_limit", compact({
        "typeStr": "Vertical Layout", "id": "root",
        "children": [{"typeStr": "ToolButton", "id": "t", "icon": stored_icon(huge)},
                     {"typeStr": "PushButton", "id": "p", "icon": stored_icon(small)}]}))
    write("screen_file", "picture_cut_short", compact({
        "typeStr": "Vertical Layout", "id": "root",
        "children": [{"typeStr": "Label", "id": "cut", "pixmap": stored_picture(small[:-20])}]}))
    write("screen_file", "icon_mode_out_of_range", compact({
        "typeStr": "Vertical Layout", "id": "root",
        "children": [{"typeStr": "PushButton", "id": "p", "icon": stored_icon(small, "", 12)}]}))
    write("screen_file", "icon_names_a_file", compact({
        "typeStr": "Vertical Layout", "id": "root",
        "children": [{"typeStr": "ToolButton", "id": "t", "icon": stored_icon(b"", "/nonexistent/icon.png")}]}))
    svg = b'<svg xmlns="http://www.w3.org/2000/svg" width="1000000" height="1000000"><rect width="9" height="9"/></svg>'
    write("screen_file", "picture_svg_huge", compact({
        "typeStr": "Vertical Layout", "id": "root",
        "children": [{"typeStr": "Label", "id": "drawing", "pixmap": stored_picture(svg)}]}))


def style_sheet_seeds():
    with open(os.path.join(SCREEN, "colors.css"), "rb") as f:
        write("style_sheet", "shipped_colors", f.read())
    write("style_sheet", "carriers", (
        b'QLabel[type="segment_G1"] { color: #00ff00; }\n'
        b'QLabel[type="segment_G0"][darkTheme="true"] { color: rgba(255, 0, 0, 128); }\n'
        b'QLabel[type="path_view_background"] { color: hsv(200, 255, 40); }\n'
        b'QLabel[type="segment_synch_io"] { color: palette(highlight); }\n'))
    write("style_sheet", "widgets", (
        b'QToolButton { border: 3px solid #333; border-radius: 8px; padding: 4px; '
        b'background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff, stop:1 #888); }\n'
        b'QSlider::groove:horizontal { height: 9999px; margin: -5px 0; }\n'
        b'QSlider::handle:horizontal { width: 0px; image: url(none.png); }\n'
        b'QProgressBar::chunk { width: 1px; margin: 0.5px; }\n'
        b'[id="w0"] { font-size: 400px; font-family: "DejaVu Sans"; }\n'))
    write("style_sheet", "broken", b'QLabel { color: #12; border: ; } } { QWidget[ { font: ; \n/* unclosed')
    # Colours out of range (an invalid colour), and Qt properties a sheet sets past the screen's
    # setters: a wrapping dial with an empty range, a slider and a progress bar at the ends of int.
    write("style_sheet", "colours_out_of_range", (
        b'QLabel[type="segment_G0"] { color: rgba(510, 0, 0, 128); }\n'
        b'QLabel[type="path_view_background"] { color: hsv(400, 300, 300); }\n'
        b'QLabel[type="axis_X"] { color: rgb(-1, 256, 1e9); }\n'))
    write("style_sheet", "range_properties", (
        b'QDial { qproperty-wrapping: true; qproperty-minimum: 5; qproperty-maximum: 5; qproperty-value: 7; }\n'
        b'QSlider { qproperty-minimum: -2147483648; qproperty-maximum: 0; qproperty-singleStep: -2147483648; }\n'
        b'QProgressBar { qproperty-minimum: 2147483647; qproperty-maximum: -2147483648; qproperty-value: 3; }\n'))


def sheet_picture_seeds():
    """Style sheets naming pictures through url(), in the style sheet target's text and in the
    widgets' own "css" of a screen file; the names are those of the targets' picture folder."""
    sheets = {
        "url_fifo": b"QLabel { background-image: url(fifo); }\nQLabel[type=\"segment_G1\"] { color: #00ff00; }\n",
        "url_dev_zero_link": b'QPushButton { border-image: url("zero") 0 0 0 0; color: red; }\n',
        "url_folder": b"QToolButton { image: url('folder'); }\n",
        "url_at_budget_broad": b"* { background-image: url(budget.png); }\nQLabel { qproperty-pixmap: url(budget.png); }\n",
        "url_past_budget": b"QLabel, QPushButton { image: url(budget.png); } QToolButton { image: url(small.png); }\n"
                           b"QCheckBox { background-image: url(past.png); }\n",
        "url_lying_header": b"QLabel { background-image: url(lying.ico); image: url(lying.ico); }\n",
        "url_escaped_names": b"QLabel { background-image: u\\rl(fifo); } QDial { image: URL( \"z\\65ro\" ); }\n"
                             b"/* url(fifo) */ QLabel { qproperty-text: \"url(fifo)\"; } QSlider { image: url(fifo\n",
        # Qt's own reading of escapes: a hex escape takes no space after it, a doubled backslash
        # before one leaves a backslash that escapes what the hex escape gives.
        "url_escapes_as_qt_reads_them": b"QLabel { image: url(fi\\66 o); } QDial { image: u\\\\72l(fifo); }\n"
                                        b"QSlider { image: url(/* a comment */fifo); }\n",
        # A string that a backslash continues over each kind of line end, the url() after it.
        "url_after_string_continued_crlf": b'[id="w0"] { qproperty-text: "abc\\\r\ndef"; background-image: url(fifo); }\n',
        "url_after_string_continued_cr": b'[id="w0"] { qproperty-text: "abc\\\rdef"; background-image: url(fifo); }\n',
        "url_after_string_continued_lf": b'[id="w0"] { qproperty-text: "abc\\\ndef"; background-image: url(fifo); }\n',
        "url_after_string_continued_ff": b'[id="w0"] { qproperty-text: "abc\\\fdef"; background-image: url(fifo); }\n',
        # Sheets that Qt sets from a qproperty-styleSheet value.
        "url_in_property_sheet": b'QLabel[id="w0"] { qproperty-styleSheet: "QLabel { background-image: url(fifo); }"; }\n'
                                 b"QToolButton { qproperty-styleSheet: 'QToolButton { background: url(\"small.png\"); }'; }\n"
                                 b'QLabel { qproperty-styleSheet: QLabel\\{border-image\\:url\\(fifo\\)\\}; }\n',
        "url_in_property_sheet_large": b'QLabel { qproperty-styleSheet: "QLabel { background-image: url(big6000.png); }"; }\n'
                                       b'QToolButton { qproperty-styleSheet: "QToolButton { image: url(big6000.png); }"; }\n'
                                       b'QPushButton { qproperty-styleSheet: "QPushButton { background: url(budget.png); }"; }\n',
        # The forms Qt 5 gives over and over until its stack runs out, or fails on.
        "property_sheet_endless": b"QLabel { qproperty-styleSheet: 'QLabel { qproperty-styleSheet: \"QLabel { color: red }\"; }'; }\n"
                                  b'QLabel { qproperty-styleSheet: "QLabel { color: red }"; }\n'
                                  b'QLabel[styleSheet="QLabel { color: red }"] { qproperty-styleSheet: "QLabel { color: blue }"; }\n'
                                  b'QLabel[text="Text"] { qproperty-text: "b"; qproperty-styleSheet: "QLabel { color: red }"; }\n'
                                  b'QLabel[text="b"] { qproperty-text: "Text"; qproperty-styleSheet: "QLabel { color: blue }"; }\n'
                                  b'* { qproperty-styleSheet: ""; } QLabel { qproperty-objectName: "w1"; }\n',
    }
    for name, sheet in sheets.items():
        write("style_sheet", name, sheet)
        write("screen_file", name, compact({
            "typeStr": "Vertical Layout", "id": "root", "children": [
                {"typeStr": "Label", "id": "l1", "text": "one", "css": sheet.decode()},
                {"typeStr": "PushButton", "id": "b1", "text": "two", "css": "#b1 { image: url(budget.png); }"},
                {"typeStr": "ToolButton", "id": "t1", "text": "three"},
                {"typeStr": "CheckBox", "id": "c1", "text": "four"}]}))


def rich_text_picture_seeds():
    """Rich texts naming pictures and style sheets Qt would open as it lays the text out, as the
    texts of a screen file's labels and as texts a style sheet gives (qproperty-text,
    qproperty-toolTip); the names are those of the targets' picture folder."""
    texts = {
        "img": '<b>Axis</b> <img src="fifo"> <img src="zero"><img src="folder">',
        "inline_background": '<p style="background-image: url(fifo)">x</p><span style="background: url(zero)">y</span>',
        "table_backgrounds": '<table background="fifo"><tr><td background="zero">c</td>'
                             '<td style="background-image:url(fifo)">d</td></tr></table>',
        "style_and_links": '<html><head><link rel="stylesheet" type="text/css" href="fifo">'
                           '<style>@import url(fifo); p { background-image: url(fifo) }</style></head>'
                           '<body background="fifo"><p>x</p></body></html>',
        "names_as_qt_reads_them": '<img src="&#102;ifo"><img src="file:fifo"><img src="./fifo">'
                                  '<img src="data:image/png;base64,AAAA"><img src=":/no"><img src="">',
        "large": '<img src="big6000.png"><img src="past.png"><img src="lying.ico"><img src="budget.png">',
    }
    for name, text in texts.items():
        write("screen_file", "richtext_" + name, compact({
            "typeStr": "Vertical Layout", "id": "root", "children": [
                {"typeStr": "Label", "id": "l1", "text": text},
                {"typeStr": "Label", "id": "l2", "text": text + '<img src="budget.png">'},
                {"typeStr": "AnalogIOControl", "id": "aio", "text": text},
                {"typeStr": "Label", "id": "plain", "text": "a < b"}]}))
        quoted = text.replace("\\", "\\\\").replace('"', '\\"')
        write("style_sheet", "richtext_" + name, (
            'QLabel { qproperty-text: "%s"; }\n'
            '[id="w1"] { qproperty-toolTip: "%s"; qproperty-whatsThis: "%s"; }\n'
            'QLabel#inner { qproperty-text: \\3c img\\20 src\\3d fifo\\3e ; }\n' % (quoted, quoted, quoted)).encode())


def format_and_size_seeds():
    """Texts that look plain or are markdown, made rich or markdown by a label's format (a widget's
    own sheet, colors.css, a sheet a qproperty-styleSheet gives), a picture on every label of a
    screen that a sheet makes rich, sizes far past a display with a small picture drawn scaled to
    them, a checked background picture of a paragraph, and sheets with a byte-order mark."""
    rich = "#%s { qproperty-textFormat: RichText; }"
    write("screen_file", "textformat_rich_by_css", compact({
        "typeStr": "Vertical Layout", "id": "root", "children": [
            {"typeStr": "Label", "id": "l1", "text": 'Axis\n<img src="fifo">', "css": rich % "l1"},
            {"typeStr": "Label", "id": "l2", "text": "x<notatag><img src='zero'>",
             "css": '#l2 { qproperty-styleSheet: "QLabel { qproperty-textFormat: RichText; }"; }'},
            {"typeStr": "Label", "id": "l3", "text": "Axis ![p](fifo) ![q](big6000.png) ![r](small.png)",
             "css": "#l3 { qproperty-textFormat: MarkdownText; }"},
            {"typeStr": "Label", "id": "l4", "text": "Axis ![p](fifo)",
             "css": "#l4 { qproperty-textFormat: PlainText; }"}]}))
    write("screen_file", "textformat_every_label_large", compact({
        "typeStr": "Vertical Layout", "id": "root", "children": [
            {"typeStr": "Label", "id": "l%d" % i, "text": 'x\n<img src="%s">' % picture, "css": rich % ("l%d" % i)}
            for i, picture in enumerate(["big6000.png"] * 6 + ["budget.png"] * 3 + ["small.png"] * 3)]}))
    write("screen_file", "sizes_past_the_display", compact({
        "typeStr": "Vertical Layout", "id": "root", "minimum width": 30000, "minimum height": 30000, "children": [
            {"typeStr": "Label", "id": "l1", "text": "x", "minimum width": 40000, "minimum height": 40000,
             "css": "#l1 { min-width: 20000px; min-height: 20000px; qproperty-pixmap: url(small.png); "
                    "qproperty-scaledContents: true; }"},
            {"typeStr": "Label", "id": "l2", "text": "y",
             "css": "#l2 { padding: 30000; qproperty-minimumWidth: 25000; font-size: 1500em; margin: 9e9px; }"}]}))
    write("screen_file", "richtext_background_kept", compact({
        "typeStr": "Vertical Layout", "id": "root", "children": [
            {"typeStr": "Label", "id": "l1", "text": '<p style="background-image: url(small.png)">x</p>'},
            {"typeStr": "Label", "id": "l2", "text": '<body background="small.png"><p>y</p></body>'}]}))
    write("style_sheet", "textformat_rich_and_markdown",
          b'[id="richLater"] { qproperty-textFormat: RichText; }\n'
          b'[id="markdownLater"] { qproperty-textFormat: MarkdownText; }\n')
    write("style_sheet", "textformat_and_text",
          b"QLabel { qproperty-textFormat: RichText; qproperty-text: \"x<notatag><img src='fifo'>\"; }\n"
          b'[id="w0"] { qproperty-textFormat: MarkdownText; qproperty-text: "Axis ![p](fifo)"; }\n')
    write("style_sheet", "textformat_in_property_sheet",
          b'[id="richLater"] { qproperty-styleSheet: "QLabel { qproperty-textFormat: RichText; }"; }\n'
          b'QLabel { qproperty-textFormat: RichText; }\n')
    write("style_sheet", "sizes_past_the_display",
          b'[id="w0"] { min-width: 20000px; min-height: 20000px; qproperty-pixmap: url(small.png); '
          b'qproperty-scaledContents: true; }\n'
          b'QLabel { padding: 30000; font-size: 1500em; max-height: 99999999999px; }\n'
          b'QToolButton { qproperty-iconSize: 30000px 30000px; qproperty-minimumSize: 30000 30000; }\n')
    sheet = 'QLabel { color: red; } [id="w0"] { qproperty-text: "caf\u00e9"; }\n'
    write("style_sheet", "bom_utf8", b"\xef\xbb\xbf" + sheet.encode("utf-8"))
    write("style_sheet", "bom_utf16", b"\xff\xfe" + sheet.encode("utf-16-le"))
    # Fonts past the display by id, by type, in a widget's own sheet, from the screen file and in
    # rich texts (letter and word spacing, margins, tables, pictures), with sizes Qt ignores beside.
    write("style_sheet", "font_sizes_past_the_display",
          b'[id="w0"] { font-size: 100000pt; }\n'
          b'QLabel { font: bold 100000px; }\n'
          b'QToolButton { font-size: 100000.5px; qproperty-font: "DejaVu Sans,100000,-1,5,50,0,0,0,0,0"; }\n'
          b'QWidget { font: 75 99999999999pt "DejaVu Sans"; font-weight: 600; font-size: 1e9px; }\n'
          b'[id="w1"] { qproperty-text: "<span style=\\"letter-spacing: 100000px\\">x</span>"; }\n')
    huge = "DejaVu Sans,100000,-1,5,50,0,0,0,0,0"
    write("screen_file", "font_sizes_past_the_display", compact({
        "typeStr": "Vertical Layout", "id": "root", "children": [
            {"typeStr": "Label", "id": "l1", "text": "x", "font": huge, "css": "QLabel { font-size: 100000pt; }"},
            {"typeStr": "ToolButton", "id": "b1", "text": "y", "font": "DejaVu Sans,1e9,-1,5,50,0,0,0,0,0"},
            {"typeStr": "CheckBox", "id": "c1", "text": "z", "font": huge},
            {"typeStr": "Label", "id": "l2",
             "text": '<p style="margin-left: 100000px; line-height: 100000%"><span style="letter-spacing: '
                     '100000px; word-spacing: -100000px; font-size: 100000pt">a b</span></p>'
                     '<table cellpadding=100000 width=100000><tr><td width=100000>c</td></tr></table>'
                     '<img width=100000 height=100000>'}]}))
    # The lengths of a widget's box every widget of a rule takes (a margin, a border, its shorthand,
    # a padding, the spaces between letters and words, a label's margin and indent, a frame's lines),
    # beside those that no widget adds (a radius, a border image's slices, a maximum), and a rich
    # text whose lengths are each within their own bound but not together.
    write("style_sheet", "box_lengths_past_the_display",
          b'QToolButton { border-width: 1000000px; margin: 1000000px; padding: 4096px 1e9px; }\n'
          b'QLabel { border: 1000000px solid #b7bfcc; letter-spacing: 1000000px; word-spacing: -400px; '
          b'qproperty-margin: 1000000; qproperty-indent: 99999999999; qproperty-lineWidth: 100000; }\n'
          b'QGroupBox { margin-top: 14px; padding: 6px; border-radius: 1000000px; '
          b'border-image: url(small.png) 30 30 30 30; max-width: 16777215px; }\n'
          b'QCheckBox { spacing: 100em; outline: 4096pt; }\n'
          b'[id="w1"] { qproperty-text: "<table width=\\"400\\" cellpadding=\\"150\\" border=\\"150\\">'
          b'<tr><td>x</td></tr></table>"; }\n')
    write("screen_file", "box_lengths_past_the_display", compact({
        "typeStr": "Vertical Layout", "id": "root", "children": [
            {"typeStr": "Label", "id": "l1", "text": "x", "css": "QLabel { padding: 1000000px; margin: 4096px; }"},
            {"typeStr": "ToolButton", "id": "b1", "text": "y", "css": "#b1 { border: 400px solid red; }"},
            {"typeStr": "Label", "id": "l2",
             "text": '<table width="1000000" cellpadding="1000000" border="1000000" cellspacing="1000000">'
                     '<tr><td>a</td><td width="400">b</td></tr></table>'
                     '<p style="margin: 150px; line-height: 400%">c</p><ul style="margin-left: 150px"><li>d</li></ul>'}]}))


if __name__ == "__main__":
    archive_seeds()
    config_seeds()
    link_seeds()
    discovery_seeds()
    bootloader_seeds()
    devicelog_seeds()
    firmwareimage_seeds()
    laser_picture_seeds()
    screen_file_seeds()
    screen_picture_seeds()
    style_sheet_seeds()
    sheet_picture_seeds()
    rich_text_picture_seeds()
    format_and_size_seeds()
