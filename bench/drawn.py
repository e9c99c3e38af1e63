#!/usr/bin/env python3
"""Seconds from a program's start until its window shows what it is asked to show, and its peak
memory by then, on the X display of $DISPLAY (read through libX11, nothing to install):

    drawn.py centre NEEDLE COMMAND...   until a window whose title holds NEEDLE is mapped and
                                        the pixel at its centre is magenta (the pictures of
                                        image_window.sh have a magenta middle)
    drawn.py still NEEDLE COMMAND...    until a window whose title holds NEEDLE has not changed
                                        for STILL seconds (1.0); the time is that of its last
                                        change

Prints "SECONDS MB LATER": MB the process's VmHWM at that moment, LATER its VmHWM LINGER
seconds (1.5) after; then ends the program. Gives up with status 1 after LIMIT seconds (20).
"""
import ctypes
import os
import signal
import subprocess
import sys
import time
import zlib

x = ctypes.cdll.LoadLibrary("libX11.so.6")
Window = ctypes.c_ulong
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = Window
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                         ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x.XFree.argtypes = [ctypes.c_void_p]
x.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, Window, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
    ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_void_p)]


class Attributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", Window), ("c_class", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class Image(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Attributes)]
x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                    ctypes.POINTER(Window)]
x.XGetImage.restype = ctypes.POINTER(Image)
x.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
ZPixmap = 2
AllPlanes = 0xFFFFFFFF

# A window gone between two requests is no reason to end (Xlib's own handler exits).
ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
ignore_errors = ErrorHandler(lambda d, e: 0)
x.XSetErrorHandler.argtypes = [ErrorHandler]
x.XSetErrorHandler(ignore_errors)
display = x.XOpenDisplay(None)
if not display:
    sys.exit("drawn.py: no X display")
root = x.XDefaultRootWindow(display)
x.XDisplayWidth.argtypes = x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
screen_w, screen_h = x.XDisplayWidth(display, 0), x.XDisplayHeight(display, 0)
names = [x.XInternAtom(display, b"_NET_WM_NAME", 0), x.XInternAtom(display, b"WM_NAME", 0)]


def title(w):
    for atom in names:
        kind, fmt = ctypes.c_ulong(), ctypes.c_int()
        n, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if x.XGetWindowProperty(display, w, atom, 0, 1024, 0, 0, ctypes.byref(kind),
                                ctypes.byref(fmt), ctypes.byref(n), ctypes.byref(after),
                                ctypes.byref(data)) == 0 and data.value:
            text = ctypes.string_at(data.value, n.value)
            x.XFree(data)
            if text:
                return text
    return b""


def children(w):
    r, p = Window(), Window()
    kids, n = ctypes.POINTER(Window)(), ctypes.c_uint()
    if not x.XQueryTree(display, w, ctypes.byref(r), ctypes.byref(p), ctypes.byref(kids),
                        ctypes.byref(n)):
        return []
    out = [kids[i] for i in range(n.value)]
    if kids:
        x.XFree(kids)
    return out


def find(needle):
    """The mapped window titled with the needle, as (x, y, width, height) on the root."""
    for top in children(root):
        for w in [top] + children(top):
            a = Attributes()
            if not x.XGetWindowAttributes(display, w, ctypes.byref(a)) or a.map_state != 2:
                continue
            if needle in title(w):
                rx, ry, c = ctypes.c_int(), ctypes.c_int(), Window()
                x.XTranslateCoordinates(display, w, root, 0, 0, ctypes.byref(rx),
                                        ctypes.byref(ry), ctypes.byref(c))
                return rx.value, ry.value, a.width, a.height
    return None


def grab(rx, ry, w, h):
    """The pixels (BGRX) of that part of the screen that lies on it."""
    left, top = max(rx, 0), max(ry, 0)
    w, h = min(rx + w, screen_w) - left, min(ry + h, screen_h) - top
    if w <= 0 or h <= 0:
        return None
    rx, ry = left, top
    img = x.XGetImage(display, root, rx, ry, w, h, AllPlanes, ZPixmap)
    if not img:
        return None
    data = ctypes.string_at(img.contents.data, img.contents.bytes_per_line * h)
    x.XFree(ctypes.c_void_p(img.contents.data))
    x.XFree(img)
    return data


def magenta(pixel):
    b, g, r = pixel[0], pixel[1], pixel[2]
    return r > 200 and b > 200 and g < 70


def peak_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


def main():
    mode, needle, command = sys.argv[1], sys.argv[2].encode(), sys.argv[3:]
    limit = float(os.environ.get("LIMIT", "20"))
    still = float(os.environ.get("STILL", "1.0"))
    linger = float(os.environ.get("LINGER", "1.5"))
    start = time.monotonic()
    program = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    result, last, last_at = None, None, None
    while result is None and time.monotonic() - start < limit and program.poll() is None:
        place = find(needle)
        now = time.monotonic()
        if place and mode == "centre":
            pixel = grab(place[0] + place[2] // 2, place[1] + place[3] // 2, 1, 1)
            if pixel and magenta(pixel):
                result = (now - start, peak_mb(program.pid))
        elif place:
            seen = zlib.crc32(grab(*place) or b"") ^ hash(place)
            if seen != last:
                last, last_at, last_mb = seen, now, peak_mb(program.pid)
            elif now - last_at >= still:
                result = (last_at - start, last_mb)
        time.sleep(0.002)
    if result is not None:
        time.sleep(linger)
        result = result + (peak_mb(program.pid),)
    os.killpg(program.pid, signal.SIGTERM)
    try:
        program.wait(10)
    except subprocess.TimeoutExpired:
        os.killpg(program.pid, signal.SIGKILL)
        program.wait()
    if result is None:
        sys.exit(f"drawn.py: {' '.join(command)} showed nothing within {limit} s")
    print(f"{result[0]:.3f} {result[1]:.0f} {result[2]:.0f}")


main()
